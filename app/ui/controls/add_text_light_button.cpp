/*
 * Draws an option button on a rounded plate sized from its label, and tests it in the same call.
 * The plate's corners serve for drawing and for the hit test alike, so the two cannot drift apart.
 * Clicks go through the dialog's shared press latch, so ids must differ between buttons.
 */
#include "ui/controls/add_text_light_button.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

constexpr int kPlateRole = 4, kLabelRole = 3;
constexpr double kCorner = 15, kHoverAlpha = 0.75;

}  // namespace

bool show_message_box_add_text_light_button(const ColourSchemeState& schemes, int lightMode, std::string& pressedLatch,
                                            const std::string& id, double x, double y, const std::string& label,
                                            double margin, bool pressed, bool released) {
  const rt::Colour plate = control_role(schemes, lightMode, kPlateRole);
  rt::Colour col = control_role(schemes, lightMode, kLabelRole);
  // A label of 80 by 20 at (100, 50) with margin 10 gets a plate from (91, 41) to (189, 76).
  const double x1 = x - margin + 1, y1 = y - margin + 1;
  const double x2 = x + rt::string_width(label) + margin - 1, y2 = y + rt::string_height(label) + margin - 4;
  rt::draw_roundrect_colour_ext(x1, y1, x2, y2, kCorner, kCorner, plate, plate, false);
  const bool hovered = control_pointer_live() && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x1, y1, x2, y2);
  if (hovered) {
    // Black at 0.75 over the plate leaves a quarter of its colour. The draw alpha is shared state,
    // so it goes back to 1 before anything else is drawn.
    rt::draw_set_alpha(kHoverAlpha);
    rt::draw_roundrect_colour_ext(x1, y1, x2, y2, kCorner, kCorner, rt::Colour(0), rt::Colour(0), false);
    rt::draw_set_alpha(1);
    col = rt::Colour(0xFFFFFF);
    change_cursor(kCursorHand);
  }
  const bool click = control_latch_click(hovered, pressed, released, pressedLatch, id);
  // Drawn last, so that the hover shade does not darken the label.
  rt::draw_text_colour(x, y, label, col, col, col, col, 1);
  return click;
}

}  // namespace tavrin
