#pragma once
// A group of radio options drawn one below the other: a label right of each
// round mark, chosen on release within 9 pixels of the mark's centre.
#include <functional>
#include <string>
#include <vector>

#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace tavrin {

struct RadioGroup {
  const std::vector<std::string>& labels;
  std::vector<bool>& flags;
  double x = 0, y = 0;  // centre of the first option's mark
  std::function<bool(size_t)> enabled;  // all enabled when empty
};

// Draws the group in the colour with sprite frames offset by 2 * scheme, and
// chooses the option released on. Returns true while the pointer is over an
// enabled option (the caller shows the hand cursor).
bool radio_group_run(const RadioGroup& g, rt::Sprite sprite, rt::Colour c, int scheme, bool released);

// Distance below which a release chooses an option.
inline constexpr double kRadioHitRadius = 9;
// Vertical step between two options.
inline constexpr double kRadioStep = 28;

}  // namespace tavrin
