// The built-in 5 x 7 block font, drawn at a whole number of cells per dot.
#include <cmath>
#include <cstring>

#include "text/text.hpp"

namespace tavrin::ext::text {

namespace {

// 14 hexadecimal digits per glyph, two per row from the top; in a row's value
// bit 16 is the leftmost column and bit 1 the rightmost.
struct BlockGlyph {
  char ch;
  // Needs all 14 digits, because RenderBuiltInLine reads them by position without looking for the
  // terminator.
  const char* rows;
};

constexpr BlockGlyph kBuiltInBlockGlyphs[] = {
    {' ', "00000000000000"}, {'!', "04040404040004"}, {'\'', "04040800000000"}, {',', "000000000C0408"},
    {'-', "0000001F000000"}, {'.', "00000000000C0C"}, {'0', "0E11131519110E"}, {'1', "040C040404040E"},
    {'2', "0E11010204081F"}, {'3', "1F02040201110E"}, {'4', "02060A121F0202"}, {'5', "1F101E0101110E"},
    {'6', "0608101E11110E"}, {'7', "1F010204080808"}, {'8', "0E11110E11110E"}, {'9', "0E11110F01020C"},
    {'A', "0E11111F111111"}, {'B', "1E11111E11111E"}, {'C', "0E11101010110E"}, {'D', "1E11111111111E"},
    {'E', "1F10101E10101F"}, {'F', "1F10101E101010"}, {'G', "0E11101711110F"}, {'H', "1111111F111111"},
    {'I', "0E04040404040E"}, {'J', "0702020202120C"}, {'K', "11121418141211"}, {'L', "1010101010101F"},
    {'M', "111B1515111111"}, {'N', "11111915131111"}, {'O', "0E11111111110E"}, {'P', "1E11111E101010"},
    {'Q', "0E11111115120D"}, {'R', "1E11111E141211"}, {'S', "0F10100E01011E"}, {'T', "1F040404040404"},
    {'U', "1111111111110E"}, {'V', "11111111110A04"}, {'W', "1111111515150A"}, {'X', "11110A040A1111"},
    {'Y', "11110A04040404"}, {'Z', "1F01020408101F"},
};
constexpr const char* kMissingGlyph = "0E110102040004";

// Folds a to z onto the capitals, so 97 becomes 65 and finds 'A'; a code point with no entry gets
// the missing-glyph picture instead of being skipped.
const char* glyph_rows(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
  for (const BlockGlyph& g : kBuiltInBlockGlyphs)
    if (static_cast<uint32_t>(static_cast<unsigned char>(g.ch)) == cp) return g.rows;
  return kMissingGlyph;
}

// Accepts capitals only: a lower-case digit in the table would count as 0 and silently drop dots.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

CellBitmap RenderBuiltInLine(const std::vector<uint32_t>& codePoints, const TextStyle& style) {
  // Cells per dot, at least 1. A letter height of 10 gives 1.43 and so 1, while 11 gives 1.57 and
  // so 2, which draws 14 rows.
  const int64_t size = std::max<int64_t>(1, static_cast<int64_t>(round_half_away(style.letterHeight / 7.0)));
  const int64_t n = static_cast<int64_t>(codePoints.size());
  const int64_t pitch = 5 * size + style.letterSpacing;
  // The spacing falls between glyphs, not after the last: three glyphs at size 2 and spacing 1
  // take 30 + 2 = 32 cells.
  const int64_t width = std::max<int64_t>(1, 5 * size * n + std::max<int64_t>(n - 1, 0) * style.letterSpacing);
  const int64_t height = 7 * size;
  // Tested on the 64-bit sizes, before they are narrowed and the cells allocated.
  if (!canvas_ok(width, height)) return {};

  CellBitmap canvas;
  canvas.width = static_cast<int32_t>(width);
  canvas.height = static_cast<int32_t>(height);
  // No glyph has rows below the baseline; even the comma ends in the seventh row.
  canvas.baseline = canvas.height;
  canvas.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int64_t k = 0; k < n; ++k) {
    const char* rows = glyph_rows(codePoints[static_cast<std::size_t>(k)]);
    const int64_t start = k * pitch;
    for (int r = 0; r < 7; ++r) {
      const int value = hex_digit(rows[r * 2]) * 16 + hex_digit(rows[r * 2 + 1]);
      for (int c = 0; c < 5; ++c) {
        // Column 0 tests bit 16, so a row of 0E (14 = 8 + 4 + 2) covers columns 1 to 3.
        if (!(value & (16 >> c))) continue;
        for (int64_t y = r * size; y < (r + 1) * size; ++y) {
          uint8_t* row = canvas.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
          std::memset(row + start + c * size, 1, static_cast<std::size_t>(size));
        }
      }
    }
  }
  // Bold widens by one whole dot. Trimming first also removes the columns of leading and trailing
  // spaces, so a line of spaces comes back empty.
  return SynthesizeBoldItalic(TrimCellBitmap(canvas), style.bold ? static_cast<int32_t>(size) : 0, style.italic);
}

}  // namespace tavrin::ext::text
