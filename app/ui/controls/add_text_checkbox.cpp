/*
 * Draws a check box with its label and reports a press on it within the same call. It needs no
 * latch, since the press itself is the click, and it never changes the option: the caller flips it
 * and passes the new state in the next frame.
 */
#include "ui/controls/add_text_checkbox.hpp"

#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

constexpr double kLabelDx = 27, kLabelDy = 2;

}  // namespace

bool show_message_box_add_text_checkbox(const ColourSchemeState& schemes, int lightMode, double x, double y, const std::string& label,
                                        bool checked, bool pressed, bool enabled) {
  const rt::Colour col = control_role(schemes, lightMode, 3);
  const double alpha = enabled ? 1 : kControlDisabledAlpha;
  const rt::Sprite box = rt::sprite_find(kSpriteAddTextCheckBox);
  const bool hasBox = rt::sprite_exists(box);
  // The scheme picks the pair of frames and the check the one within it: checked in scheme 1 is 2
  // * 1 + 1 = frame 3.
  if (hasBox)
    rt::draw_sprite_ext(box, 2 * (lightMode != 0 ? 1 : 0) + (checked ? 1 : 0), x, y, 1, 1, 0, rt::Colour(0xFFFFFF),
                        alpha);
  rt::draw_text_colour(x + kLabelDx, y + kLabelDy, label, col, col, col, col, alpha);
  // The hit area is the sprite's own size; without the sprite it shrinks to the point (x, y) while
  // the label still shows.
  const double w = hasBox ? rt::sprite_get_width(box) : 0, h = hasBox ? rt::sprite_get_height(box) : 0;
  if (enabled && control_pointer_live() && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w, y + h)) {
    change_cursor(kCursorHand);
    return pressed;
  }
  return false;
}

}  // namespace tavrin
