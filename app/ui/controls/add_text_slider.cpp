/*
 * Runs a slider for one frame: a press on the knob latches the slider's id, and while the button
 * is held the pointer's x sets the value. The latch lets the drag go on when the pointer leaves
 * the knob. The caller must store the returned value and pass it back in the next frame.
 */
#include "ui/controls/add_text_slider.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

constexpr double kKnobRadius = 7;
constexpr int kTrackRole = 15;

// With a range of 10 to 50 over 200 pixels, the value 30 puts the knob 100 pixels in. lo and hi
// must differ, as their difference is the divisor.
double knob_x(double x, double width, double v, double lo, double hi) {
  return x + rt::round((v - lo) / (hi - lo) * width);
}

}  // namespace

double show_message_box_add_text_slider(const ColourSchemeState& schemes, int lightMode, std::string& latchedSlider,
                                        const std::string& id, double x, double y, double width, double value,
                                        double minimum, double maximum, bool pressed, bool held, bool enabled) {
  const rt::Colour col = control_role(schemes, lightMode, kTrackRole);
  double knob = knob_x(x, width, value, minimum, maximum);
  if (enabled && control_pointer_live() && rt::point_distance(rt::mouse_x(), rt::mouse_y(), knob, y) < kKnobRadius) {
    change_cursor(kCursorHand);
    if (pressed) latchedSlider = id;
  }
  // Letting go empties the latch whichever slider holds it; a disabled slider drops only its own
  // drag.
  if (!held)
    latchedSlider.clear();
  else if (!enabled && latchedSlider == id)
    latchedSlider.clear();
  if (latchedSlider == id) {
    change_cursor(kCursorHand);
    // The clamp keeps the value in range when the pointer is past either end. Over 200 pixels from
    // 10 to 50, a pointer 55 pixels in gives 10 + 0.275 * 40 = 21, and the knob is then placed
    // from that whole value.
    value = rt::round(minimum + rt::clamp((rt::mouse_x() - x) / width, 0, 1) * (maximum - minimum));
    knob = knob_x(x, width, value, minimum, maximum);
  }
  rt::draw_set_alpha(enabled ? 1 : kControlDisabledAlpha);
  rt::draw_line_width_colour(x, y + 1, x + width, y + 1, 1, col, col);
  rt::draw_circle_colour(knob, y, kKnobRadius, col, col, false);
  rt::draw_set_alpha(1);
  return value;
}

}  // namespace tavrin
