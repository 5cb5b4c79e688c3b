#pragma once
// Checks of a project file's settings object and layer sizes before anything
// is used: every key the openers read, of the right kind, whole sizes whose
// products fit, colours in 0 ... 0xFFFFFF, and no NaN or infinity.
#include <cstdint>
#include <string>
#include <vector>

#include "rt/handles.hpp"

namespace tavrin {

// A chart of this many stitches or more is refused.
inline constexpr int64_t kMaxChartStitches = int64_t{1} << 31;

// The settings of an image project file.
struct ImageMeta {
  double colourLeft = 0xFFFFFF, colourRight = 0xFFFFFF;  // "mouse_LR_colors"
  std::vector<double> dropperColors;                   // "dropper_colors"
  bool toggleGrid = false;                             // "toggle_grid"
  int mainWidth = 0, mainHeight = 0;                   // "main_dim"
};

// The settings of a build project file. The layer sizes follow from the
// unpadded chart: "part_dim" and "back_dim" are checked, not trusted.
struct BuildMeta {
  int mainWidth = 0, mainHeight = 0;  // "main_dim": the padded chart W x H
  std::vector<double> colorSymbolKey, colorSymbolVal, colorInfoKey;
  std::vector<std::string> colorInfoVal;  // three texts per entry of colorInfoKey
  bool searchedStitchesFlash = false;
  double buildLastRecTopLeftXArray = 0, buildLastRecTopLeftYArray = 0;
  bool buildToggleChangeTemplate = false, buildToggleShowSquaresStitches = false;
  bool buildAllowPadding = false, buildTogglePadding = false;
  int buildPadLeft = 0, buildPadTop = 0, buildPadRight = 0, buildPadBottom = 0;
  double buildBackgroundColor = 0xFFFFFF;  // white when the key is absent

  int unpaddedWidth() const { return mainWidth - buildPadLeft - buildPadRight; }
  int unpaddedHeight() const { return mainHeight - buildPadTop - buildPadBottom; }
};

// "" when the object holds a valid image settings object (read into out),
// else the reason, naming the key.
std::string validate_image_meta(rt::DsMap meta, ImageMeta& out);
std::string validate_build_meta(rt::DsMap meta, BuildMeta& out);

// Whether w x h is a chart size the program takes: whole, positive, fewer
// than kMaxChartStitches stitches.
bool chart_size_ok(int64_t w, int64_t h);

}  // namespace tavrin
