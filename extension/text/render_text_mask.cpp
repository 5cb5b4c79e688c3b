// RenderTextMask: typed text as stitch cells and back-stitch segments, in the
// built-in block font, a TrueType file or a line font.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "api/text.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "text/line_font.hpp"
#include "text/text.hpp"
#include "text/truetype.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::text;

namespace {

// A setting used as an integer: truncated, NaN as 0, saturated to int32.
int32_t setting_int(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  // The limits are tested before the cast, because converting a double outside the int32 range is
  // undefined.
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

uint8_t colour_channel(double v) {
  // Infinities and NaN become 0. Other values wrap and do not saturate: 300 gives 44 and -1 gives
  // 255. The clamp keeps the cast inside int64.
  if (!std::isfinite(v)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18)) & 0xFF);
}

bool is_line_font(const char* path) {
  const std::size_t length = std::strlen(path), suffix = std::strlen(TAVRIN_TEXT_LINE_FONT_SUFFIX);
  // The match is case-sensitive, and a path that is nothing but the suffix does not count.
  return length > suffix && std::memcmp(path + length - suffix, TAVRIN_TEXT_LINE_FONT_SUFFIX, suffix) == 0;
}

// Writes the size, four bytes per cell, the segment count and then the records, with no bounds
// check of its own: the caller must have compared TAVRIN_TEXT_RESULT_SIZE with the capacity. Null
// cells mean a blank picture; otherwise they must hold width * height entries.
void write_result(unsigned char* out, int32_t width, int32_t height, const std::vector<uint8_t>* cells,
                  const uint8_t rgba[4], const std::vector<TextSegment>& segments) {
  Block block(out);
  block.set_i32(TAVRIN_TEXT_RESULT_WIDTH, width);
  block.set_i32(TAVRIN_TEXT_RESULT_HEIGHT, height);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  unsigned char* pixel = out + TAVRIN_TEXT_RESULT_CELLS;
  if (cells == nullptr) {
    std::memset(pixel, 0, count * 4);
  } else {
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
      if ((*cells)[i])
        std::memcpy(pixel, rgba, 4);
      else
        std::memset(pixel, 0, 4);
    }
  }
  // The offset depends on the picture: 3 x 2 cells take 24 bytes, so the count sits 24 bytes after
  // the start of the cells and the records 28.
  block.set_i32(TAVRIN_TEXT_RESULT_CELLS + count * 4, static_cast<int32_t>(segments.size()));
  unsigned char* record = out + TAVRIN_TEXT_RESULT_CELLS + count * 4 + 4;
  for (const TextSegment& s : segments) {
    Block r(record);
    r.set_i32(TAVRIN_TEXT_SEGMENT_X1, s.x1);
    r.set_i32(TAVRIN_TEXT_SEGMENT_Y1, s.y1);
    r.set_i32(TAVRIN_TEXT_SEGMENT_X2, s.x2);
    r.set_i32(TAVRIN_TEXT_SEGMENT_Y2, s.y2);
    record += TAVRIN_TEXT_SEGMENT_SIZE;
  }
}

// The lines' cell pictures stacked on a common baseline pitch and aligned.
// Returns false when the stacked canvas would pass the cap.
bool stack_lines(const std::vector<CellBitmap>& lines, const TextStyle& style, CellBitmap& out) {
  // Ascent starts at the lowest value because a trimmed line whose ink is all below the baseline
  // has a negative one. Descent starts at 0, so the space down to the baseline is kept even when
  // no ink reaches it.
  int64_t maxWidth = 0, maxAscent = std::numeric_limits<int64_t>::min(), maxDescent = 0;
  for (const CellBitmap& line : lines) {
    if (line.empty()) continue;
    maxWidth = std::max<int64_t>(maxWidth, line.width);
    maxAscent = std::max<int64_t>(maxAscent, line.baseline);
    maxDescent = std::max<int64_t>(maxDescent, int64_t{line.height} - line.baseline);
  }
  out = {};
  // Must come before the sums below, as maxAscent still has its starting value when each line is
  // empty.
  if (maxWidth == 0) return true;
  const int64_t lineHeight = maxAscent + maxDescent, count = static_cast<int64_t>(lines.size());
  const int64_t pitch = lineHeight + style.lineSpacing;
  // Blank lines count like the others. Ascent 7, descent 2, spacing 1 and three lines give a pitch
  // of 10 and a height of 27 + 2 = 29.
  const int64_t height = count * lineHeight + (count - 1) * style.lineSpacing;
  if (!canvas_ok(maxWidth, height)) return false;
  out.width = static_cast<int32_t>(maxWidth);
  out.height = static_cast<int32_t>(height);
  out.cells.assign(static_cast<std::size_t>(maxWidth * height), 0);
  for (int64_t i = 0; i < count; ++i) {
    const CellBitmap& line = lines[static_cast<std::size_t>(i)];
    if (line.empty()) continue;
    // Puts the baselines of all lines one pitch apart. With the numbers above, the second line
    // with baseline 4 starts at row 10 + 7 - 4 = 13.
    const int64_t top = i * pitch + maxAscent - line.baseline;
    const int64_t left = style.alignment == TAVRIN_TEXT_ALIGN_CENTRE  ? (maxWidth - line.width) / 2
                         : style.alignment == TAVRIN_TEXT_ALIGN_RIGHT ? maxWidth - line.width
                                                                      : 0;
    for (int64_t y = 0; y < line.height; ++y) {
      const uint8_t* src = line.cells.data() + y * line.width;
      uint8_t* dst = out.cells.data() + (top + y) * maxWidth + left;
      for (int64_t x = 0; x < line.width; ++x) dst[x] |= src[x];
    }
  }
  return true;
}

}  // namespace

