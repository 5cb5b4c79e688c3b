#pragma once
// Structural checks of a TrueType file before stb_truetype reads it: one
// implementation for the extension library's text masks and the program's
// font list.
#include <cstdint>
#include <string_view>

namespace tavrin::truetype {

// True when every table stb_truetype reads for outlines, character mapping,
// metrics and kerning (cmap, head, hhea, hmtx, maxp, loca, glyf, kern, GPOS)
// lies inside the file, with the counts and offsets inside their tables, and
// no composite glyph refers to itself. fontStart receives the offset of the
// first font (0 for a plain font file).
bool CheckTrueTypeFile(std::string_view file, uint32_t& fontStart);

}  // namespace tavrin::truetype
