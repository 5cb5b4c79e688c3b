#pragma once
// Turning the active image tab into a new build tab (the Build command).
#include <optional>
#include <string>

#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

// At most this many colours can be built.
inline constexpr int kMaxBuildColours = 80;
// The file a conversion writes carries this version.
inline constexpr uint32_t kConvertedFileVersion = 1;

// The criteria dialog's text (kind 11): the colour count (nothing when
// unknown) and the position of a non-DMC stitch (-1, -1 for none).
std::string build_criteria_text(std::optional<int> colours, double x, double y);
// The first of base, base(0), base(1), ... that no open build tab has and
// no build project file in the save area holds.
std::string build_tab_name(Controller& c, const std::string& base);

// Checks the criteria, writes the build project file into the save area,
// reads it back and opens it as a new build tab in front of the strip. A
// failed criterion opens the criteria dialog; a failed save or read-back a
// notice. The busy spinner runs throughout.
void image_toggle_build(Controller& c);

}  // namespace tavrin
