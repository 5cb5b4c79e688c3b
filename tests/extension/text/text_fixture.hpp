/*
 * Packs a TextSettings into the byte block that RenderTextMask reads, runs the call on a buffer
 * filled with a known pattern, and unpacks the bytes into a TextMask. render_text drives that
 * whole path, so a test only picks settings and looks at the mask. Cells and segments are decoded
 * only when the call returns TAVRIN_API_OK; otherwise the mask carries just the return code and
 * whether the buffer was written to.
 */
#pragma once
// RenderTextMask through its C entry point: a settings block with readable
// defaults, the decoded result and helpers to write fixture fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "api/text.h"
#include "core/args.hpp"

namespace tavrin::test {

struct TextSettings {
  double letterHeight = 7, weight = 0, bold = 0, italic = 0, letterSpacing = 1, lineSpacing = 0, alignment = 0;
  double red = 200, green = 30, blue = 40, capacity = 1 << 22, backStitchMode = 0, backStitchOnly = 0;

  // The vector starts zeroed, so bytes that no setter covers are 0. The setters write through w
  // into b's storage, so b must not be resized while w is in use.
  std::vector<unsigned char> block() const {
    std::vector<unsigned char> b(TAVRIN_TEXT_SETTINGS_SIZE);
    ext::Block w(b.data());
    w.set_f64(TAVRIN_TEXT_SETTINGS_LETTER_HEIGHT, letterHeight);
    w.set_f64(TAVRIN_TEXT_SETTINGS_WEIGHT, weight);
    w.set_f64(TAVRIN_TEXT_SETTINGS_BOLD, bold);
    w.set_f64(TAVRIN_TEXT_SETTINGS_ITALIC, italic);
    w.set_f64(TAVRIN_TEXT_SETTINGS_LETTER_SPACING, letterSpacing);
    w.set_f64(TAVRIN_TEXT_SETTINGS_LINE_SPACING, lineSpacing);
    w.set_f64(TAVRIN_TEXT_SETTINGS_ALIGNMENT, alignment);
    w.set_f64(TAVRIN_TEXT_SETTINGS_RED, red);
    w.set_f64(TAVRIN_TEXT_SETTINGS_GREEN, green);
    w.set_f64(TAVRIN_TEXT_SETTINGS_BLUE, blue);
    w.set_f64(TAVRIN_TEXT_SETTINGS_CAPACITY, capacity);
    w.set_f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_MODE, backStitchMode);
    w.set_f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_ONLY, backStitchOnly);
    return b;
  }
};

using Segment = std::array<int32_t, 4>;

// After anything but TAVRIN_API_OK, width and height stay 0 and both vectors stay empty. Otherwise
// cells holds width * height entries row by row, and the fourth byte of a cell tells whether it is
// covered.
struct TextMask {
  double rc = 0;
  bool untouched = true;  // the buffer still holds its fill pattern
  int32_t width = 0, height = 0;
  std::vector<std::array<uint8_t, 4>> cells;
  std::vector<Segment> segments;

