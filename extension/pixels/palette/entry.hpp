#pragma once
// One colour of a generated palette, as the records carry it.
#include <string>

#include "pixels/colour_space/colour_space.hpp"

namespace tavrin::ext::palette {

// Standing of a thread entry against the user's stash.
enum ThreadStatus : int { kUnclassified = 0, kStash = 1, kSuggested = 2, kSubstitute = 3 };

struct PaletteEntry {
  double xx = -0.5;  // sample pixel column + 0.5
  double yy = -0.5;  // sample pixel row + 0.5
  double surfaceIndex = -1.0;  // layer of the sample pixel
  double color = 0.0;  // R + 256 G + 65536 B
  Rgb8 rgb;
  std::string label;
  int status = kUnclassified;
};

}  // namespace tavrin::ext::palette
