// Text decoding and the cell-picture steps every grid renderer shares:
// trimming, bold and italic synthesis and the back-stitch outline.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "text/text.hpp"

namespace tavrin::ext::text {

std::vector<uint32_t> DecodeUtf8Lenient(std::string_view bytes) {
  std::vector<uint32_t> out;
  // Each code point uses up at least one byte, so this is an upper bound.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = static_cast<uint8_t>(bytes[i++]);
    // Covers ASCII and also continuation bytes found without a lead, 128 to 191.
    if (lead < 192) {
      out.push_back(lead);
      continue;
    }
    int follow;
    uint32_t value;
    // The lead byte fixes how many bytes follow and which of its low bits count. For C3 A9 the
    // lead gives 3 and the next byte 41, so the value is 3 * 64 + 41 = 233.
    if (lead < 224) {
      follow = 1;
      value = lead & 0x1Fu;
    } else if (lead < 240) {
      follow = 2;
      value = lead & 0x0Fu;
    } else {
      // Every lead from 240 up lands here. With three bits kept the value stays at or below
      // 0x1FFFFF, which can still lie beyond the Unicode range.
      follow = 3;
      value = lead & 0x07u;
    }
    // Continuation bytes are taken whatever their value.
    for (; follow > 0 && i < bytes.size(); --follow) value = value * 64 + (static_cast<uint8_t>(bytes[i++]) & 63u);
    out.push_back(value);
  }
  return out;
}

