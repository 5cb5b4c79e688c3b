#pragma once
// The draw recorder: when on, every drawing call is recorded with its
// arguments and the state it drew with, so that tests can check placement
// without comparing pixels.
#include <string>
#include <vector>

#include "rt/handles.hpp"

namespace rt::gfx {

struct DrawCall {
  std::string name;          // the drawing function, e.g. "draw_rectangle_colour"
  std::vector<double> args;  // numeric arguments in call order; colours as 0xBBGGRR, handles as ids
  std::string text;          // the text of text calls, else empty
  Surface target;            // the surface drawn into
  int blend = 0;             // gpu_get_blendmode() at the time
  double alpha = 1;          // draw_get_alpha() at the time
  int view = -1;             // the view being drawn, -1 outside view passes (GUI pass: -2)
};

void recorder_set_enabled(bool on);
bool recorder_enabled();
// The calls recorded since the last clear (the frame loop clears it at the
// start of every frame).
const std::vector<DrawCall>& recorder_calls();
void recorder_clear();

}  // namespace rt::gfx
