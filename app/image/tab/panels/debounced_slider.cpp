// The panels' debounced knob and the common 200-pixel slider picture.
#include "image/tab/panels/debounced_slider.hpp"

#include <algorithm>
#include <string>

#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"

namespace tavrin {

// Handles one frame of a knob: a press near it latches, a latched knob follows the pointer, and
// the button then decides between waiting, a resting commit and a release. Lasting state sits in
// the caller's fields by reference, so the struct can be rebuilt each frame. The picture is drawn
// separately and changes none of it.
SliderCommit debounced_slider_run(DebouncedSlider& s, FrameInput& in) {
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  if (s.enabled && rt::point_distance(mx, my, s.x + s.knobX, s.y) < kKnobGrabRadius) {
    in.widgetHovered = true;
    if (in.mouseLeftPressed) {
      s.timer = kSliderRestFrames;
      if (s.starting != nullptr) *s.starting = s.value;
      s.latched = true;
    }
  }
  if (!s.latched) return SliderCommit::None;
  s.knobX = std::clamp(mx - s.x, 0.0, s.track);
  const double previous = s.value;
  s.value = s.map(mx);
  // Two comparisons are in play: against the starting value to see if anything is uncommitted, and
  // against the previous one to see if the value moved in this frame.
  const bool pending = s.pending ? s.pending() : (s.starting != nullptr && *s.starting != s.value);
  if (in.mouseLeft) {
    in.widgetHovered = true;
    if (!pending) return SliderCommit::None;
    if (s.value != previous) {
      s.timer = kSliderRestFrames;
    } else if (s.timer > 0) {
      // After the last change, 25 resting frames bring the timer from 25 to 0 and the next one
      // commits. The -1 set then matches no branch, so it cannot commit twice.
      s.timer -= 1;
      rt::frame_keep_drawing();
    } else if (s.timer == 0) {
      s.timer = -1;
      // Taking the value as the new start means a release without further change commits nothing
      // more.
      if (!s.pending && s.starting != nullptr) *s.starting = s.value;
      return SliderCommit::Rested;
    }
    return SliderCommit::None;
  }
  if (in.mouseLeftReleased) {
    s.latched = false;
    if (pending) {
      s.timer = -1;
      return SliderCommit::Released;
    }
    return SliderCommit::None;
  }
  // The button went up unseen (another view took the release): let go.
  s.latched = false;
  return SliderCommit::None;
}

void draw_panel_slider(const FrameInput& in, double x, double y, double knobX, const std::string& text) {
  rt::draw_roundrect_colour_ext(x - 15, y - 26, x + 265, y + 17, 15, 15, in.paletteColor1, in.paletteColor1, false);
  rt::draw_line_width_colour(x, y + 1, x + 200, y + 1, 1, in.paletteColor15, in.paletteColor15);
  rt::draw_circle_colour(x + knobX, y, kKnobGrabRadius, in.paletteColor15, in.paletteColor15, false);
  rt::draw_set_halign(rt::fa_center);
  rt::draw_set_valign(rt::fa_middle);
  rt::draw_text_colour(x + 235, y + 1, text, in.paletteColor3, in.paletteColor3, in.paletteColor3, in.paletteColor3,
                       1);
  // Alignment is shared drawing state, so it is put back to left and top for later texts.
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
}

}  // namespace tavrin
