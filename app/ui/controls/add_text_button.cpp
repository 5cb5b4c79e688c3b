/*
 * Draws and tests a push button in one call per frame, keeping nothing between frames. The label's
 * width and the cap sprite's height give the highlight's body, which is also the hit area.
 * Hovering picks the colours and feeds the dialog's press latch, which turns a press and a later
 * release into a click.
 */
#include "ui/controls/add_text_button.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

constexpr int kLabelRole = 3, kHighlightRole = 5, kHighlightTextRole = 6;
// The body is 11 wider than the label, which starts 6 in, so 5 remain to its right.
constexpr double kBodyExtra = 11, kCapWidth = 6, kLabelDx = 6, kLabelDy = 3;

}  // namespace

bool show_message_box_add_text_button(const ColourSchemeState& schemes, int lightMode, std::string& pressedLatch, const std::string& id,
                                      double x, double y, const std::string& label, bool pressed, bool released,
                                      bool enabled) {
  const double w = rt::string_width(label);
  rt::Colour col = control_role(schemes, lightMode, kLabelRole);
  const rt::Sprite caps = rt::sprite_find(kSpriteAddTextButtonCap);
  const double h = rt::sprite_exists(caps) ? rt::sprite_get_height(caps) : 0;
  const bool hovered = enabled && control_pointer_live() &&
                       rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + w + kBodyExtra, y + h - 2);
  if (hovered) {
    const rt::Colour fill = control_role(schemes, lightMode, kHighlightRole);
    col = control_role(schemes, lightMode, kHighlightTextRole);
    rt::draw_rectangle_colour(x, y, x + w + kBodyExtra, y + h - 2, fill, fill, fill, fill, false);
    // The caps stand outside the body on either side, so the pointer over a cap alone does not
    // hover the button.
    if (rt::sprite_exists(caps)) {
      rt::draw_sprite_ext(caps, 5, x - kCapWidth, y, 1, 1, 0, fill, 1);
      rt::draw_sprite_ext(caps, 6, x + w + kBodyExtra + 1, y, 1, 1, 0, fill, 1);
    }
    change_cursor(kCursorHand);
  }
  // A disabled button is never hovered, so it can neither take the latch nor report a click. The
  // label is drawn after the highlight, which would otherwise cover it.
  const bool click = control_latch_click(hovered, pressed, released, pressedLatch, id);
  rt::draw_text_colour(x + kLabelDx, y + kLabelDy, label, col, col, col, col, enabled ? 1 : kControlDisabledAlpha);
  return click;
}

}  // namespace tavrin