  // There is no range check: x must be below width and y below height. With a width of 10, cell
  // (3, 2) is entry 23.
  bool covered(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)][3] != 0; }
  int covered_count() const {
    return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](const auto& c) { return c[3] != 0; }));
  }
  // One text row per cell row: '#' covered, '.' empty.
  std::vector<std::string> art() const {
    // Comparing two art() results compares size and coverage together, but not colours.
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (covered(x, y)) rows[y][x] = '#';
    return rows;
  }
  std::size_t bytes() const { return static_cast<std::size_t>(TAVRIN_TEXT_RESULT_SIZE(width, height, segments.size())); }

  // With TAVRIN_TEXT_DUMP set to a folder, writes the mask there as a PNG of
  // 8-pixel cells with the segments in black, to look at.
  void dump(const std::string& name) const {
    const char* dir = std::getenv("TAVRIN_TEXT_DUMP");
    if (dir == nullptr || width == 0) return;
    // The extra pixel row and column give segments on the right and bottom edges a place to land.
    const int s = 8, pw = width * s + 1, ph = height * s + 1;
    std::vector<uint8_t> png(static_cast<std::size_t>(pw * ph * 3), 255);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
      // Segment points may fall outside the picture, so they are dropped here rather than written
      // past the buffer.
      if (x < 0 || y < 0 || x >= pw || y >= ph) return;
      uint8_t* p = &png[static_cast<std::size_t>((y * pw + x) * 3)];
      p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto& c = cells[static_cast<std::size_t>(y * width + x)];
        for (int dy = 0; dy < s; ++dy)
          for (int dx = 0; dx < s; ++dx)
            if (c[3]) put(x * s + dx, y * s + dy, c[0], c[1], c[2]);
            else if (dx == 0 || dy == 0) put(x * s + dx, y * s + dy, 220, 220, 220);
      }
    for (const Segment& seg : segments) {
      // Segment ends count in half cells, hence the division by 2 * steps: an x of 3 becomes 3 *
      // 32 * 8 / 64 = pixel 12, one and a half cells in.
      const int steps = 4 * s;
      for (int i = 0; i <= steps; ++i)
        put((seg[0] * steps + (seg[2] - seg[0]) * i) * s / (2 * steps), (seg[1] * steps + (seg[3] - seg[1]) * i) * s / (2 * steps), 0, 0, 0);
    }
    stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), pw, ph, 3, png.data(), pw * 3);
  }
};

inline TextMask render_text(const char* font, const char* text, const TextSettings& settings,
                            std::size_t bufferBytes = 0) {
  const std::vector<unsigned char> block = settings.block();
  // With no explicit size the buffer follows the claimed capacity, kept between 64 bytes and 4
  // MiB, so a test can claim an absurd capacity without allocating it. A NaN fails the comparison
  // and also gets 64, so it never reaches the cast.
  if (bufferBytes == 0) {
    const double c = settings.capacity;
    bufferBytes = c >= 64 ? static_cast<std::size_t>(std::min(c, double(1 << 22))) : 64;
  }
  std::vector<unsigned char> buffer(bufferBytes, 0xA5);
  TextMask mask;
  mask.rc = RenderTextMask(font, text, block.data(), buffer.data());
  mask.untouched = std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0xA5; });
  // Without a result the buffer may still hold 0xA5 bytes, which would decode to nonsense sizes.
  if (mask.rc != TAVRIN_API_OK) return mask;
  const ext::Block r(buffer.data());
  mask.width = r.i32(TAVRIN_TEXT_RESULT_WIDTH);
  mask.height = r.i32(TAVRIN_TEXT_RESULT_HEIGHT);
  const std::size_t count = static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height);
  mask.cells.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) mask.cells[i][k] = r.u8(TAVRIN_TEXT_RESULT_CELLS + i * 4 + k);
  // The segment count follows the cells directly and the records start 4 bytes after it. For a 5 x
  // 7 mask it lies 140 bytes past TAVRIN_TEXT_RESULT_CELLS.
  const std::size_t at = TAVRIN_TEXT_RESULT_CELLS + count * 4;
  const int32_t n = r.i32(at);
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t rec = at + 4 + static_cast<std::size_t>(i) * TAVRIN_TEXT_SEGMENT_SIZE;
    mask.segments.push_back({r.i32(rec + TAVRIN_TEXT_SEGMENT_X1), r.i32(rec + TAVRIN_TEXT_SEGMENT_Y1),
                             r.i32(rec + TAVRIN_TEXT_SEGMENT_X2), r.i32(rec + TAVRIN_TEXT_SEGMENT_Y2)});
  }
  return mask;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps font bytes from newline translation, and truncation leaves nothing of a
  // longer earlier file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// DejaVu Sans as the build copies it into the install folder.
inline std::string dejavu_path() {
  // A variable that is set but empty counts as unset and falls back to the macro of the same name.
  const char* bin = std::getenv("TAVRIN_BIN_DIR");
  return std::string(bin && *bin ? bin : TAVRIN_BIN_DIR) + "/fonts/DejaVuSans.ttf";
}

}  // namespace tavrin::test
