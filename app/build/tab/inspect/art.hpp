#pragma once
// Game data of the inspect window and the colour list.
namespace tavrin {

// 40-pixel cell sprites: frame 0 an ordinary cell, 2 a plain square.
inline constexpr const char* kBlockCellSprite = "sprBlockCell";
inline constexpr const char* kStitchColoredSprite = "sprStitchColored";
inline constexpr const char* kStitchSearchedSprite = "sprStitchSearched";
// Frames 0-3: top-left, top-right, bottom-left, bottom-right.
inline constexpr const char* kQuarterColoredSprite = "sprQuarterColored";
inline constexpr const char* kQuarterPlainSprite = "sprQuarterPlain";
inline constexpr const char* kQuarterSearchedSprite = "sprQuarterSearched";
inline constexpr double kInspectCellArt = 40;  // side of the cell sprites

inline constexpr const char* kInspectResetSprite = "sprInspectResetButton";  // 0 normal, 1 hovered
inline constexpr const char* kInspectHelpSprite = "sprInspectHelpButton";    // 0 dark, 1 light, 2 hovered
inline constexpr const char* kInspectCloseSprite = "spr_close_button";       // 0 normal, 1 hovered
inline constexpr const char* kInspectCheckboxSprite = "spr_check_box";       // 2 x scheme + checked

inline constexpr const char* kInspectLabelFont = "fntInspectLabels";
inline constexpr const char* kBuildUiFont = "fnt_ui";

// The whole-cell and quarter symbol sets: spSymbols entries 5 and 4.
inline constexpr int kSymbolsLargeEntry = 5;
inline constexpr int kSymbolsSmallEntry = 4;

}  // namespace tavrin
