/*
 * Draws one radio option and reports a press on its marker in the same call. It knows nothing of
 * the other options: the caller stores the choice and passes selected as true for one of them.
 */
#include "ui/controls/add_text_radio_button.hpp"

#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

constexpr double kHitRadius = 9;
// (x, y) is the marker's centre, so the label's top is raised by 9 to sit beside it.
constexpr double kLabelDx = 20, kLabelDy = -9;

}  // namespace

bool show_message_box_add_text_radio_button(const ColourSchemeState& schemes, int lightMode, double x, double y,
                                            const std::string& label, bool selected, bool pressed, bool enabled) {
  const rt::Colour col = control_role(schemes, lightMode, 3);
  const double alpha = enabled ? 1 : kControlDisabledAlpha;
  const rt::Sprite marker = rt::sprite_find(kSpriteAddTextRadio);
  // Selected in scheme 0 is frame 1, unselected in scheme 1 is frame 2.
  if (rt::sprite_exists(marker))
    rt::draw_sprite_ext(marker, (selected ? 1 : 0) + 2 * (lightMode != 0 ? 1 : 0), x, y, 1, 1, 0, rt::Colour(0xFFFFFF),
                        alpha);
  rt::draw_text_colour(x + kLabelDx, y + kLabelDy, label, col, col, col, col, alpha);
  // The test is a circle around the centre and does not depend on the sprite; a distance of
  // exactly 9 misses.
  if (enabled && control_pointer_live() && rt::point_distance(rt::mouse_x(), rt::mouse_y(), x, y) < kHitRadius) {
    change_cursor(kCursorHand);
    return pressed;
  }
  return false;
}

}  // namespace tavrin
