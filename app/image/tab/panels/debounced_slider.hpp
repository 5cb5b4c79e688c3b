#pragma once
// The panels' debounced knob: a press within 7 pixels of the knob latches
// it; a drag maps and clamps the pointer to a value; each change re-arms a
// wait of 25 frames, a value left resting until the wait runs out commits
// once, and a release after an uncommitted change commits at once.
#include <functional>

#include "image/tab/frame_input.hpp"

namespace tavrin {

struct DebouncedSlider {
  DebouncedSlider(double& value_, double& knobX_, bool& latched_, double& timer_)
      : value(value_), knobX(knobX_), latched(latched_), timer(timer_) {}
  double& value;
  double& knobX;  // knob position along the track, 0 .. track
  bool& latched;
  double& timer;  // 25 after a press or a change, counting down; -1 once committed
  double x = 0, y = 0;  // the track's left end; the knob's centre is (x + knobX, y)
  double track = 200;
  std::function<double(double mouseX)> map;  // the value under the pointer, clamped
  // Whether the value is one not yet committed; by default the value differs
  // from `starting`, which a resting commit then takes.
  std::function<bool()> pending;
  double* starting = nullptr;
  bool enabled = true;  // a disabled knob cannot be grabbed
};

inline constexpr double kKnobGrabRadius = 7;
inline constexpr double kSliderRestFrames = 25;

enum class SliderCommit { None, Rested, Released };

// One frame of the knob; sets in.widgetHovered while the pointer is on the
// knob or a drag is held. Returns what commits this frame.
SliderCommit debounced_slider_run(DebouncedSlider& s, FrameInput& in);

// The 200-pixel slider of the colour, adjustment and resize panels: its box,
// track, knob and value text (centred at x + 235) at (x, y).
void draw_panel_slider(const FrameInput& in, double x, double y, double knobX, const std::string& text);

}  // namespace tavrin
