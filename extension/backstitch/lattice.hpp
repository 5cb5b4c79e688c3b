#pragma once
// The pixel geometry of back-stitch extraction: the picture view, the inked
// test and colour key, node points of the half-stitch lattice, the distance to
// a segment, the ink bits with their searches and the hit grid.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace tavrin::ext {
class WorkerPool;
}

namespace tavrin::ext::backstitch {

inline constexpr uint8_t kInkAlpha = 128;

// An RGBA picture, rows top to bottom, read only.
struct Picture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;

  const uint8_t* at(int64_t x, int64_t y) const noexcept {
    return pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  }
  bool inside(int64_t x, int64_t y) const noexcept { return x >= 0 && y >= 0 && x < width && y < height; }
  // Pixels outside the picture are never inked.
  bool inked(int64_t x, int64_t y) const noexcept { return inside(x, y) && at(x, y)[3] >= kInkAlpha; }
};

// red + 256 green + 65536 blue; the alpha byte is ignored.
inline uint32_t colour_key(const uint8_t* p) noexcept {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

struct Point {
  double x, y;
};

// The pixel-space coordinate of node n: the centre of the pixel the program
// draws the node on, 4n - 1, and pixel 0 for node 0 (the outer grid line).
// A drawn stitch then lies on the line between its node points, within the
// rasterizer's half pixel, in every direction.
inline double node_coordinate(int64_t n) noexcept { return n <= 0 ? 0.0 : 4.0 * static_cast<double>(n) - 1.0; }
inline Point node_point(int64_t nx, int64_t ny) noexcept { return {node_coordinate(nx), node_coordinate(ny)}; }

// Length in pixels of a node step, 4 per node on each axis (also from node 0,
// whose point is one pixel nearer node 1).
inline double step_length(int64_t dx, int64_t dy) noexcept {
  const double x = 4.0 * static_cast<double>(dx);
  const double y = 4.0 * static_cast<double>(dy);
  return std::sqrt(x * x + y * y);
}

inline Point lerp(Point a, Point b, double t) noexcept { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// Squared distance from p to the nearest point of the segment a-b.
inline double point_segment_distance2(Point p, Point a, Point b) noexcept {
  const double bx = b.x - a.x, by = b.y - a.y;
  const double len2 = bx * bx + by * by;
  double t = 0;
  if (len2 != 0) {
    t = ((p.x - a.x) * bx + (p.y - a.y) * by) / len2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
  }
  const double dx = p.x - (a.x + t * bx), dy = p.y - (a.y + t * by);
  return dx * dx + dy * dy;
}

// Distance from p to the nearest point of the segment a-b.
inline double point_segment_distance(Point p, Point a, Point b) noexcept {
  return std::sqrt(point_segment_distance2(p, a, b));
}

// point_segment_distance(p, a, b) <= r, for r whose square is exact (0.75,
// 1.5): the square root, which is correctly rounded and monotonic, is only
// taken for squares within a hair of r squared.
inline bool within(Point p, Point a, Point b, double r) noexcept {
  const double d2 = point_segment_distance2(p, a, b), r2 = r * r;
  if (d2 <= r2) return true;
  if (d2 > r2 * (1 + 1e-9)) return false;
  return std::sqrt(d2) <= r;
}

// Floor and ceiling of coordinates well inside the int64 range, without a
// library call.
inline int64_t floor_int(double v) noexcept {
  const auto i = static_cast<int64_t>(v);
  return static_cast<double>(i) > v ? i - 1 : i;
}
inline int64_t ceil_int(double v) noexcept {
  const auto i = static_cast<int64_t>(v);
  return static_cast<double>(i) < v ? i + 1 : i;
}

// Room for `size` items of undefined value in `buffer`, of `capacity` items:
// the room of an earlier call is reused when it is enough and not far too
// much.
template <class T>
void keep_or_allocate(std::unique_ptr<T[]>& buffer, std::size_t& capacity, std::size_t size) {
  if (size <= capacity && size >= capacity / 4) return;
  buffer.reset();
  capacity = 0;
  buffer.reset(new T[size]);
  capacity = size;
}

// One bit per pixel, set when the pixel is inked. Each row has 64 empty bits
// before pixel 0 and at least 64 after the last pixel, so the bits of up to 57
// pixels from any column -64 .. width are one unaligned load.
struct InkBits {
  static constexpr int64_t kPad = 64;
  int32_t width = 0;
  int32_t height = 0;
  std::size_t pitch = 0;  // bytes per row
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t byteCapacity = 0;

  // Rows of undefined bytes, for the workers that fill them to clear first
  // (the pages are then first touched by them). The bytes of an earlier
  // picture are reused when they are enough and not far too many.
  void allocate(int32_t w, int32_t h) {
    width = w;
    height = h;
    pitch = (static_cast<std::size_t>(w) + 2 * kPad + 7) / 8 + 8;
    keep_or_allocate(bytes, byteCapacity, pitch * static_cast<std::size_t>(h));
  }
  uint8_t* row(int64_t y) noexcept { return bytes.get() + static_cast<std::size_t>(y) * pitch; }
  const uint8_t* row(int64_t y) const noexcept { return bytes.get() + static_cast<std::size_t>(y) * pitch; }
  // Bits of pixels x .. x + count - 1 of row y (0 <= y < height, count <= 57),
  // pixel x in bit 0.
  uint64_t bits(int64_t x, int64_t y, int count) const noexcept {
    const int64_t b = x + kPad;
    uint64_t w;
    std::memcpy(&w, row(y) + (b >> 3), sizeof w);
    return (w >> (b & 7)) & ((uint64_t{1} << count) - 1);
  }
  static void set(uint8_t* row, int64_t x) noexcept {
    row[(x + kPad) >> 3] |= static_cast<uint8_t>(1u << ((x + kPad) & 7));
  }

  // The colour keys of the inked pixels, row by row, and for each 64-bit
  // word of each row's bits the index among them of its first inked pixel:
  // a few megabytes that the stages read instead of the picture, whose
  // inked pixels lie spread over all its pages. Empty for pictures with more
  // than kMostStoredColours inked pixels, which are read in the picture.
  static constexpr uint64_t kMostStoredColours = uint64_t{1} << 22;
  std::vector<uint32_t> colours;
  std::unique_ptr<uint32_t[]> firstOfWord;
  std::size_t firstOfWordCapacity = 0;
  std::size_t wordsPerRow = 0;

  // The colour key of inked pixel (x, y) of `picture`.
  uint32_t colour(const Picture& picture, int64_t x, int64_t y) const noexcept {
    if (colours.empty()) return colour_key(picture.at(x, y));
    return colours[colour_index(x, y)];
  }

  // The place in `colours` of the first inked pixel at or after (x, y) in
  // row y's word of x (colours not empty, -64 <= x <= width): the inked
  // pixels of a row run on from it, one place each, in column order.
  std::size_t colour_index(int64_t x, int64_t y) const noexcept {
    const int64_t b = x + kPad;
    uint64_t w;
    std::memcpy(&w, row(y) + ((b >> 6) << 3), sizeof w);
    const std::size_t first = firstOfWord[static_cast<std::size_t>(y) * wordsPerRow + static_cast<std::size_t>(b >> 6)];
    return first + bit_count(w & ((uint64_t{1} << (b & 63)) - 1));
  }

  // The set bits of w, without a library call on processors that the build
  // does not assume have a population count instruction.
  static std::size_t bit_count(uint64_t w) noexcept {
    w = w - ((w >> 1) & 0x5555555555555555u);
    w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((w * 0x0101010101010101u) >> 56);
  }
};

// Calls fn(x) for every inked pixel x0 <= x <= x1 of row y (x0 >= -64,
// x1 <= width), columns ascending.
template <class Fn>
inline void for_each_inked(const InkBits& ink, int64_t y, int64_t x0, int64_t x1, Fn&& fn) {
  for (int64_t x = x0; x <= x1; x += 57) {
    uint64_t w = ink.bits(x, y, static_cast<int>(std::min<int64_t>(57, x1 - x + 1)));
    while (w != 0) {
      fn(x + __builtin_ctzll(w));
      w &= w - 1;
    }
  }
}

// for_each_inked() calling fn(x, place) with each pixel's place in
// ink.colours (not empty): one look-up per 57 columns, the places after it
// counted on.
template <class Fn>
inline void for_each_inked_placed(const InkBits& ink, int64_t y, int64_t x0, int64_t x1, Fn&& fn) {
  for (int64_t x = x0; x <= x1; x += 57) {
    uint64_t w = ink.bits(x, y, static_cast<int>(std::min<int64_t>(57, x1 - x + 1)));
    if (w == 0) continue;
    std::size_t place = ink.colour_index(x, y);
    do {
      fn(x + __builtin_ctzll(w), place++);
      w &= w - 1;
    } while (w != 0);
  }
}

// Whether an inked pixel of colour key `colour` lies within radius r of
// (x, y): a pixel centre whose squared distance is at most r^2 + 1e-9.
inline bool ink_of_colour_within(const Picture& picture, const InkBits& ink, double x, double y, double r,
                                 uint32_t colour) noexcept {
  const double limit = r * r + 1e-9;
  const int64_t i0 = std::max<int64_t>(0, floor_int(x - r));
  const int64_t i1 = std::min<int64_t>(picture.width - 1, ceil_int(x + r));
  const int64_t j0 = std::max<int64_t>(0, floor_int(y - r));
  const int64_t j1 = std::min<int64_t>(picture.height - 1, ceil_int(y + r));
  for (int64_t j = j0; j <= j1; ++j) {
    const double ddy = static_cast<double>(j) - y;
    bool found = false;
    // The distance first: it rules out most pixels of the window without
    // reading their colours.
    for_each_inked(ink, j, i0, i1, [&](int64_t i) {
      if (found) return;
      const double ddx = static_cast<double>(i) - x;
      if (ddx * ddx + ddy * ddy <= limit && ink.colour(picture, i, j) == colour) found = true;
    });
    if (found) return true;
  }
  return false;
}

// Node kinds: both coordinates even, one odd, both odd.
enum class NodeKind { Corner = 0, Mid = 1, Centre = 2 };
inline NodeKind node_kind(int64_t nx, int64_t ny) noexcept {
  return static_cast<NodeKind>((nx & 1) + (ny & 1));
}

// The hit grid: one byte per lattice node, 1 when at least one of the four
// pixels around the node is inked; the same grid by columns, one bit per
// node; and the picture's ink bits.
struct Lattice {
  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<uint8_t> hit;
  // Column nx's bits at nx * columnPitch, node row ny in bit
  // (ny + kColumnPad) & 7 of byte (ny + kColumnPad) >> 3, with kColumnPad
  // clear bits above row 0 and at least as many below the last row: the
  // bits of up to 57 node rows of a column are one unaligned load.
  static constexpr int64_t kColumnPad = 64;
  std::size_t columnPitch = 0;
  std::unique_ptr<uint8_t[]> hitColumns;
  std::size_t hitColumnsCapacity = 0;
  InkBits ink;
  // By band of the scan, the colour keys of its inked pixels in row order,
  // gathered while the rows are read and then copied into the ink bits'
  // store (kept for the next call's scan).
  std::vector<std::vector<uint32_t>> scanColours;
  bool is_hit(int64_t nx, int64_t ny) const noexcept {
    return nx >= 0 && ny >= 0 && nx < columns && ny < rows &&
           hit[static_cast<std::size_t>(ny) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(nx)] != 0;
  }
  // The hit bits of node rows ny .. ny + count - 1 of column nx
  // (0 <= nx < columns, -kColumnPad <= ny, ny + count <= rows + kColumnPad,
  // count <= 57), row ny in bit 0.
  uint64_t column_bits(int64_t nx, int64_t ny, int count) const noexcept {
    const int64_t b = ny + kColumnPad;
    uint64_t w;
    std::memcpy(&w, hitColumns.get() + static_cast<std::size_t>(nx) * columnPitch + static_cast<std::size_t>(b >> 3),
                sizeof w);
    return (w >> (b & 7)) & ((uint64_t{1} << count) - 1);
  }
};

}  // namespace tavrin::ext::backstitch

namespace tavrin::ext::backstitch {

// What the log reports of the picture's ink, gathered in the same pass over
// the pixels as the hit grid.
struct InkCensus {
  // Pixels by alpha: 0, 1..63, 64..127, 128..253, 254, 255.
  uint64_t alphaBands[6] = {};
  uint64_t inked = 0;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  int32_t firstX = -1, firstY = -1;  // first inked pixel in row order
  uint64_t xMod8[8] = {};
  uint64_t yMod8[8] = {};
  // Distinct colour keys of inked pixels with their counts, most frequent
  // first (equal counts by key).
  std::vector<std::pair<uint32_t, uint64_t>> colours;
  // Maximal runs of inked pixels by length 1..16 (16: 16 or more), index 0 unused.
  uint64_t horizontalRuns[17] = {};
  uint64_t verticalRuns[17] = {};
  // Nodes by kind and by the number (0..4) of inked pixels around them.
  uint64_t nodeInk[3][5] = {};
  uint64_t nodesHit = 0;
};

// One pass over the picture, split by rows over worker threads (of `pool`
// when given): fills the census and returns the hit grid.
Lattice scan_picture(const Picture& picture, InkCensus& census, WorkerPool* pool = nullptr);
// The same into `lattice`, whose buffers (of an earlier call) are reused.
void scan_picture(const Picture& picture, InkCensus& census, Lattice& lattice, WorkerPool* pool);

}  // namespace tavrin::ext::backstitch
