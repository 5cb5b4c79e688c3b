#pragma once
// Single-stroke line fonts (".lines" files): letters as polylines that become
// back stitches only.
#include <map>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.hpp"

namespace tavrin::ext::text {

struct LinePoint {
  double x, y;
};

struct LineGlyph {
  double advance = 0;
  std::vector<std::vector<LinePoint>> strokes;
};

struct LineFont {
  double top = 0, base = 0;
  double minY = 0, maxY = 0;  // top and base widened by every point's y
  std::map<int32_t, LineGlyph> glyphs;
};

// Parses a ".lines" file; false when it has no valid header or no glyph line.
bool ParseLineFont(std::string_view data, LineFont& font);

// The cached font for the path, loading it on first use; null when the file
// cannot be read or is not a line font. Failures are not cached.
const LineFont* LoadLineFont(const std::string& path);

struct LineTextResult {
  std::vector<TextSegment> segments;
  int32_t width = 0, height = 0;
  bool tooLarge = false;  // the segments span more than 32-bit coordinates hold
};

LineTextResult RenderLineFontText(const LineFont& font, std::string_view text, const TextStyle& style);

}  // namespace tavrin::ext::text
