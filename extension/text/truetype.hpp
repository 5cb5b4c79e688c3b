#pragma once
// TrueType text: the font cache and the line renderer that supersamples glyph
// outlines and reduces them to one decision per cell.
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "text/text.hpp"

namespace tavrin::ext::text {

struct TrueTypeFontEntry {
  std::string bytes;  // the whole file; info points into it
  stbtt_fontinfo info{};
  float capHeight = 0;      // font units
  int32_t gridUnit = 0;     // a pixel-grid font's square in font units, else 0
  int32_t gridCapRows = 0;  // its cap height in squares (3 .. 16), else 0
  int32_t numGlyphs = 0;
  int32_t longMetrics = 0;  // advances in hmtx
};

// The cached entry for the path, loading it on first use; null when the file
// cannot be read or is not a usable TrueType font. Failures are not cached.
const TrueTypeFontEntry* LoadTrueTypeFont(const std::string& path);

// Builds an entry from a file's bytes (checks, initialisation, cap height and
// the pixel-grid probe); false when the bytes are not a usable font.
bool MakeTrueTypeFontEntry(std::string bytes, TrueTypeFontEntry& entry);

// Canvas pixels per cell side: 8 for pixel-grid fonts and outline text of 20
// cells or less, 4 above.
int SupersamplingFactor(const TrueTypeFontEntry& entry, int32_t letterHeight);

CellBitmap RenderTrueTypeLine(const TrueTypeFontEntry& entry, const std::vector<uint32_t>& codePoints,
                              const TextStyle& style);

// Outline fonts: cells whose coverage (0 .. 1, rows top to bottom) reaches the
// weight's threshold, or that form a thin ridge against their neighbours.
CellBitmap CellsFromCoverage(const std::vector<double>& coverage, int32_t width, int32_t height, int32_t weight);

}  // namespace tavrin::ext::text
