#pragma once
// The two palette text files: thread lists read into a map from "DMC  " plus
// the thread number to the colour text at the end of the line.
#include <string>

#include "palette/catalogue.hpp"
#include "rt/handles.hpp"

namespace tavrin {

inline constexpr const char* kPaletteTextFileFirst = "DMC info0.txt";
inline constexpr const char* kPaletteTextFileSecond = "DMC info1.txt";
// Lines read from each file; further lines are ignored.
inline constexpr int kPaletteTextLinesFirst = 481;
inline constexpr int kPaletteTextLinesSecond = 455;
// Key prefix of every entry: "DMC" and two spaces.
inline constexpr const char* kPaletteTextKeyPrefix = "DMC  ";
// The thread 310 entry when the lighter black is chosen.
inline constexpr const char* kPaletteTextLighterBlack = "141414";

// Read "DMC info0.txt" / "DMC info1.txt" from `folder` ("" for the current
// folder, where bare names resolve). A new map the caller owns; empty when the
// file cannot be opened (a debug line says so). The second palette then sets
// its five fixed entries; both end with the lighter black for thread 310 when
// cat.colorPalettesUseLighterBlack is set.
rt::DsMap create_first_color_palette(const CatalogueState& cat, const std::string& folder = "");
rt::DsMap create_second_color_palette(const CatalogueState& cat, const std::string& folder = "");

}  // namespace tavrin
