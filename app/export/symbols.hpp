#pragma once
// The chart symbol set and the preview cell sprites of the game data.
#include "rt/handles.hpp"

namespace tavrin {

// spSymbols: entry k draws symbol n (frame n) unscaled into a square of 2^k
// pixels; entries 0 and 1 are one sprite. Entry 4 is the full-cell symbol of
// the 16-pixel chart cells, entry 3 the quarter-cell symbol.
inline constexpr const char* kSymbolSprites[6] = {"spr_symbols_2", "spr_symbols_2",  "spr_symbols_4",
                                                  "spr_symbols_8", "spr_symbols_16", "spr_symbols_32"};
inline constexpr int kFullCellSymbols = 4;
inline constexpr int kQuarterCellSymbols = 3;
// Glyphs in every entry; a chart has at most 80 colours, a build file more.
inline constexpr int kSymbolGlyphs = 120;
rt::Sprite chart_symbol_sprite(int entry);

// Sprites of the 8-pixel preview cells (frame 3), drawn one pixel up and left
// of the cell and tinted with the thread colour.
inline constexpr const char* kPreviewStitchSprite = "spr_stitch_whole";
inline constexpr const char* kPreviewTileSprite = "spr_stitch_tile";
inline constexpr const char* kPreviewQuarterSprites[4] = {"spr_stitch_quarter_tl", "spr_stitch_quarter_tr",
                                                          "spr_stitch_quarter_bl", "spr_stitch_quarter_br"};
inline constexpr int kPreviewFrame = 3;

// Fonts of the export sheets: the standard text font (headings, rows, the key
// heading), the caption font (grey captions, footers) and the key title font.
inline constexpr const char* kSheetTextFont = "fnt_text";
inline constexpr const char* kSheetCaptionFont = "fnt_sheet_caption";
inline constexpr const char* kSheetKeyTitleFont = "fnt_sheet_key_title";

}  // namespace tavrin