// Reads the settings, renders, measures and only then writes: result is untouched until the size
// has passed the capacity test, so the failure and too-large returns inside leave it as it was.
TAVRIN_EXPORT double RenderTextMask(const char* fontPath, const char* text, const void* settings, void* result) {
  return guarded(TAVRIN_API_FAILED, [&]() -> double {
    if (text == nullptr || settings == nullptr || result == nullptr) return TAVRIN_API_FAILED;
    const Block s(settings);
    TextStyle style;
    // The lower bounds here and on the spacings are what TextStyle promises to the renderers,
    // which do not check them again.
    style.letterHeight = std::max(1, setting_int(s.f64(TAVRIN_TEXT_SETTINGS_LETTER_HEIGHT)));
    style.weight = setting_int(s.f64(TAVRIN_TEXT_SETTINGS_WEIGHT));
    style.bold = s.f64(TAVRIN_TEXT_SETTINGS_BOLD) != 0;
    style.italic = s.f64(TAVRIN_TEXT_SETTINGS_ITALIC) != 0;
    style.letterSpacing = std::max(0, setting_int(s.f64(TAVRIN_TEXT_SETTINGS_LETTER_SPACING)));
    style.lineSpacing = std::max(0, setting_int(s.f64(TAVRIN_TEXT_SETTINGS_LINE_SPACING)));
    style.alignment = setting_int(s.f64(TAVRIN_TEXT_SETTINGS_ALIGNMENT));
    const uint8_t rgba[4] = {colour_channel(s.f64(TAVRIN_TEXT_SETTINGS_RED)),
                             colour_channel(s.f64(TAVRIN_TEXT_SETTINGS_GREEN)),
                             colour_channel(s.f64(TAVRIN_TEXT_SETTINGS_BLUE)), 255};
    // Kept as a double and not passed through setting_int, so large capacities are not cut to
    // int32.
    const double capacity = s.f64(TAVRIN_TEXT_SETTINGS_CAPACITY);
    const int32_t backStitchMode = setting_int(s.f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_MODE));
    // Has no effect with mode 0, where there are no stitches to show in place of the cells.
    const bool backStitchOnly = backStitchMode != 0 && s.f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_ONLY) != 0;
    auto* out = static_cast<unsigned char*>(result);

    // The suffix alone decides, before any file is opened. This branch does not use weight, bold
    // or the back-stitch settings, since a line font yields stitches and no covered cells.
    if (fontPath != nullptr && is_line_font(fontPath)) {
      const LineFont* font = LoadLineFont(fontPath);
      if (font == nullptr) return TAVRIN_API_FAILED;
      const LineTextResult lines = RenderLineFontText(*font, text, style);
      if (lines.tooLarge) return TAVRIN_TEXT_TOO_LARGE;
      if (lines.segments.empty()) return TAVRIN_API_NOTHING_DONE;
      // The negated form makes a NaN capacity count as too small.
      if (!(TAVRIN_TEXT_RESULT_SIZE(lines.width, lines.height, lines.segments.size()) <= capacity))
        return TAVRIN_TEXT_TOO_LARGE;
      write_result(out, lines.width, lines.height, nullptr, rgba, lines.segments);
      return TAVRIN_API_OK;
    }

    const TrueTypeFontEntry* font = nullptr;
    // A null or empty path selects the built-in font. A path that fails to load is an error and
    // does not fall back to it.
    if (fontPath != nullptr && fontPath[0] != '\0') {
      font = LoadTrueTypeFont(fontPath);
      if (font == nullptr) return TAVRIN_API_FAILED;
    }
    std::vector<CellBitmap> rendered;
    for (const std::vector<uint32_t>& line : SplitTextLines(text)) {
      // An empty line skips the renderer but keeps its place, so stack_lines leaves a gap for it.
      if (line.empty())
        rendered.emplace_back();
      else
        rendered.push_back(font ? RenderTrueTypeLine(*font, line, style) : RenderBuiltInLine(line, style));
    }
    CellBitmap stacked;
    // The cap applies before trimming, so blank lines at the start or end count towards it.
    if (!stack_lines(rendered, style, stacked)) return TAVRIN_TEXT_TOO_LARGE;
    // Frees the line pictures before the trimmed copy is made.
    rendered.clear();
    // Removes the rows of leading and trailing blank lines, so "A" with a final line feed gives
    // the same picture as "A".
    const CellBitmap cells = TrimCellBitmap(stacked);
    if (cells.empty()) return TAVRIN_API_NOTHING_DONE;

    // Traced on the trimmed cells, so segments and picture share one origin.
    std::vector<TextSegment> segments;
    if (backStitchMode == TAVRIN_TEXT_BACK_STITCH_OUTLINE || backStitchMode == TAVRIN_TEXT_BACK_STITCH_DIAGONAL)
      segments = OutlineSegments(cells, backStitchMode == TAVRIN_TEXT_BACK_STITCH_DIAGONAL);
    if (!(TAVRIN_TEXT_RESULT_SIZE(cells.width, cells.height, segments.size()) <= capacity))
      return TAVRIN_TEXT_TOO_LARGE;
    // Back-stitch-only blanks the pixels but keeps the size of the picture, so the segments still
    // fit it.
    write_result(out, cells.width, cells.height, backStitchOnly ? nullptr : &cells.cells, rgba, segments);
    return TAVRIN_API_OK;
  });
}
