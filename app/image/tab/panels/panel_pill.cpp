// The panels' pill buttons.
#include "image/tab/panels/panel_pill.hpp"

#include "rt/gfx_text.hpp"
#include "ui/pills.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
// Draws a labelled pill and turns the drawing call's hover result into a click by testing the
// mouse release against the pill's rectangle.
constexpr double kPadding = 10;
}

PillResult panel_pill(const ColourSchemeState& schemes, const SettingsState& settings, const UiTab* tab, FrameInput& in,
                       double x, double y, const std::string& label, bool disabled) {
  PillResult r;
  r.hovered = draw_gms2_toggle_button(schemes, settings, tab, 0, 0, x, y, label, label, kPadding, disabled);
  if (!r.hovered) return r;
  in.widgetHovered = true;
  // The pill's own rectangle, as the pill draws it.
  const double w = rt::string_width(label), h = rt::string_height(label);
  // A label 40 wide at x 100 gives 91 to 149. Vertically it reaches 9 above the text but only 6
  // below.
  r.clicked = released_on(in, kViewWorkArea, x - kPadding + 1, y - kPadding + 1, x + w + kPadding - 1,
                          y + h + kPadding - 4);
  return r;
}

}  // namespace tavrin