// Splits the bytes before decoding them, so a sequence cut short at the end of a line cannot
// swallow the line feed.
std::vector<std::vector<uint32_t>> SplitTextLines(std::string_view text) {
  std::vector<std::vector<uint32_t>> lines;
  std::string line;
  // The exit is in the middle, after a piece has been stored, so "a" plus a line feed gives "a"
  // and then an empty line.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::string_view raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    line.clear();
    for (char c : raw)
      if (c != '\r') line.push_back(c);
    lines.push_back(DecodeUtf8Lenient(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

CellBitmap TrimCellBitmap(const CellBitmap& in) {
  // The bounds start inside out, and right stays at -1 when no cell is covered.
  int32_t left = in.width, right = -1, top = in.height, bottom = -1;
  for (int32_t y = 0; y < in.height; ++y) {
    const uint8_t* row = in.cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width);
    for (int32_t x = 0; x < in.width; ++x) {
      if (!row[x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  CellBitmap out;
  if (right < 0) return out;
  out.width = right - left + 1;
  out.height = bottom - top + 1;
  // The baseline moves with the cut, so it can exceed the new height. A '-' at one cell per dot
  // has baseline 7 and its ink in row 3: it becomes one row high with baseline 4, still three rows
  // clear of the baseline.
  out.baseline = in.baseline - top;
  out.cells.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int32_t y = 0; y < out.height; ++y) {
    const uint8_t* src = in.cells.data() + static_cast<std::size_t>(y + top) * static_cast<std::size_t>(in.width) + left;
    std::copy(src, src + out.width, out.cells.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

CellBitmap SynthesizeBoldItalic(const CellBitmap& in, int32_t boldAmount, bool italic) {
  if (in.width == 0 || (boldAmount == 0 && !italic)) return in;
  // The row just above the baseline leans by 0 and rows below it lean left, as floor rounds down.
  // With baseline 7, rows 0 to 2 move by 1 and rows 3 to 6 by 0.
  const int64_t bl = in.baseline, h = in.height;
  // The lean is computed in single precision, one cell per four rows.
  auto shear = [&](int64_t row) -> int64_t {
    return italic ? static_cast<int64_t>(std::floor(static_cast<float>(bl - row - 1) * 0.25f)) : 0;
  };
  const int64_t top = italic ? static_cast<int64_t>(std::floor(static_cast<float>(bl) * 0.25f)) : 0;
  const int64_t bottom = italic ? static_cast<int64_t>(std::floor(static_cast<float>(bl - h) * 0.25f)) : 0;
  // bottom is the lean of the last row, zero or negative for ink that reaches the baseline or
  // below, and subtracting it makes that row start at column 0. top may be one more than the first
  // row's lean (baseline 8 gives 2 against 1); the final trim removes the spare column.
  const int64_t width = top + boldAmount + in.width - bottom;
  if (width <= 0 || !canvas_ok(width, h)) return {};

  CellBitmap out;
  out.width = static_cast<int32_t>(width);
  out.height = in.height;
  out.baseline = in.baseline;
  out.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(h), 0);
  for (int64_t i = 0; i < h; ++i) {
    const int64_t shift = shear(i) - bottom;
    uint8_t* row = out.cells.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    for (int64_t j = 0; j < in.width; ++j) {
      if (!in.at(j, i)) continue;
      // A covered cell fills boldAmount + 1 cells, itself included; overlaps between neighbours
      // just write 1 again.
      const int64_t from = std::max<int64_t>(0, shift + j), to = std::min<int64_t>(width - 1, shift + j + boldAmount);
      if (from <= to) std::fill(row + from, row + to + 1, uint8_t{1});
    }
  }
  return TrimCellBitmap(out);
}

std::vector<TextSegment> OutlineSegments(const CellBitmap& cells, bool diagonals) {
  // Kind 0: a horizontal side at the top of cell (x, y); kind 1: a vertical
  // side at the left of cell (x, y). A side shared by two cells has one key.
  using Key = std::tuple<int, int32_t, int32_t>;
  // The map's order fixes the output order: horizontal sides first, then vertical ones, each by x
  // and then y.
  std::map<Key, TextSegment> sides;
  for (int32_t y = 0; y < cells.height; ++y) {
    for (int32_t x = 0; x < cells.width; ++x) {
      if (!cells.at(x, y)) continue;
      if (!cells.at(x, int64_t{y} - 1)) sides.try_emplace(Key{0, x, y}, TextSegment{x, y, x + 1, y});
      if (!cells.at(x, int64_t{y} + 1)) sides.try_emplace(Key{0, x, y + 1}, TextSegment{x, y + 1, x + 1, y + 1});
      if (!cells.at(int64_t{x} - 1, y)) sides.try_emplace(Key{1, x, y}, TextSegment{x, y, x, y + 1});
      if (!cells.at(int64_t{x} + 1, y)) sides.try_emplace(Key{1, x + 1, y}, TextSegment{x + 1, y, x + 1, y + 1});
    }
  }

  std::vector<TextSegment> corners;
  // Looks for empty cells with exactly two covered neighbours, one above or below and one beside.
  // Equal up and down would mean the two face each other, which is a gap and not a corner.
  if (diagonals) {
    for (int32_t k = -1; k <= cells.height; ++k) {
      for (int32_t m = -1; m <= cells.width; ++m) {
        if (cells.at(m, k)) continue;
        const bool up = cells.at(m, int64_t{k} - 1), down = cells.at(m, int64_t{k} + 1);
        const bool left = cells.at(int64_t{m} - 1, k), right = cells.at(int64_t{m} + 1, k);
        if (up + down + left + right != 2 || up == down) continue;
        // The vertical side that meets the empty cell, then the horizontal one.
        sides.erase(right ? Key{1, m + 1, k} : Key{1, m, k});
        sides.erase(down ? Key{0, m, k + 1} : Key{0, m, k});
        // The diagonal joins the far ends of the two erased sides, so the outline stays connected.
        // With right and down covered it runs from the top right corner of the empty cell to its
        // bottom left; left and up give the same slope.
        if (right == down)
          corners.push_back({m + 1, k, m, k + 1});
        else
          corners.push_back({m, k, m + 1, k + 1});
      }
    }
  }

  std::vector<TextSegment> out;
  out.reserve(sides.size() + corners.size());
  for (const auto& [key, s] : sides) out.push_back(s);
  out.insert(out.end(), corners.begin(), corners.end());
  // Everything above works in whole cells; doubling comes last, so corners fall on even values.
  for (TextSegment& s : out) s = {s.x1 * 2, s.y1 * 2, s.x2 * 2, s.y2 * 2};
  return out;
}

}  // namespace tavrin::ext::text
