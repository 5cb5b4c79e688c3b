#pragma once
// What the text renderers share: the style of one call, cell pictures, segments
// and the helpers that turn text and cells into them.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/text.h"

namespace tavrin::ext::text {

// The settings of one call, converted once.
struct TextStyle {
  int32_t letterHeight = 1;  // >= 1
  int32_t weight = 0;
  bool bold = false;
  bool italic = false;
  int32_t letterSpacing = 0;  // >= 0
  int32_t lineSpacing = 0;    // >= 0
  int32_t alignment = 0;
};

// One byte per cell (0 empty, 1 covered); baseline is the number of rows above
// the text's baseline.
struct CellBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t baseline = 0;
  std::vector<uint8_t> cells;

  bool empty() const { return width == 0 || height == 0; }
  uint8_t at(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// A back stitch between two cell corners, in half cells.
struct TextSegment {
  int32_t x1, y1, x2, y2;
  auto operator<=>(const TextSegment&) const = default;
};

inline constexpr int64_t kMaxCanvasPixels = TAVRIN_TEXT_MAX_CANVAS_PIXELS;

// True when a canvas of width x height (both may be huge) stays within the
// one-step allocation cap.
inline bool canvas_ok(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && (width == 0 || height <= kMaxCanvasPixels / width);
}

// Nearest integer, halves away from zero.
inline double round_half_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// UTF-8 to code points; never fails (stray bytes stand for themselves, a cut
// sequence gives the value read so far).
std::vector<uint32_t> DecodeUtf8Lenient(std::string_view bytes);

// The text split at line feeds with carriage returns removed, each line
// decoded. An empty text is one empty line; a final line feed adds one.
std::vector<std::vector<uint32_t>> SplitTextLines(std::string_view text);

// The sub-picture between the first and last covered rows and columns; empty
// when nothing is covered.
CellBitmap TrimCellBitmap(const CellBitmap& in);

// Bold by widening each covered cell boldAmount cells to the right, italic by
// shearing one cell per four rows; for grid fonts. Empty when the result would
// exceed the canvas cap.
CellBitmap SynthesizeBoldItalic(const CellBitmap& in, int32_t boldAmount, bool italic);

// The outline of the covered cells as back stitches in half cells; diagonals
// cut the inner corners of L-shaped steps.
std::vector<TextSegment> OutlineSegments(const CellBitmap& cells, bool diagonals);

// One line in the built-in 5 x 7 block font.
CellBitmap RenderBuiltInLine(const std::vector<uint32_t>& codePoints, const TextStyle& style);

// The file's bytes; nullopt when it cannot be opened, is empty or cannot be
// read whole.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace tavrin::ext::text
