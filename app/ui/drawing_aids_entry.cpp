// Until the drawing aids are built the outline is the runtime's one-pixel
// rounded rectangle; weak, so that their definition replaces this one.
#include "rt/gfx_draw.hpp"
#include "ui/drawing_aids_entry.hpp"

namespace tavrin {

[[gnu::weak]] void draw_roundrect_width_color(double x1, double y1, double x2, double y2, double radius, double,
                                              rt::Colour colour) {
  rt::draw_roundrect_colour_ext(x1, y1, x2, y2, radius, radius, colour, colour, true);
}

}  // namespace tavrin
