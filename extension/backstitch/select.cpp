// Ranking and keeping of the candidates, joining and trimming of the kept
// segments.
#include "backstitch/select.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "backstitch/fan_out.hpp"

namespace tavrin::ext::backstitch {
namespace {

constexpr double kTight = 0.75;
constexpr double kAlong = 1.5;
constexpr int kCell = 32;

struct NodeSegment {
  Point a, b;
};

template <class Line>
inline NodeSegment points_of(const Line& c) {
  return {node_point(c.x1, c.y1), node_point(c.x2, c.y2)};
}
inline NodeSegment points_of(const RankedLine& c) { return {c.a, c.b}; }

// within(p, a, b, r) for one segment a-b and many points p. Away from the
// ends it first works out the squared distance with the reciprocal of the
// squared length instead of a division; where that lies clearly (by 1e-6)
// on one side of r squared, the answer is within()'s, whose own rounding
// differs from it by far less on pictures of sides up to 2^22 pixels. Elsewhere,
// and on larger pictures, within() decides.
class SegmentReach {
 public:
  static constexpr int32_t kFastSide = int32_t{1} << 22;

  SegmentReach(const Picture& picture, Point a, Point b, double r)
      : a_(a), b_(b), inverse_(inverse_square_length(a, b)), r_(r),
        fast_(inverse_ != 0 && picture.width <= kFastSide && picture.height <= kFastSide),
        whole_(on_pixel_centre(a) && on_pixel_centre(b)),
        bx_(b.x - a.x), by_(b.y - a.y), len2_(bx_ * bx_ + by_ * by_), r2_(r * r) {}

  // Whether p's coordinates are whole numbers (points of the picture's
  // range; floor_int() makes no library call).
  static bool on_pixel_centre(Point p) {
    return static_cast<double>(floor_int(p.x)) == p.x && static_cast<double>(floor_int(p.y)) == p.y;
  }

  // 1 / the squared length of a-b, 0 for a segment of no length.
  static double inverse_square_length(Point a, Point b) {
    const double bx = b.x - a.x, by = b.y - a.y, len2 = bx * bx + by * by;
    return len2 != 0 ? 1 / len2 : 0;
  }

  bool contains(Point p) const { return contains(p, a_, b_, inverse_, r_, fast_); }

  // contains() for a pixel centre (x, y) when a and b lie on pixel centres
  // too (node points do): then the offsets, their dot product with a-b and
  // their cross product with it are whole numbers well under 2^53, worked
  // out exactly, and away from the ends the squared distance is the cross
  // product squared times the reciprocal of the squared length, within a
  // few units in the last place of the true value, so by far less than the
  // 1e-6 margin. Where that lies clearly on one side of r squared, within()
  // agrees (as for contains()); elsewhere within() decides.
  bool contains_pixel(int64_t x, int64_t y) const {
    const Point p{static_cast<double>(x), static_cast<double>(y)};
    if (!whole_) return contains(p);
    const double px = p.x - a_.x, py = p.y - a_.y;
    const double dot = px * bx_ + py * by_;
    if (!fast_ || dot <= 0 || dot >= len2_) return within(p, a_, b_, r_);
    const double cross = px * by_ - py * bx_;
    const double d2 = cross * cross * inverse_;
    if (d2 <= r2_ - 1e-6) return true;
    if (d2 > r2_ + 1e-6) return false;
    return within(p, a_, b_, r_);
  }

  // Whether contains_pixel() takes its fast test on every pixel away from
  // the ends (a and b on pixel centres, a length, a picture of sides up to
  // kFastSide).
  bool pixel_fast() const { return whole_ && fast_; }

  // The same for a segment a-b of squared length 1 / inverse; `fast` when
  // the picture's sides are at most kFastSide and the length is not 0.
  static bool contains(Point p, Point a, Point b, double inverse, double r, bool fast) {
    const double bx = b.x - a.x, by = b.y - a.y, len2 = bx * bx + by * by, r2 = r * r;
    const double dot = (p.x - a.x) * bx + (p.y - a.y) * by;
    if (!fast || dot <= 0 || dot >= len2) return within(p, a, b, r);
    const double t = dot * inverse;
    const double dx = p.x - (a.x + t * bx), dy = p.y - (a.y + t * by);
    const double d2 = dx * dx + dy * dy;
    if (d2 <= r2 - 1e-6) return true;
    if (d2 > r2 + 1e-6) return false;
    return within(p, a, b, r);
  }

 private:
  Point a_, b_;
  double inverse_, r_;
  bool fast_;
  bool whole_;  // a and b on pixel centres
  double bx_, by_, len2_, r2_;
};

// The tight pixels of put_tight() for a segment whose ends lie on pixel
// centres (node points do), on pictures of sides up to 2^22 pixels: the work
// is in whole numbers. With d = b - a and a pixel p, cross = (p - a) x d and
// dot = (p - a) . d are exact. Away from the ends (0 < dot < |d|^2) the
// squared distance is cross^2 / |d|^2, and contains_pixel()'s fast test
// answers as whole numbers do wherever cross^2 lies 4e-6 |d|^2 or more from
// 0.75^2 |d|^2 (its own margin is 1e-6 on the squared distance, and its
// rounding far less); pixels between get contains_pixel() itself. At the
// ends (dot <= 0 or >= |d|^2) the nearest point is a or b and only a and b
// lie within reach. So each row visits exactly the columns where cross^2 can
// be within reach, stepped along the rows without a division; a row of
// columns that all lie away from the ends, where no whole number's square
// falls in the margin, reads only the colours of its inked pixels.
template <class Sink>
void for_each_tight_whole(const Picture& picture, const InkBits& ink, Point a, Point b, uint32_t colour,
                          const SegmentReach& reach, Sink& sink) {
  const auto ax = static_cast<int64_t>(a.x), ay = static_cast<int64_t>(a.y);
  const auto bx = static_cast<int64_t>(b.x), by = static_cast<int64_t>(b.y);
  const int64_t dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  // cross^2 <= inside: within reach; cross^2 > outside: beyond it.
  const double r2 = kTight * kTight, len2d = static_cast<double>(len2);
  const int64_t inside = floor_int((r2 - 4e-6) * len2d) - 1;
  const int64_t outside = ceil_int((r2 + 4e-6) * len2d) + 1;
  // |cross| <= reachCross for every pixel with cross^2 <= outside.
  auto reachCross = static_cast<int64_t>(std::sqrt(static_cast<double>(outside)));
  while ((reachCross + 1) * (reachCross + 1) <= outside) ++reachCross;
  while (reachCross * reachCross > outside) --reachCross;
  // A pixel within 0.75 of the segment lies in its rows and columns.
  const int64_t x0 = std::max<int64_t>(0, std::min(ax, bx)), x1 = std::min<int64_t>(picture.width - 1, std::max(ax, bx));
  const int64_t y0 = std::max<int64_t>(0, std::min(ay, by)), y1 = std::min<int64_t>(picture.height - 1, std::max(ay, by));
  // Along row y, cross = (x - ax) dy - (y - ay) dx: with D = |dy|,
  // (y - ay) dx sign(dy) = q D + r (0 <= r < D), |cross| = |k D - r| for
  // k = x - ax - q. With reachCross = h D + e (0 <= e < D), |cross| <=
  // reachCross exactly for -h + (r > e) <= k <= h + (r + e >= D).
  const int64_t span = dy < 0 ? -dy : dy;
  const int64_t sign = dy < 0 ? -1 : 1;
  const bool stored = !ink.colours.empty();
  const int64_t h = span == 0 ? 0 : reachCross / span, e = span == 0 ? 0 : reachCross % span;
  // Whether cross^2 <= inside for every |cross| <= reachCross (no whole
  // number's square lies within the margin).
  const bool clear = reachCross * reachCross <= inside;
  const auto floor_div = [](int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
  int64_t q = 0, rest = 0, stepQ = 0, stepRest = 0;
  if (y0 > y1 || x0 > x1) return;
  sink.room(static_cast<std::size_t>((y1 - y0 + 1) * (span == 0 ? x1 - x0 + 1 : std::min(x1 - x0 + 1, 2 * h + 2))));
  if (span != 0) {
    const int64_t m = (y0 - ay) * dx * sign;
    q = floor_div(m, span);
    rest = m - q * span;
    stepQ = floor_div(dx * sign, span);
    stepRest = dx * sign - stepQ * span;
  }
  for (int64_t y = y0; y <= y1; ++y) {
    int64_t from = x0, to = x1;
    if (span != 0) {
      from = std::max(from, ax + q - h + (rest > e));
      to = std::min(to, ax + q + h + (rest + e >= span));
      q += stepQ;
      rest += stepRest;
      if (rest >= span) rest -= span, ++q;
    }
    if (from > to) continue;
    const int64_t crossFrom = (from - ax) * dy - (y - ay) * dx, dotFrom = (from - ax) * dx + (y - ay) * dy;
    const int64_t dotTo = dotFrom + (to - from) * dx;
    if (stored && clear && std::min(dotFrom, dotTo) > 0 && std::max(dotFrom, dotTo) < len2) {
      // Every pixel of the row's columns lies away from the ends (dot runs
      // linearly from dotFrom to dotTo) with cross^2 <= inside: within reach.
      for_each_inked_placed(ink, y, from, to, [&](int64_t x, std::size_t place) {
        if (ink.colours[place] == colour) sink.put(x, y);
      });
      continue;
    }
    const auto near = [&](int64_t x) {
      const int64_t cross = crossFrom + (x - from) * dy, dot = dotFrom + (x - from) * dx;
      if (dot > 0 && dot < len2) {
        const int64_t cross2 = cross * cross;
        return cross2 <= inside || (cross2 <= outside && reach.contains_pixel(x, y));
      }
      // At the ends the nearest point of the segment is a or b, whole
      // numbers: the squared distance is a whole number, within 0.75^2 only
      // at 0 (within() finds the same exactly).
      return cross == 0 && (dot == 0 || dot == len2);
    };
    if (stored) {
      for_each_inked_placed(ink, y, from, to, [&](int64_t x, std::size_t place) {
        if (near(x) && ink.colours[place] == colour) sink.put(x, y);
      });
    } else {
      for_each_inked(ink, y, from, to, [&](int64_t x) {
        if (near(x) && ink.colour(picture, x, y) == colour) sink.put(x, y);
      });
    }
  }
}

// A sink for put_tight() calling fn(x, y) for each tight pixel.
template <class Fn>
struct CallTight {
  Fn& fn;
  void room(std::size_t) const {}
  void put(int64_t x, int64_t y) const { fn(x, y); }
};

// sink.put(x, y) for every inked pixel (x, y) of `colour` within 0.75 pixel
// of the segment a-b, rows then columns ascending, each put after a
// sink.room(n) that allows for it among at most n puts. Each row visits
// only the columns near the part of the segment that lies within 0.75 of
// that row (the nearest point of the segment to a pixel within reach lies
// there); every pixel put is within() 0.75 of the segment.
template <class Sink>
void put_tight(const Picture& picture, const InkBits& ink, Point a, Point b, uint32_t colour, Sink& sink) {
  const SegmentReach reach(picture, a, b, kTight);
  if (reach.pixel_fast()) {
    for_each_tight_whole(picture, ink, a, b, colour, reach, sink);
    return;
  }
  // The column ranges only bound the pixels tested: kSlack covers the
  // rounding of the segment's x at a row, far under it on any picture.
  constexpr double kSlack = 1e-3;
  const double xMin = std::min(a.x, b.x), xMax = std::max(a.x, b.x);
  const int64_t bx0 = std::max<int64_t>(0, floor_int(xMin - kTight));
  const int64_t bx1 = std::min<int64_t>(picture.width - 1, ceil_int(xMax + kTight));
  // Rows within 0.75 of the segment's rows.
  const int64_t y0 = std::max<int64_t>(0, ceil_int(std::min(a.y, b.y) - kTight - kSlack));
  const int64_t y1 = std::min<int64_t>(picture.height - 1, floor_int(std::max(a.y, b.y) + kTight + kSlack));
  const double dy = b.y - a.y;
  const bool slanted = std::fabs(dy) > 1e-12;
  // The segment's x at row v is a.x + (v - a.y) * slope, clamped to its
  // ends' columns; over the rows y - 0.75 .. y + 0.75 it spans half a
  // spread either side of its value at y.
  const double slope = slanted ? (b.x - a.x) / dy : 0;
  const double spread = std::fabs(slope) * kTight;
  double centre = a.x + (static_cast<double>(y0) - a.y) * slope;
  for (int64_t y = y0; y <= y1; ++y, centre += slope) {
    int64_t x0 = bx0, x1 = bx1;
    if (slanted) {
      // Worked out afresh every 64 rows, so that the sums' rounding stays
      // far under kSlack.
      if (((y - y0) & 63) == 0) centre = a.x + (static_cast<double>(y) - a.y) * slope;
      const double lo = std::clamp(centre - spread, xMin, xMax), hi = std::clamp(centre + spread, xMin, xMax);
      x0 = std::max(x0, floor_int(lo - kTight - kSlack));
      x1 = std::min(x1, ceil_int(hi + kTight + kSlack));
    }
    // The distance first: the colour is read only of pixels within reach.
    if (x0 <= x1) sink.room(static_cast<std::size_t>(x1 - x0 + 1));
    for_each_inked(ink, y, x0, x1, [&](int64_t x) {
      if (reach.contains_pixel(x, y) && ink.colour(picture, x, y) == colour) sink.put(x, y);
    });
  }
}

// fn(x, y) for every pixel that put_tight() puts, in its order.
template <class Fn>
void for_each_tight(const Picture& picture, const InkBits& ink, Point a, Point b, uint32_t colour, Fn&& fn) {
  CallTight<Fn> sink{fn};
  put_tight(picture, ink, a, b, colour, sink);
}

// The cell 0 .. hi that coordinate v (in cells) falls in, the edge cells
// taking everything beyond them: floor_int() on v held to -1 .. hi + 1, with
// no library call, since the keep and trim passes look cells up in their
// inner loops.
inline int64_t clamped_cell(double v, int64_t hi) {
  const int64_t c = floor_int(std::clamp(v, -1.0, static_cast<double>(hi) + 1));
  return c < 0 ? 0 : (c > hi ? hi : c);
}

RowSpan row_span(const Candidate& c) {
  const auto a = static_cast<int32_t>(node_coordinate(c.y1)), b = static_cast<int32_t>(node_coordinate(c.y2));
  return {std::min(a, b), std::max(a, b)};
}

// Whether a segment of pixel rows `span` can have a point within 1.5 pixels
// (and a margin) of it in the cell rows cy0 .. cy1 - 1 of a grid of `rows`
// rows of cells of `cell` pixels, cell row c holding the rows from
// c * cell - 1 on, the edge rows everything beyond: a filter for grids
// filled by parts of their rows, which passes every segment that lists in
// the part.
inline bool may_reach_cell_rows(RowSpan span, int64_t cy0, int64_t cy1, int64_t rows, int64_t cell) {
  constexpr int64_t kReach = 2;  // over kAlong
  return (cy0 == 0 || span.bottom + kReach >= cy0 * cell - 1) &&
         (cy1 >= rows || span.top - kReach < cy1 * cell - 1);
}

// Segments by cells of 32 pixels, each listed in every cell within 1.5
// pixels of its bounding box: coarse, but two segments that share no cell
// never come within 1.5 pixels of each other's points.
class KeptGrid {
 public:
  KeptGrid(const Picture& picture)
      : columns_(picture.width / kCell + 2), rows_(picture.height / kCell + 2),
        blockOfRow_(static_cast<std::size_t>(rows_), 0) {}

  // Rows of cells, for filling the grid by blocks of rows.
  int64_t rows() const { return rows_; }
  // The grid is filled in `count` blocks of cell rows, each by fill_rows
  // (on a worker of its own).
  void start_blocks(std::size_t count) { blocks_.resize(count); }
  // Block k: the segments listed in the cells of rows cy0 .. cy1 - 1, cell
  // by cell (counted, then placed), so that the block's lists are two
  // arrays. Segments whose rows `spans` keeps off the block are passed by.
  template <class Line>
  void fill_rows(const std::vector<Line>& segments, const std::vector<RowSpan>& spans, std::size_t k,
                 int64_t cy0, int64_t cy1) {
    Block& b = blocks_[k];
    b.cy0 = cy0;
    const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(std::max<int64_t>(0, cy1 - cy0));
    b.start.assign(cells + 1, 0);
    const auto each_cell = [&](const Line& c, auto&& fn) {
      const CellRange r = cells_of(c);
      for (int64_t cy = std::max(r.cy0, cy0); cy <= std::min(r.cy1, cy1 - 1); ++cy) {
        for (int64_t cx = r.cx0; cx <= r.cx1; ++cx) fn(b.local(columns_, cx, cy));
      }
    };
    std::vector<uint32_t> near;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (may_reach_cell_rows(spans[i], cy0, cy1, rows_, kCell)) near.push_back(static_cast<uint32_t>(i));
    }
    for (const uint32_t i : near) each_cell(segments[i], [&](std::size_t cell) { ++b.start[cell + 1]; });
    for (std::size_t cell = 0; cell < cells; ++cell) b.start[cell + 1] += b.start[cell];
    b.items.resize(b.start[cells]);
    std::vector<uint32_t> next(b.start.begin(), b.start.end() - 1);
    for (const uint32_t i : near) {
      each_cell(segments[i], [&](std::size_t cell) { b.items[next[cell]++] = i; });
    }
    for (int64_t cy = cy0; cy < cy1; ++cy) blockOfRow_[static_cast<std::size_t>(cy)] = static_cast<uint32_t>(k);
  }

  // Calls fn(i) for every index listed in a cell that c would be listed in
  // (an index once per cell).
  template <class Line, class Fn>
  void for_each_in_cells_of(const Line& c, Fn&& fn) const {
    const CellRange r = cells_of(c);
    for (int64_t cy = r.cy0; cy <= r.cy1; ++cy) {
      const Block& b = blocks_[blockOfRow_[static_cast<std::size_t>(cy)]];
      for (int64_t cx = r.cx0; cx <= r.cx1; ++cx) {
        const std::size_t cell = b.local(columns_, cx, cy);
        for (uint32_t e = b.start[cell]; e < b.start[cell + 1]; ++e) fn(std::size_t{b.items[e]});
      }
    }
  }

 private:
  static int64_t clamp(double v, int64_t hi) { return clamped_cell(v, hi); }
  // The cells within 1.5 pixels of c's bounding box.
  struct CellRange {
    int64_t cx0, cx1, cy0, cy1;
  };
  template <class Line>
  CellRange cells_of(const Line& c) const {
    const NodeSegment s = points_of(c);
    return {column(std::min(s.a.x, s.b.x) - kAlong), column(std::max(s.a.x, s.b.x) + kAlong),
            row(std::min(s.a.y, s.b.y) - kAlong), row(std::max(s.a.y, s.b.y) + kAlong)};
  }
  int64_t column(double x) const { return clamp((x + 1) / kCell, columns_ - 1); }
  int64_t row(double y) const { return clamp((y + 1) / kCell, rows_ - 1); }
  // The lists of cells of rows cy0 .. : those of cell c from items[start[c]]
  // to items[start[c + 1] - 1].
  struct Block {
    int64_t cy0 = 0;
    std::vector<uint32_t> start, items;
    std::size_t local(int64_t columns, int64_t cx, int64_t cy) const {
      return static_cast<std::size_t>(cy - cy0) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(cx);
    }
  };

  int64_t columns_, rows_;
  std::vector<uint32_t> blockOfRow_;
  std::vector<Block> blocks_;
};

// The segments near each point: every segment is listed in the small cells
// of rows y0 .. y1 - 1 that hold a point within 1.5 pixels of it (cells
// beyond the rows stand in for the edge cells), so a point looks only at the
// segments that pass by its own cell, however many the picture holds. Lists
// run newest first.
// An allocator under which a vector's resize leaves trivial elements as
// they come: for arrays that are then filled in full, by parts on workers.
template <class T>
struct Uninitialised : std::allocator<T> {
  Uninitialised() = default;
  template <class U>
  Uninitialised(const Uninitialised<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    static_assert(std::is_trivially_default_constructible_v<U>);
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class NearIndex {
 public:
  struct Entry {
    uint32_t index, colour, next;
  };

  NearIndex(const Picture& picture, int64_t y0, int64_t y1)
      : top_(y0),
        columns_(picture.width / kFine + 2),
        rows_(std::max<int64_t>(y1 - y0, 0) / kFine + 2),
        heads_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), kEnd) {}
  // An index to be filled by parts (below), whose lists each part starts.
  struct ByParts {};
  NearIndex(const Picture& picture, int64_t y0, int64_t y1, ByParts)
      : top_(y0),
        columns_(picture.width / kFine + 2),
        rows_(std::max<int64_t>(y1 - y0, 0) / kFine + 2),
        heads_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

  template <class Line>
  void add(const Line& c, std::size_t index) {
    const NodeSegment s = points_of(c);
    for_each_cell_near(s.a, s.b, 0, rows_, [&](std::size_t cell) {
      entries_.push_back({static_cast<uint32_t>(index), c.colour, heads_[cell]});
      heads_[cell] = static_cast<uint32_t>(entries_.size() - 1);
    });
  }

  // Filling an index made ByParts, each part the cell rows cy0 .. cy1 - 1
  // of its own (rows() of them in all): start_part empties its lists,
  // add_to_part lists a segment in its rows, into entries of the part's own
  // whose links count from the part's first; adopt_parts then takes the
  // parts, whose lists the index reads in place. The lists are those that
  // add() of the same segments in the same order makes.
  struct Part {
    std::vector<Entry> entries;
    int64_t cy0 = 0, cy1 = 0;
  };
  int64_t rows() const { return rows_; }
  // Whether a segment of pixel rows `span` may list in the part (every one
  // that does passes).
  bool may_reach(const Part& part, RowSpan span) const {
    const RowSpan own{static_cast<int32_t>(span.top - top_), static_cast<int32_t>(span.bottom - top_)};
    return may_reach_cell_rows(own, part.cy0, part.cy1, rows_, kFine);
  }
  void start_part(const Part& part) {
    std::fill(heads_.begin() + static_cast<std::ptrdiff_t>(cell(0, part.cy0)),
              heads_.begin() + static_cast<std::ptrdiff_t>(cell(0, part.cy1)), kEnd);
  }
  template <class Line>
  void add_to_part(const Line& c, std::size_t index, Part& part) {
    const NodeSegment s = points_of(c);
    for_each_cell_near(s.a, s.b, part.cy0, part.cy1, [&](std::size_t cell) {
      if (part.entries.size() >= kEnd) throw std::bad_alloc();
      part.entries.push_back({static_cast<uint32_t>(index), c.colour, heads_[cell]});
      heads_[cell] = static_cast<uint32_t>(part.entries.size() - 1);
    });
  }
  // The parts, which together cover every cell row.
  void adopt_parts(std::vector<Part>&& parts) {
    partOfRow_.resize(static_cast<std::size_t>(rows_));
    for (std::size_t k = 0; k < parts.size(); ++k) {
      for (int64_t cy = parts[k].cy0; cy < parts[k].cy1; ++cy) {
        partOfRow_[static_cast<std::size_t>(cy)] = static_cast<uint32_t>(k);
      }
    }
    parts_ = std::move(parts);
  }

  // Whether fn(i) holds for a segment i of `colour` listed in the cell of p
  // (every segment within 1.5 pixels of p is).
  template <class Fn>
  bool any(Point p, uint32_t colour, Fn&& fn) const {
    const int64_t cy = row(p.y);
    const Entry* const entries =
        parts_.empty() ? entries_.data() : parts_[partOfRow_[static_cast<std::size_t>(cy)]].entries.data();
    for (uint32_t e = heads_[cell(column(p.x), cy)]; e != kEnd; e = entries[e].next) {
      if (entries[e].colour == colour && fn(static_cast<std::size_t>(entries[e].index))) return true;
    }
    return false;
  }

 private:
  static constexpr int64_t kFine = 8;
  static constexpr uint32_t kEnd = UINT32_MAX;

  static int64_t clamp(double v, int64_t hi) { return clamped_cell(v, hi); }
  int64_t column(double x) const { return clamp((x + 1) / kFine, columns_ - 1); }
  int64_t row(double y) const { return clamp((y + 1 - static_cast<double>(top_)) / kFine, rows_ - 1); }
  std::size_t cell(int64_t cx, int64_t cy) const {
    return static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx);
  }

  // fn(cell) for every cell of the cell rows rowBegin .. rowEnd - 1 that a
  // point within 1.5 pixels of a-b maps to: row by row, the columns near the
  // part of a-b within 1.5 pixels of the row's points, with a margin for
  // rounding. The edge rows and columns take every point beyond them.
  template <class Fn>
  void for_each_cell_near(Point a, Point b, int64_t rowBegin, int64_t rowEnd, Fn&& fn) const {
    constexpr double kReach = kAlong + 1e-6, kFar = 1e18;
    const int64_t cy0 = std::max(row(std::min(a.y, b.y) - kReach), rowBegin);
    const int64_t cy1 = std::min(row(std::max(a.y, b.y) + kReach), rowEnd - 1);
    const double dy = b.y - a.y;
    for (int64_t cy = cy0; cy <= cy1; ++cy) {
      // The rows of the points in cell row cy.
      const double lo = cy == 0 ? -kFar : static_cast<double>(top_ + cy * kFine - 1);
      const double hi = cy == rows_ - 1 ? kFar : static_cast<double>(top_ + (cy + 1) * kFine - 1);
      double xa = std::min(a.x, b.x), xb = std::max(a.x, b.x);
      if (std::fabs(dy) > 1e-12) {
        double t0 = (lo - kReach - a.y) / dy, t1 = (hi + kReach - a.y) / dy;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0 - 1e-9, 0.0);
        t1 = std::min(t1 + 1e-9, 1.0);
        if (t0 > t1) continue;
        const double x0 = a.x + t0 * (b.x - a.x), x1 = a.x + t1 * (b.x - a.x);
        xa = std::min(x0, x1), xb = std::max(x0, x1);
      }
      const int64_t cx1 = column(xb + kReach);
      for (int64_t cx = column(xa - kReach); cx <= cx1; ++cx) fn(cell(cx, cy));
    }
  }

  int64_t top_, columns_, rows_;
  // Filled in full by the constructor, or by parts.
  std::vector<uint32_t, Uninitialised<uint32_t>> heads_;
  std::vector<Entry> entries_;
  // Filled by parts: the parts' entries, and the part of each cell row.
  std::vector<Part> parts_;
  std::vector<uint32_t> partOfRow_;
};

// Whether p lies within 1.5 pixels of a segment of `colour` in `index`, the
// segments being lines[i] (`fast` for SegmentReach's test, on pictures whose
// sides are at most its kFastSide). The one that answered last is tried
// first: neighbouring points of one line mostly find the same one.
bool near_kept(const NearIndex& index, Point p, uint32_t colour, const RankedLine* lines, std::size_t count,
               std::size_t& hint, bool fast) {
  const auto close = [&](std::size_t i) {
    const RankedLine& k = lines[i];
    return k.colour == colour && SegmentReach::contains(p, k.a, k.b, k.inverse, kAlong, fast && k.inverse != 0);
  };
  if (hint < count && close(hint)) return true;
  return index.any(p, colour, [&](std::size_t i) {
    if (!close(i)) return false;
    hint = i;
    return true;
  });
}

struct Node {
  int64_t x, y;
};
inline int64_t cross(Node u, Node v) { return u.x * v.y - u.y * v.x; }
inline int64_t dot(Node u, Node v) { return u.x * v.x + u.y * v.y; }
inline Node sub(Node a, Node b) { return {a.x - b.x, a.y - b.y}; }

// Whether b joins a (one colour, one line, overlapping or touching), and
// the ends of the joined segment.
bool join_ends(const Candidate& a, const Candidate& b, Node& start, Node& end) {
  if (a.colour != b.colour) return false;
  const Node as{a.x1, a.y1}, ae{a.x2, a.y2}, bs{b.x1, b.y1}, be{b.x2, b.y2};
  const Node da = sub(ae, as);
  if (cross(da, sub(bs, as)) != 0 || cross(da, sub(be, ae)) != 0) return false;
  const int64_t p0 = dot(da, sub(bs, as)), p1 = dot(da, sub(be, as)), la = dot(da, da);
  if (std::max(p0, p1) < 0 || std::min(p0, p1) > la) return false;
  start = as, end = ae;
  int64_t lo = 0, hi = la;
  if (p0 < lo) lo = p0, start = bs;
  if (p1 < lo) lo = p1, start = be;
  if (p0 > hi) hi = p0, end = bs;
  if (p1 > hi) hi = p1, end = be;
  return true;
}

// Joins b into a when they have one colour and lie on one line, overlapping
// or touching.
bool try_join(Candidate& a, const Candidate& b) {
  Node start{}, end{};
  if (!join_ends(a, b, start, end)) return false;
  a.x1 = static_cast<int32_t>(start.x);
  a.y1 = static_cast<int32_t>(start.y);
  a.x2 = static_cast<int32_t>(end.x);
  a.y2 = static_cast<int32_t>(end.y);
  a.votes += b.votes;
  a.length = step_length(a.x2 - a.x1, a.y2 - a.y1);
  return true;
}

// Would a and b join? (Without changing a.)
bool joinable(const Candidate& a, const Candidate& b) {
  Node start{}, end{};
  return join_ends(a, b, start, end);
}

class Trimmer {
 public:
  // Trims only shorten segments, so a grid of the segments as they were
  // before trimming still finds every segment near a point.
  // byParts: the grids are left to fill_by_parts; they are the same.
  Trimmer(const Picture& picture, const InkBits& ink, std::vector<Candidate>& segments, bool byParts)
      : picture_(picture), ink_(ink), segments_(segments), grid_(picture),
        near_(byParts ? NearIndex(picture, 0, picture.height, NearIndex::ByParts{})
                      : NearIndex(picture, 0, picture.height)) {
    if (byParts) return;
    std::vector<RowSpan> spans(segments.size());
    std::transform(segments.begin(), segments.end(), spans.begin(), row_span);
    for (std::size_t i = 0; i < segments.size(); ++i) near_.add(segments[i], i);
    grid_.start_blocks(1);
    grid_.fill_rows(segments, spans, 0, 0, grid_.rows());
  }

  // Workers (of `pool` when given) fill the grids by parts of their rows,
  // then run after(0 .. afterItems - 1) on the filled grids, all items taken
  // in turn in one fan-out: an `after` item waits for the parts, which were
  // all taken before it by workers that are running them. `after` must not
  // throw.
  template <class After>
  void fill_by_parts(WorkerPool* pool, int64_t afterItems, const After& after) {
    const std::vector<Candidate>& segments = segments_;
    std::vector<RowSpan> spans(segments.size());
    std::transform(segments.begin(), segments.end(), spans.begin(), row_span);
    // Part k takes block k of both grids' cell rows.
    // Two parts a worker, so that the workers that come first take the
    // parts of those that come late.
    const auto parts = static_cast<std::size_t>(
        std::min<int64_t>(near_.rows(), 2 * static_cast<int64_t>(ParallelWorkerCount(near_.rows()))));
    std::vector<NearIndex::Part> part(parts);
    grid_.start_blocks(parts);
    std::atomic<bool> outOfMemory{false};
    const auto block = [&](int64_t rows, std::size_t k) {
      const int64_t size = (rows + static_cast<int64_t>(parts) - 1) / static_cast<int64_t>(parts);
      const int64_t begin = std::min(rows, static_cast<int64_t>(k) * size);
      return std::pair{begin, std::min(rows, begin + size)};
    };
    const auto fill_part = [&](std::size_t k) {
      try {
        NearIndex::Part mine;
        std::tie(mine.cy0, mine.cy1) = block(near_.rows(), k);
        near_.start_part(mine);
        for (std::size_t i = 0; i < segments.size(); ++i) {
          if (near_.may_reach(mine, spans[i])) near_.add_to_part(segments[i], i, mine);
        }
        const auto [gy0, gy1] = block(grid_.rows(), k);
        grid_.fill_rows(segments, spans, k, gy0, gy1);
        part[k] = std::move(mine);
      } catch (const std::bad_alloc&) {
        outOfMemory.store(true);
      }
    };
    // Stage 0 the parts, stage 1 the after items, once the index is whole.
    fan_out_stages(
        pool, {static_cast<int64_t>(parts), afterItems},
        [&](std::size_t stage, int64_t item) {
          if (stage == 0) {
            fill_part(static_cast<std::size_t>(item));
          } else if (!outOfMemory.load(std::memory_order_relaxed)) {
            after(item);
          }
        },
        [&](std::size_t stage) {
          if (stage != 1 || outOfMemory.load()) return;
          try {
            near_.adopt_parts(std::move(part));
          } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
          }
        });
    if (outOfMemory.load()) throw std::bad_alloc();
  }

  // Trims seg, segment s or a copy of it, against the other segments as
  // they are; returns whether it was shortened.
  bool trim(std::size_t s, Candidate& seg) const {
    bool shortened = false;
    for (;;) {
      const int64_t dx = seg.x2 - seg.x1, dy = seg.y2 - seg.y1;
      const int64_t g = std::gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
      if (g < 2) break;
      const Node u{dx / g, dy / g};
      const Node start{seg.x1, seg.y1}, end{seg.x2, seg.y2};
      const Node endInner{end.x - u.x, end.y - u.y};
      const Node startInner{start.x + u.x, start.y + u.y};
      if (removable(s, endInner, end, start, endInner)) {
        seg.x2 = static_cast<int32_t>(endInner.x);
        seg.y2 = static_cast<int32_t>(endInner.y);
      } else if (removable(s, start, startInner, startInner, end)) {
        seg.x1 = static_cast<int32_t>(startInner.x);
        seg.y1 = static_cast<int32_t>(startInner.y);
      } else {
        break;
      }
      shortened = true;
    }
    if (shortened) seg.length = step_length(seg.x2 - seg.x1, seg.y2 - seg.y1);
    return shortened;
  }

  // The segments whose trimming can read a segment that was `registered`
  // when the trimmer was made.
  template <class Fn>
  void for_each_reader(const Candidate& registered, Fn&& fn) const {
    grid_.for_each_in_cells_of(registered, fn);
  }

 private:
  bool near_other(std::size_t s, Point p, double radius) const {
    return near_.any(p, segments_[s].colour, [&](std::size_t j) {
      if (j == s) return false;
      const NodeSegment o = points_of(segments_[j]);
      return within(p, o.a, o.b, radius);
    });
  }

  // Whether the piece qs-qe of segment s may go, leaving rs-re.
  bool removable(std::size_t s, Node qs, Node qe, Node rs, Node re) const {
    const Point a = node_point(qs.x, qs.y), b = node_point(qe.x, qe.y);
    const Point ra = node_point(rs.x, rs.y), rb = node_point(re.x, re.y);
    const int samples = std::max(static_cast<int>(std::ceil(step_length(qe.x - qs.x, qe.y - qs.y))), 2);
    for (int k = 0; k <= samples; ++k) {
      if (!near_other(s, lerp(a, b, static_cast<double>(k) / samples), kAlong)) return false;
    }
    bool covered = true;
    for_each_tight(picture_, ink_, a, b, segments_[s].colour, [&](int64_t x, int64_t y) {
      if (!covered) return;
      const Point p{static_cast<double>(x), static_cast<double>(y)};
      if (!within(p, ra, rb, kTight) && !near_other(s, p, kTight)) covered = false;
    });
    return covered;
  }

  const Picture& picture_;
  const InkBits& ink_;
  std::vector<Candidate>& segments_;
  KeptGrid grid_;  // for the readers of a segment
  NearIndex near_;
};

// The state of the keep pass over a band of picture rows: one bit per pixel
// explained by a kept candidate, and the kept candidates by grid cell. Only
// candidates whose tight pixels lie in the rows are decided or kept here.
class KeepState {
 public:
  KeepState(const Picture& picture, const RankedCandidates& ranked, int64_t rowBegin, int64_t rowEnd)
      : ranked_(ranked),
        coverable_(picture.width <= kCoverSide && picture.height <= kCoverSide),
        base_(static_cast<std::size_t>(rowBegin) * static_cast<std::size_t>(picture.width)),
        explained_((static_cast<std::size_t>(rowEnd - rowBegin) * static_cast<std::size_t>(picture.width) + 63) / 64,
                   0),
        near_(picture, rowBegin, rowEnd) {}

  // Whether the candidate of rank r is kept after the ones kept so far, with
  // its tight pixels not yet explained: all of them counted when `exact`,
  // else only until the count reaches half the tight pixels or can no
  // longer reach it, which decides the first test as the full count does
  // (the count only grows, by at most the pixels left).
  bool decide(std::size_t r, int32_t& unexplained, bool exact) const {
    const RankedLine& c = ranked_.lines[r];
    const uint32_t* q = ranked_.pixels[r];
    const uint32_t* const end = q + c.tightPixels;
    // Kept on its pixels alone when 2 * unexplained >= tightPixels. The
    // first check comes where the count can first decide: after half the
    // pixels all not explained, or all explained but fewer than half.
    const int32_t half = (c.tightPixels + 1) / 2;
    int32_t count = 0;
    std::ptrdiff_t run = std::min(half, c.tightPixels - half + 1);
    while (q != end) {
      const uint32_t* const stop = exact || end - q <= run ? end : q + run;
      for (; q != stop; ++q) {
        const std::size_t p = *q - base_;
        count += ((explained_[p >> 6] >> (p & 63)) & 1) == 0;
      }
      if (count >= half || count + (end - q) < half) break;
      run = 16;
    }
    unexplained = count;
    if (c.tightPixels == 0) return false;
    if (count >= half) return true;
    const NodeSegment s = points_of(c);
    if (coverable_ && one_kept_covers(s, c.colour)) return false;
    const int m = std::max(static_cast<int>(std::ceil(c.length)), 2);
    std::size_t hint = SIZE_MAX;
    for (int k = 0; k <= m; ++k) {
      if (!near_kept(near_, lerp(s.a, s.b, static_cast<double>(k) / m), c.colour, ranked_.lines.get(),
                     ranked_.order.size(), hint, coverable_)) {
        return true;
      }
    }
    return false;
  }

  void keep(std::size_t r) {
    const RankedLine& c = ranked_.lines[r];
    near_.add(c, r);
    for (const uint32_t* q = ranked_.pixels[r]; q != ranked_.pixels[r] + c.tightPixels; ++q) {
      const std::size_t p = *q - base_;
      explained_[p >> 6] |= uint64_t{1} << (p & 63);
    }
  }

 private:
  // Pictures whose sides are at most this: their coordinates are rounded by
  // far less than one_kept_covers' margin.
  static constexpr int32_t kCoverSide = int32_t{1} << 22;
  static_assert(kCoverSide <= SegmentReach::kFastSide);

  // Whether one kept segment of `colour` lies clearly (by 1e-6 on the
  // squares) within 1.5 pixels of both ends of s. The squared distance to a
  // segment is convex along a line, so every point of s then lies within
  // 1.5 of it, and so does each point the keep test takes along s, whose
  // rounding moves squared distances by under 1e-6: the test would find
  // that segment for every point.
  bool one_kept_covers(const NodeSegment& s, uint32_t colour) const {
    constexpr double kCover = kAlong * kAlong - 1e-6;
    return near_.any(s.a, colour, [&](std::size_t i) {
      const NodeSegment k = points_of(ranked_.lines[i]);
      return point_segment_distance2(s.a, k.a, k.b) <= kCover && point_segment_distance2(s.b, k.a, k.b) <= kCover;
    });
  }

  const RankedCandidates& ranked_;
  bool coverable_;
  std::size_t base_;  // index of the first pixel of the rows
  std::vector<uint64_t> explained_;
  NearIndex near_;  // by rank
};

// A candidate's decision depends only on kept candidates of its colour within
// 1.5 pixels of it (that share a tight pixel with it, or lie near a point
// along it). A band owns the candidates whose top lies in its rows and
// decides them with every candidate reaching within kReachMargin rows of
// them, taking the decisions of the ones other bands own as assumed.
// Assumptions beyond the 1.5 pixels only help the first ones to be right.
constexpr int64_t kReachMargin = 8;

struct KeepBand {
  int64_t ownedBegin = 0, ownedEnd = 0;  // rows of the owned candidates' tops
  std::vector<uint32_t> members;     // ranks of the candidates decided or assumed here, ascending
  std::vector<uint8_t> owned;        // for each member: whether the band owns it
  std::vector<uint8_t> kept;         // for each member: as decided here (owned) or assumed (others)
  std::vector<int32_t> unexplained;  // for each owned member
  std::vector<std::size_t> counted;  // the first exactDrops owned members dropped (full counts)
  int64_t rowBegin = 0, rowEnd = 0;  // rows of the members' tight pixels
  std::size_t replay = 0;            // members before the first changed assumption
  uint32_t firstOwner = 0, lastOwner = 0;  // the bands owning its members lie in between
};

// Lists the band's members (by rank) and the rows their tight pixels lie in.
// (Filled here and moved to the band at the end: the bands share cache
// lines.) Every band reads all the spans, which come in rank order from all
// over the picture, in one pass without a branch on a span (a vector loop):
// it finds the lowest row of its own candidates and marks the spans reaching
// the rows from kReachMargin above its own to kGuessRows below them, which
// hold the members unless an own candidate reaches further down.
//
// Below the band, a candidate whose top lies kDeep rows or more under the
// band's last row can reach only the own candidates that reach down to it:
// those are few (the band's rows hold most of its own candidates' rows), so
// of those candidates the members are the ones whose columns, widened by
// kSide pixels, meet the columns of an own candidate whose bottom, lowered
// by kSide rows, reaches their top (in cells of kCell columns): every
// candidate within 1.5 pixels of an own one and the lines those lie along.
// bandOfRow: the band owning the candidates whose top lies in each row.
void gather_members(KeepBand& band, uint32_t self, const RankedCandidates& ranked,
                    const std::vector<uint32_t>& bandOfRow, int64_t width, int64_t height) {
  constexpr int64_t kGuessRows = 128;  // traced lines are at most 96 rows tall
  constexpr int32_t kDeep = 4, kSide = 8;
  constexpr int64_t kCell = 16;
  const RowSpan* const span = ranked.spans.data();
  const std::size_t n = ranked.spans.size();
  // Rows are under 2^31.
  const auto ownedBegin = static_cast<int32_t>(band.ownedBegin);
  const auto ownedRows = static_cast<uint32_t>(band.ownedEnd - band.ownedBegin);
  const auto lo = static_cast<int32_t>(band.ownedBegin - kReachMargin);
  const auto guess = static_cast<int32_t>(std::min<int64_t>(band.ownedEnd + kGuessRows, INT32_MAX));
  // By words of 64 ranks, a bit each for the spans reaching rows lo .. below:
  // a byte each first, 8 bytes then gathered into 8 bits by one product.
  std::vector<uint64_t> words((n + 63) / 64);
  // Returns the lowest row of the band's own candidates.
  const auto mark = [&](int32_t below) {
    int32_t lowest = -1;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const std::size_t r0 = 64 * w, r1 = std::min(n, r0 + 64);
      alignas(8) uint8_t reach[64] = {};
      for (std::size_t r = r0; r < r1; ++r) {
        const bool own = static_cast<uint32_t>(span[r].top - ownedBegin) < ownedRows;
        lowest = std::max(lowest, own ? span[r].bottom : -1);
        reach[r - r0] = static_cast<uint8_t>((span[r].bottom >= lo) & (span[r].top <= below));
      }
      uint64_t bits = 0;
      for (std::size_t j = 0; j < 8; ++j) {
        uint64_t bytes;
        std::memcpy(&bytes, reach + 8 * j, 8);
        bits |= (bytes * 0x0102040810204080) >> 56 << (8 * j);
      }
      words[w] = bits;
    }
    return lowest;
  };
  const int32_t lowest = mark(guess);
  band.firstOwner = band.lastOwner = self;
  if (lowest < 0) return;  // owns nothing
  const auto hi = static_cast<int32_t>(std::min<int64_t>(int64_t{lowest} + kReachMargin, INT32_MAX));
  if (hi > guess) mark(hi);  // an own candidate reaches further
  std::size_t count = 0;
  for (const uint64_t bits : words) count += static_cast<std::size_t>(std::popcount(bits));
  std::vector<uint32_t> members(count);
  std::vector<uint8_t> owned(count);
  count = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
      const std::size_t r = 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
      if (span[r].top > hi) continue;
      members[count] = static_cast<uint32_t>(r);
      owned[count++] = bandOfRow[static_cast<std::size_t>(span[r].top)] == self;
    }
  }
  // Below the band: the lowest row, plus kSide, that own candidates reach in
  // each cell of columns.
  const int64_t cells = width / kCell + 1;
  const auto cells_of = [&](uint32_t r, double side) {
    const RankedLine& c = ranked.lines[r];
    return std::pair{clamped_cell((std::min(c.a.x, c.b.x) - side) / kCell, cells - 1),
                     clamped_cell((std::max(c.a.x, c.b.x) + side) / kCell, cells - 1)};
  };
  const int64_t deep = band.ownedEnd + kDeep;
  std::vector<int64_t> depth(static_cast<std::size_t>(cells), -1);
  for (std::size_t m = 0; m < count; ++m) {
    const RowSpan s = span[members[m]];
    if (!owned[m] || int64_t{s.bottom} + kSide < deep) continue;
    const auto [c0, c1] = cells_of(members[m], kSide + 1);
    for (int64_t c = c0; c <= c1; ++c) depth[c] = std::max<int64_t>(depth[c], int64_t{s.bottom} + kSide);
  }
  std::size_t kept = 0;
  int32_t first = static_cast<int32_t>(height), last = 0;
  for (std::size_t m = 0; m < count; ++m) {
    const RowSpan s = span[members[m]];
    if (s.top >= deep) {
      const auto [c0, c1] = cells_of(members[m], 1);
      bool near = false;
      for (int64_t c = c0; c <= c1 && !near; ++c) near = depth[c] >= s.top;
      if (!near) continue;
    }
    const uint32_t owner = bandOfRow[static_cast<std::size_t>(s.top)];
    band.firstOwner = std::min(band.firstOwner, owner);
    band.lastOwner = std::max(band.lastOwner, owner);
    first = std::min(first, s.top);
    last = std::max(last, s.bottom);
    members[kept] = members[m];
    owned[kept++] = owned[m];
  }
  members.resize(kept);
  owned.resize(kept);
  band.kept.assign(kept, 0);
  band.unexplained.assign(kept, 0);
  band.members = std::move(members);
  band.owned = std::move(owned);
  // Tight pixels lie within 0.75 of the segment.
  band.rowBegin = std::max<int64_t>(0, first - 1);
  band.rowEnd = std::min<int64_t>(height, int64_t{last} + 2);
}

// Decides the band's members in rank order: its own, and on the first run
// the ones other bands own as its assumptions. Later runs take the
// assumptions as given, and the members before the first changed assumption
// as the last run had them. Its first exactDrops dropped candidates of its
// own get the full count of their pixels not yet explained: they include
// every one of the first exactDrops dropped by rank overall that the band
// owns, as at most exactDrops - 1 of the band's own drops precede such a one.
void run_band(KeepBand& band, bool first, const Picture& picture, const RankedCandidates& ranked,
              std::size_t exactDrops) {
  if (band.members.empty()) return;
  KeepState state(picture, ranked, band.rowBegin, band.rowEnd);
  std::size_t drops = 0;
  band.counted.clear();
  // The members' pixel lists lie all over the ranking's lists, and their
  // lines far apart: both asked for kAhead members before they are read,
  // and where the list lies kAhead members before that.
  constexpr std::size_t kAhead = 8;
  const std::size_t count = band.members.size();
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t r = band.members[i];
    if (i + 2 * kAhead < count) __builtin_prefetch(&ranked.pixels[band.members[i + 2 * kAhead]]);
    if (i + kAhead < count) {
      __builtin_prefetch(ranked.pixels[band.members[i + kAhead]]);
      __builtin_prefetch(&ranked.lines[band.members[i + kAhead]]);
    }
    const bool own = band.owned[i] != 0;
    if (i >= band.replay && (first || own)) {
      band.kept[i] = state.decide(r, band.unexplained[i], own && drops < exactDrops);
    }
    if (band.kept[i]) {
      state.keep(r);
    } else if (own) {
      if (drops++ < exactDrops) band.counted.push_back(i);
    }
  }
}

// Rows split so that each band owns about as many of the n candidates, by
// the count of their tops in each row.
std::vector<int64_t> band_splits(const std::vector<uint32_t>& topRows, std::size_t n, int64_t height,
                                 std::size_t bands) {
  std::vector<int64_t> splits{0};
  uint64_t seen = 0;
  for (int64_t y = 0; y < height && splits.size() < bands; ++y) {
    seen += topRows[static_cast<std::size_t>(y)];
    if (seen * bands >= splits.size() * n) splits.push_back(y + 1);
  }
  while (splits.size() <= bands) splits.push_back(height);
  return splits;
}

// A candidate's place in the ranking: tight lines first, then more tight
// pixels, then shorter; equal ones in traced order. Packed into two words
// compared as one 128-bit number: whether loose (1 bit), 2^31 - 1 - the
// tight pixel count (31 bits), the length's bits (lengths are never negative
// nor NaN, and the bits of such doubles order as their values), the id.
struct Rank {
  uint64_t high, low;

  Rank() = default;
  Rank(bool loose, int32_t tight, double length, uint32_t id) {
    const auto bits = std::bit_cast<uint64_t>(length);
    high = (uint64_t{loose} << 63) | (uint64_t{static_cast<uint32_t>(INT32_MAX - tight)} << 32) | (bits >> 32);
    low = (bits << 32) | id;
  }
  uint32_t id() const { return static_cast<uint32_t>(low); }
  uint64_t length_bits() const { return (high << 32) | (low >> 32); }
};

// Traced lengths are those of node steps of up to kReach nodes a side: few
// values (273), so the ranking orders them by their place among those
// instead of comparing them. place[s] is the place of step_length of steps
// whose squares add up to s (kNoPlace where no step has that sum).
struct StepLengthPlaces {
  static constexpr uint32_t kMaxSum = 2 * kReach * kReach;
  static constexpr uint16_t kNoPlace = UINT16_MAX;
  double length[kMaxSum + 1];
  uint16_t place[kMaxSum + 1];
  uint32_t places;

  // The place of a length given by its bits, kNoPlace for any other value
  // (NaN, infinite, negative, -0 or no step's length).
  uint32_t place_of(uint64_t bits) const {
    const auto value = std::bit_cast<double>(bits);
    if (!(value >= 0 && value <= length[kMaxSum])) return kNoPlace;
    const auto sum = static_cast<uint32_t>(value * value * (1.0 / 16) + 0.5);
    return std::bit_cast<uint64_t>(length[sum]) == bits ? place[sum] : kNoPlace;
  }
};

const StepLengthPlaces& step_length_places() {
  static const StepLengthPlaces table = [] {
    StepLengthPlaces t{};
    std::fill(std::begin(t.length), std::end(t.length), std::numeric_limits<double>::quiet_NaN());
    for (int64_t dx = 0; dx <= kReach; ++dx) {
      for (int64_t dy = 0; dy <= kReach; ++dy) t.length[dx * dx + dy * dy] = step_length(dx, dy);
    }
    for (uint32_t sum = 0; sum <= StepLengthPlaces::kMaxSum; ++sum) {
      t.place[sum] =
          std::isnan(t.length[sum]) ? StepLengthPlaces::kNoPlace : static_cast<uint16_t>(t.places++);
    }
    return t;
  }();
  return table;
}

// (A function object, which the sorts inline; one comparison of the two
// words as a 128-bit number, without a branch between them.)
constexpr auto ranks_before = [](const Rank& a, const Rank& b) {
  return ((static_cast<unsigned __int128>(a.high) << 64) | a.low) <
         ((static_cast<unsigned __int128>(b.high) << 64) | b.low);
};

// Segments that can join lie on one line: one colour, one direction (reduced
// to its smallest step, pointing right or down) and one offset across it. A
// segment of no length joins any of its colour, so with one among them the
// segments are grouped by colour alone.
struct LineKey {
  uint32_t colour;
  int64_t ux, uy, offset;
  auto operator<=>(const LineKey&) const = default;
};

std::vector<LineKey> line_keys(const std::vector<Candidate>& segments) {
  std::vector<LineKey> keys(segments.size());
  bool byLine = true;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Candidate& c = segments[i];
    int64_t dx = int64_t{c.x2} - c.x1, dy = int64_t{c.y2} - c.y1;
    const int64_t g = std::gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (g == 0) {
      byLine = false;
      break;
    }
    dx /= g, dy /= g;
    if (dx < 0 || (dx == 0 && dy < 0)) dx = -dx, dy = -dy;
    keys[i] = {c.colour, dx, dy, dx * c.y1 - dy * c.x1};
  }
  if (!byLine) {
    for (std::size_t i = 0; i < segments.size(); ++i) keys[i] = {segments[i].colour, 0, 0, 0};
  }
  return keys;
}

}  // namespace

uint64_t join_segments_restarting(std::vector<Candidate>& segments) {
  uint64_t joins = 0;
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < segments.size() && !again; ++i) {
      for (std::size_t j = i + 1; j < segments.size(); ++j) {
        if (try_join(segments[i], segments[j])) {
          segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(j));
          ++joins;
          again = true;
          break;
        }
      }
    }
  }
  return joins;
}

// After a join into segment m at the first joinable pair, every pair before
// it that does not involve m still does not join; so the next first pair is
// (a, m) for the smallest a < m that joins m, or else lies in row m or later.
// Only segments of one line join, and a join keeps the line, so the lines
// never meet: each line's joins are those of its segments alone, in the same
// order, and each line is worked through on its own. Segments stay in place,
// marked gone, until the end.
uint64_t join_segments(std::vector<Candidate>& segments) {
  const std::size_t n = segments.size();
  if (n > UINT32_MAX - 1) throw std::bad_alloc();
  // The segments of each line, ascending: members[lineStart[l]] ..
  // members[lineStart[l + 1] - 1]. Lines are numbered as they first come, by
  // a table of their keys (open addressing, at most half full); the members
  // are then placed line by line, in index order.
  std::vector<std::size_t> members(n), lineStart;
  {
    const std::vector<LineKey> keys = line_keys(segments);
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> table(size, kFree), lineOf(n);
    std::vector<std::size_t> firstOf;  // each line's first segment
    const auto hash = [](const LineKey& k) {
      uint64_t h = k.colour;
      for (const int64_t v : {k.ux, k.uy, k.offset}) h = (h ^ static_cast<uint64_t>(v)) * 0x9E3779B97F4A7C15u;
      return static_cast<std::size_t>(h ^ (h >> 29));
    };
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t slot = hash(keys[i]) & (size - 1);
      while (table[slot] != kFree && keys[firstOf[table[slot]]] != keys[i]) slot = (slot + 1) & (size - 1);
      if (table[slot] == kFree) {
        table[slot] = static_cast<uint32_t>(firstOf.size());
        firstOf.push_back(i);
      }
      lineOf[i] = table[slot];
    }
    lineStart.assign(firstOf.size() + 1, 0);
    for (std::size_t i = 0; i < n; ++i) ++lineStart[lineOf[i] + 1];
    for (std::size_t l = 0; l < firstOf.size(); ++l) lineStart[l + 1] += lineStart[l];
    std::vector<std::size_t> next(lineStart.begin(), lineStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) members[next[lineOf[i]]++] = i;
  }
  std::vector<uint8_t> gone(n, 0);
  uint64_t joins = 0;
  for (std::size_t l = 0; l + 1 < lineStart.size(); ++l) {
    // Rows and pairs by their place in the line.
    const std::size_t* list = members.data() + lineStart[l];
    const std::size_t size = lineStart[l + 1] - lineStart[l];
    const auto joins_later = [&](std::size_t a, std::size_t b) {
      return !gone[list[b]] && joinable(segments[list[a]], segments[list[b]]);
    };
    for (std::size_t row = 0;;) {
      std::size_t m = size, r = 0;
      for (std::size_t a = row; a < size && m == size; ++a) {
        if (gone[list[a]]) continue;
        for (std::size_t b = a + 1; b < size; ++b) {
          if (joins_later(a, b)) {
            m = a, r = b;
            break;
          }
        }
      }
      if (m == size) break;
      for (;;) {
        try_join(segments[list[m]], segments[list[r]]);
        gone[list[r]] = 1;
        ++joins;
        std::size_t a = 0;
        while (a < m && (gone[list[a]] || !joinable(segments[list[a]], segments[list[m]]))) ++a;
        if (a == m) break;
        r = m;
        m = a;
      }
      row = m;
    }
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!gone[i]) segments[out++] = segments[i];
  }
  segments.resize(out);
  return joins;
}

uint64_t trim_segments_in_order(const Picture& picture, const InkBits& ink, std::vector<Candidate>& segments) {
  const Trimmer trimmer(picture, ink, segments, false);
  uint64_t trimmed = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) trimmed += trimmer.trim(i, segments[i]);
  return trimmed;
}

// Workers first trim a copy of each segment against the untrimmed list; that
// is the result unless a segment it can read was trimmed before it, and then
// it is trimmed again in order.
uint64_t trim_segments(const Picture& picture, const InkBits& ink, std::vector<Candidate>& segments,
                       WorkerPool* pool, std::vector<TrimNote>* notes) {
  timeline_mark("trim setup");
  Trimmer trimmer(picture, ink, segments, true);
  const std::size_t n = segments.size();
  // Written by the workers for every segment before it is read.
  const std::unique_ptr<Candidate[]> trimmed(new Candidate[n]);
  std::vector<uint8_t> shortened(n, 0), stale(n, 0);
  timeline_mark("trim");
  // The grids, then runs of kRun segments, on the workers.
  constexpr std::size_t kRun = 64;
  const std::size_t runs = (n + kRun - 1) / kRun;
  const auto run = [&](int64_t r) {
    const auto begin = static_cast<std::size_t>(r) * kRun;
    for (std::size_t i = begin; i < std::min(n, begin + kRun); ++i) {
      trimmed[i] = segments[i];
      shortened[i] = trimmer.trim(i, trimmed[i]);
    }
  };
  with_counting_items(run, [&](const auto& item) { trimmer.fill_by_parts(pool, static_cast<int64_t>(runs), item); });
  timeline_mark("trim in order");
  uint64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (stale[i]) {
      trimmed[i] = segments[i];
      shortened[i] = trimmer.trim(i, trimmed[i]);
    }
    if (!shortened[i]) continue;
    trimmer.for_each_reader(segments[i], [&](std::size_t j) { stale[j] = 1; });
    if (notes != nullptr && notes->size() < static_cast<std::size_t>(kMaxSelectionNotes)) {
      const Candidate &before = segments[i], &after = trimmed[i];
      notes->push_back({before.x1, before.y1, before.x2, before.y2, after.x1, after.y1, after.x2, after.y2});
    }
    segments[i] = trimmed[i];
    ++count;
  }
  return count;
}

namespace {

// The entry listed for tight pixel (x, y).
inline uint32_t pixel_entry(const Picture& picture, int64_t x, int64_t y) {
  return static_cast<uint32_t>(y * picture.width + x);
}

// A sink for put_tight() writing a band's list into `pixels`, whose items
// from `used` on are room of no value: room() makes enough of it for a
// candidate at once, so that a put tests no capacity.
struct TightList {
  std::vector<uint32_t>& pixels;
  const Picture& picture;
  std::size_t used = 0;
  uint32_t* at = pixels.data();

  void room(std::size_t most) {
    if (pixels.size() - used >= most) return;
    pixels.resize(std::max(std::max(2 * pixels.size(), pixels.capacity()), used + most));
    at = pixels.data();
  }
  void put(int64_t x, int64_t y) { at[used++] = pixel_entry(picture, x, y); }
};

}  // namespace

// By index in the joined list: each candidate's rank key, row span and
// first tight pixel.
struct TightKeys {
  std::unique_ptr<Rank[]> order;
  std::unique_ptr<RowSpan[]> spans;
  std::vector<const uint32_t*> pixelsOf;
  std::size_t size = 0;
};

TightPixels::TightPixels(const Picture& picture, const InkBits& ink, RankedCandidates& ranked)
    : picture(picture), ink(ink), ranked(ranked), keys(std::make_unique<TightKeys>()) {}

TightPixels::~TightPixels() = default;

void TightPixels::bands(std::size_t count) { ranked.lists.resize(count); }

void TightPixels::traced(std::size_t band, Candidate* list, std::size_t count) {
  // Filled here and moved to its place at the end: the bands' list headers
  // share cache lines. The room of an earlier call's list is reused.
  std::vector<uint32_t> pixels = std::move(ranked.lists[band]);
  TightList tight{pixels, picture};
  const auto fill = [&](int64_t) {
    for (std::size_t i = 0; i < count; ++i) {
      Candidate& c = list[i];
      const NodeSegment s = points_of(c);
      const std::size_t start = tight.used;
      put_tight(picture, ink, s.a, s.b, c.colour, tight);
      c.tightPixels = static_cast<int32_t>(tight.used - start);
    }
  };
  with_counting_items(fill, [](const auto& item) { item(0); });
  // The room after the band's entries stays for the next call (the list is
  // read by the candidates' counts), unless it is far beyond what the band
  // needed (kept from a larger picture).
  if (pixels.capacity() / 4 > tight.used + 4096) {
    pixels.resize(tight.used);
    pixels.shrink_to_fit();
  }
  ranked.lists[band] = std::move(pixels);
}

void TightPixels::joining(std::size_t total) {
  if (total > UINT32_MAX) throw std::bad_alloc();
  // Written for every candidate before they are read.
  keys->order.reset(new Rank[total]);
  keys->spans.reset(new RowSpan[total]);
  keys->pixelsOf.resize(total);
  keys->size = total;
}

void TightPixels::joined(std::size_t band, Candidate* list, std::size_t count, std::size_t first) noexcept {
  const uint32_t* at = ranked.lists[band].data();
  for (std::size_t j = 0; j < count; ++j) {
    Candidate& c = list[j];
    const std::size_t i = first + j;
    c.id = static_cast<uint32_t>(i);
    keys->order[i] = Rank(!(c.maxDeviation <= kTight), c.tightPixels, c.length, c.id);
    keys->spans[i] = row_span(c);
    keys->pixelsOf[i] = at;
    at += c.tightPixels;
  }
}

void TightPixels::work_out(std::vector<Candidate>& candidates, WorkerPool* pool) {
  // Runs of kRun candidates that the workers take in turn (so that a worker
  // slowed by other work on its processor holds up no more than its run).
  constexpr std::size_t kRun = 256;
  const std::size_t n = candidates.size(), runs = (n + kRun - 1) / kRun;
  const auto run_of = [&](int64_t r) {
    const std::size_t first = static_cast<std::size_t>(r) * kRun;
    return std::pair{first, std::min(kRun, n - first)};
  };
  timeline_mark("tight pixels");
  bands(runs);
  std::atomic<bool> outOfMemory{false};
  fan_out_in_turn(pool, static_cast<int64_t>(runs), [&](int64_t r) {
    const auto [first, count] = run_of(r);
    try {
      traced(static_cast<std::size_t>(r), candidates.data() + first, count);
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
  });
  if (outOfMemory.load()) throw std::bad_alloc();
  joining(n);
  fan_out_in_turn(pool, static_cast<int64_t>(runs), [&](int64_t r) {
    const auto [first, count] = run_of(r);
    joined(static_cast<std::size_t>(r), candidates.data() + first, count, first);
  });
}

RankedCandidates rank_candidates(const Picture& picture, const InkBits& ink, std::vector<Candidate>& candidates,
                                 WorkerPool* pool, RankedCandidates reuse, TightPixels* tight) {
  // Each candidate's tight pixels (worked out by `tight` already, else here),
  // then the ranking by buckets (below).
  timeline_mark("rank setup");
  const auto n = static_cast<int64_t>(candidates.size());
  if (candidates.size() > UINT32_MAX) throw std::bad_alloc();
  const auto workers = static_cast<std::size_t>(ParallelWorkerCount(n));
  RankedCandidates ranked = std::move(tight != nullptr ? tight->ranked : reuse);
  // Room far beyond what this call needs goes (kept from a larger picture);
  // the lists of the tight pixels are this call's.
  if (ranked.capacity / 4 > candidates.size()) {
    std::vector<std::vector<uint32_t>> lists = std::move(ranked.lists);
    ranked = RankedCandidates{};
    ranked.lists = std::move(lists);
  }
  std::optional<TightPixels> own;
  if (tight == nullptr) {
    tight = &own.emplace(picture, ink, ranked);
    tight->work_out(candidates, pool);
  }
  const TightKeys& keys = *tight->keys;
  if (keys.size != candidates.size()) throw std::logic_error("tight pixels of another candidate list");
  ranked.order.resize(candidates.size());
  ranked.spans.resize(candidates.size());
  const std::unique_ptr<Rank[]>& order = keys.order;
  const std::unique_ptr<RowSpan[]>& spans = keys.spans;
  const std::vector<const uint32_t*>& pixelsOf = keys.pixelsOf;
  timeline_mark("rank sort");
  // The ranking by buckets of (loose, tight pixel count), in rank order:
  // block k of ceil(n / workers) candidates counted and then placed by
  // bucket by whichever worker takes it, in traced order within a bucket.
  // Each candidate is placed as (its length's step place, id) in one word,
  // so that a bucket's rank order is that of the words: counted into order
  // by place when large (the placing kept traced order), sorted else. Counts
  // from kTightCap up share their kind's first bucket, and a call with a
  // length no step has sorts all buckets: those sort the ids by their whole
  // rank. The order is total (ids differ), so it is the one a sort of the
  // whole list gives.
  static constexpr uint32_t kTightCap = 1023;
  static constexpr std::size_t kBuckets = 2 * (std::size_t{kTightCap} + 1);
  const StepLengthPlaces& places = step_length_places();
  const auto bucket_of = [](const Rank& rank) {
    const auto loose = static_cast<uint32_t>(rank.high >> 63);
    const uint32_t tight =
        uint32_t{INT32_MAX} - static_cast<uint32_t>((rank.high >> 32) & uint32_t{INT32_MAX});
    return static_cast<std::size_t>(loose * (kTightCap + 1) + (kTightCap - std::min(tight, kTightCap)));
  };
  const int64_t blockSize = (n + static_cast<int64_t>(workers) - 1) / static_cast<int64_t>(workers);
  const auto block_of = [&](int64_t k) {
    const int64_t begin = std::min(n, k * blockSize);
    return std::pair{begin, std::min(n, begin + blockSize)};
  };
  // Block k's counts, then its next place, of bucket b at [k * kBuckets + b];
  // its counts of the candidates' tops in row y at [k * height + y], which
  // the placing adds up by blocks of rows into the ranking's topRows (for
  // the keep pass's bands).
  std::vector<uint32_t> place(workers * kBuckets, 0);
  const auto height = static_cast<std::size_t>(picture.height);
  std::vector<uint32_t> tops(workers * height, 0);
  ranked.topRows.resize(height);
  fan_out_in_turn(pool, static_cast<int64_t>(workers), [&](int64_t k) {
    uint32_t* const count = place.data() + static_cast<std::size_t>(k) * kBuckets;
    uint32_t* const top = tops.data() + static_cast<std::size_t>(k) * height;
    const auto [begin, end] = block_of(k);
    for (int64_t i = begin; i < end; ++i) {
      ++count[bucket_of(order[static_cast<std::size_t>(i)])];
      const auto row = static_cast<std::size_t>(spans[static_cast<std::size_t>(i)].top);
      if (row < height) ++top[row];  // (candidates from outside may lie below the picture)
    }
  });
  timeline_mark("rank cuts");
  // Where each bucket starts, and each block's first place in it.
  std::vector<int64_t> bucketStart(kBuckets + 1);
  {
    uint32_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      bucketStart[b] = at;
      for (std::size_t k = 0; k < workers; ++k) {
        const uint32_t count = place[k * kBuckets + b];
        place[k * kBuckets + b] = at;
        at += count;
      }
    }
    bucketStart[kBuckets] = at;
  }
  // By rank: (step place << 32) | id, and the same of a bucket counted into
  // order, for a while; whether block k holds a length no step has.
  const std::unique_ptr<uint64_t[]> placed(new uint64_t[candidates.size()]),
      counted(new uint64_t[candidates.size()]);
  std::vector<uint8_t> offSteps(workers, 0);
  fan_out_in_turn(pool, static_cast<int64_t>(workers), [&](int64_t k) {
    uint32_t* const next = place.data() + static_cast<std::size_t>(k) * kBuckets;
    const auto [begin, end] = block_of(k);
    uint32_t off = 0;
    for (int64_t i = begin; i < end; ++i) {
      const Rank& rank = order[static_cast<std::size_t>(i)];
      const uint32_t lengthPlace = places.place_of(rank.length_bits());
      off |= lengthPlace == StepLengthPlaces::kNoPlace;
      placed[next[bucket_of(rank)]++] = (uint64_t{lengthPlace} << 32) | rank.id();
    }
    offSteps[static_cast<std::size_t>(k)] = static_cast<uint8_t>(off);
    const std::size_t rowsEach = (height + workers - 1) / workers;
    const std::size_t y0 = std::min(height, static_cast<std::size_t>(k) * rowsEach), y1 = std::min(height, y0 + rowsEach);
    for (std::size_t y = y0; y < y1; ++y) {
      uint32_t sum = 0;
      for (std::size_t j = 0; j < workers; ++j) sum += tops[j * height + y];
      ranked.topRows[y] = sum;
    }
  });
  const bool byPlace = std::find(offSteps.begin(), offSteps.end(), uint8_t{1}) == offSteps.end();
  // Bucket b (of placed[begin] .. placed[end - 1]) in rank order.
  constexpr int64_t kCountedFrom = 128;
  const auto order_bucket = [&](std::size_t b) {
    const int64_t begin = bucketStart[b], end = bucketStart[b + 1];
    uint64_t* const first = placed.get() + begin;
    uint64_t* const last = placed.get() + end;
    if (!byPlace || b % (kTightCap + 1) == 0) {
      std::sort(first, last, [&](uint64_t x, uint64_t y) {
        return ranks_before(order[static_cast<uint32_t>(x)], order[static_cast<uint32_t>(y)]);
      });
    } else if (end - begin < kCountedFrom) {
      std::sort(first, last);
    } else {
      uint32_t at[StepLengthPlaces::kMaxSum + 2];
      std::fill(at, at + places.places + 1, 0);
      for (const uint64_t* p = first; p != last; ++p) ++at[(*p >> 32) + 1];
      for (uint32_t j = 1; j <= places.places; ++j) at[j] += at[j - 1];
      uint64_t* const out = counted.get() + begin;
      for (const uint64_t* p = first; p != last; ++p) out[at[*p >> 32]++] = *p;
      std::copy(out, out + (end - begin), first);
    }
  };
  // Range q of the ranking: the buckets that start from rank n q / ranges on
  // and before the next range's. Items 0 .. ranges - 1 put the buckets of a
  // range in order; then items of equal shares of the ranks read the
  // candidates in rank order, each once the ranges holding its ranks are in
  // order (a few buckets hold a large share of the candidates, so ranges cut
  // at bucket edges are uneven). Items are taken in turn, so every range an
  // item waits for has been taken by a worker that is running it.
  const std::size_t ranges = 4 * workers, shares = 4 * workers;
  std::vector<std::size_t> rangeBucket(ranges + 1);
  std::vector<int64_t> rangeStart(ranges + 1);
  for (std::size_t q = 0; q <= ranges; ++q) {
    const int64_t from = n * static_cast<int64_t>(q) / static_cast<int64_t>(ranges);
    rangeBucket[q] = static_cast<std::size_t>(std::lower_bound(bucketStart.begin(), bucketStart.end(), from) -
                                              bucketStart.begin());
    rangeStart[q] = bucketStart[rangeBucket[q]];
  }
  const std::unique_ptr<std::atomic<bool>[]> rangeSorted(new std::atomic<bool>[ranges]);
  for (std::size_t q = 0; q < ranges; ++q) rangeSorted[q].store(false, std::memory_order_relaxed);
  // Written by the workers, range by range.
  if (ranked.capacity < candidates.size()) {
    ranked.capacity = 0;
    ranked.lines.reset();
    ranked.pixels.reset();
    ranked.lines.reset(new RankedLine[candidates.size()]);
    ranked.pixels.reset(new const uint32_t*[candidates.size()]);
    ranked.capacity = candidates.size();
  }
  timeline_mark("rank merge");
  fan_out_in_turn(pool, static_cast<int64_t>(ranges + shares), [&](int64_t item) {
    if (static_cast<std::size_t>(item) < ranges) {
      const auto q = static_cast<std::size_t>(item);
      for (std::size_t b = rangeBucket[q]; b < rangeBucket[q + 1]; ++b) order_bucket(b);
      rangeSorted[q].store(true, std::memory_order_release);
      return;
    }
    const auto share = static_cast<int64_t>(static_cast<std::size_t>(item) - ranges);
    const auto begin = static_cast<std::size_t>(n * share / static_cast<int64_t>(shares));
    const auto end = static_cast<std::size_t>(n * (share + 1) / static_cast<int64_t>(shares));
    if (begin == end) return;
    // The ranges whose ranks meet begin .. end - 1.
    std::size_t q = static_cast<std::size_t>(
        std::upper_bound(rangeStart.begin(), rangeStart.end(), static_cast<int64_t>(begin)) - rangeStart.begin() - 1);
    for (; q < ranges && rangeStart[q] < static_cast<int64_t>(end); ++q) {
      while (!rangeSorted[q].load(std::memory_order_acquire)) std::this_thread::yield();
    }
    // The candidates are read in rank order, all over the list: asked for
    // kAhead ranks before they are read. (Through pointers held here: the
    // stores would otherwise have the vectors' own pointers read again.)
    constexpr std::size_t kAhead = 16;
    const uint64_t* const keys = placed.get();
    const Candidate* const from = candidates.data();
    const RowSpan* const spansFrom = spans.get();
    const uint32_t* const* const pixelsFrom = pixelsOf.data();
    uint32_t* const orderTo = ranked.order.data();
    RowSpan* const spansTo = ranked.spans.data();
    RankedLine* const linesTo = ranked.lines.get();
    const uint32_t** const pixelsTo = ranked.pixels.get();
    for (std::size_t r = begin; r < end; ++r) {
      if (r + kAhead < end) {
        const auto later = static_cast<uint32_t>(keys[r + kAhead]);
        __builtin_prefetch(from + later);
        __builtin_prefetch(spansFrom + later);
        __builtin_prefetch(pixelsFrom + later);
      }
      const auto id = static_cast<uint32_t>(keys[r]);
      const Candidate& c = from[id];
      orderTo[r] = id;
      spansTo[r] = spansFrom[id];
      const NodeSegment s = points_of(c);
      const double inverse = SegmentReach::inverse_square_length(s.a, s.b);
      linesTo[r] = {s.a, s.b, inverse, c.colour, c.tightPixels, c.length};
      pixelsTo[r] = pixelsFrom[id];
    }
  });
  return ranked;
}

namespace {

// The kept candidates in rank order, made block by block of ranks: the
// kept ones counted in each block (for the blocks' places), then each
// block's candidates copied to its place, by several workers at once.
class KeptList {
 public:
  static constexpr std::size_t kBlocks = 16;

  KeptList(const std::vector<Candidate>& candidates, const RankedCandidates& ranked, std::vector<Candidate>& list)
      : candidates_(candidates), ranked_(ranked), list_(list) {}

  void place(const std::vector<uint8_t>& kept) {
    const std::size_t n = kept.size();
    for (std::size_t k = 0; k < kBlocks; ++k) {
      std::size_t count = 0;
      for (std::size_t r = n * k / kBlocks; r < n * (k + 1) / kBlocks; ++r) count += kept[r];
      at_[k + 1] = at_[k] + count;
    }
    list_.clear();
    list_.resize(at_[kBlocks]);
  }
  // After place. The candidates, read all over the list, are asked for
  // kAhead ranks before they are copied.
  void copy(std::size_t k, const std::vector<uint8_t>& kept) {
    constexpr std::size_t kAhead = 32;
    const std::size_t n = kept.size(), end = n * (k + 1) / kBlocks;
    const uint32_t* const order = ranked_.order.data();
    const Candidate* const from = candidates_.data();
    Candidate* to = list_.data() + at_[k];
    for (std::size_t r = n * k / kBlocks; r < end; ++r) {
      if (r + kAhead < end && kept[r + kAhead]) __builtin_prefetch(from + order[r + kAhead]);
      if (kept[r]) *to++ = from[order[r]];
    }
  }
  void make(const std::vector<uint8_t>& kept) {
    place(kept);
    for (std::size_t k = 0; k < kBlocks; ++k) copy(k, kept);
  }

 private:
  const std::vector<Candidate>& candidates_;
  const RankedCandidates& ranked_;
  std::vector<Candidate>& list_;
  std::size_t at_[kBlocks + 1] = {};  // the place of each block's first, then the count
};

// Bands decide their own candidates at the same time, each with the
// decisions it assumes for the other bands' members near them. When every
// assumption is the decision the owner took, every candidate was decided on
// the right kept candidates, which is the one-band result. Otherwise the
// bands whose assumptions were wrong run again on the owners' decisions
// (each run settles at least the first wrong decision by rank), and after
// maxRounds runs one band decides all. With `list`, when the first run's
// assumptions all hold, its workers make the kept list in the same fan-out
// (rather than the calling thread alone once they are done); else it is
// made at the end.
KeepDecisions keep_in_bands(const Picture& picture, const RankedCandidates& ranked, std::size_t bands, int maxRounds,
                            WorkerPool* pool, std::size_t exactDrops, KeptList* list, bool& listed) {
  const std::size_t n = ranked.order.size();
  KeepDecisions out;
  out.kept.assign(n, 0);
  out.unexplained.assign(n, 0);
  // The counts the first exactDrops dropped candidates need in full; -1 for
  // the others, whatever part of their pixels was counted.
  const auto settle_counts = [&] {
    std::size_t drops = 0;
    for (std::size_t r = 0; r < n; ++r) {
      if (out.kept[r] || drops++ >= exactDrops) out.unexplained[r] = -1;
    }
  };
  const auto one_band = [&] {
    timeline_mark("keep one band");
    KeepState state(picture, ranked, 0, picture.height);
    std::size_t drops = 0;
    for (std::size_t r = 0; r < n; ++r) {
      out.kept[r] = state.decide(r, out.unexplained[r], drops < exactDrops);
      if (out.kept[r]) {
        state.keep(r);
      } else {
        ++drops;
      }
    }
    out.oneBand = true;
    settle_counts();
  };
  if (bands < 2 || n < 2) {
    one_band();
    return out;
  }

  timeline_mark("keep setup");
  const std::vector<int64_t> splits = band_splits(ranked.topRows, n, picture.height, bands);
  std::vector<KeepBand> band(bands);
  std::vector<uint32_t> bandOfRow(static_cast<std::size_t>(picture.height));
  for (uint32_t b = 0; b < bands; ++b) {
    band[b].ownedBegin = splits[b];
    band[b].ownedEnd = splits[b + 1];
    for (int64_t y = splits[b]; y < splits[b + 1]; ++y) bandOfRow[static_cast<std::size_t>(y)] = b;
  }

  std::atomic<bool> outOfMemory{false};
  std::vector<uint32_t> toRun(bands);
  std::iota(toRun.begin(), toRun.end(), uint32_t{0});
  // Each band's assumptions against the owners' decisions: replay is left
  // at the first member whose assumption was wrong (taking the owner's
  // decision), or past the end.
  const auto check = [&](uint32_t b) {
    KeepBand& kb = band[b];
    kb.replay = kb.members.size();
    for (std::size_t i = 0; i < kb.members.size(); ++i) {
      const uint32_t r = kb.members[i];
      if (kb.owned[i] || kb.kept[i] == out.kept[r]) continue;
      kb.kept[i] = out.kept[r];
      kb.replay = std::min(kb.replay, i);
    }
  };
  // A band is checked as soon as it and every band owning one of its
  // members have run this round (or were not to run), by the worker whose
  // band completed that set, while the others still run. (The flags are
  // sequentially consistent: of two workers finishing together, the later
  // one sees both bands done.)
  const std::unique_ptr<std::atomic<bool>[]> ran(new std::atomic<bool>[bands]);
  const std::unique_ptr<std::atomic<bool>[]> checked(new std::atomic<bool>[bands]);
  const auto check_ready = [&] {
    for (uint32_t c = 0; c < bands; ++c) {
      if (checked[c].load() || !ran[c].load()) continue;
      bool ready = true;
      for (uint32_t o = band[c].firstOwner; o <= band[c].lastOwner && ready; ++o) ready = ran[o].load();
      if (ready && !checked[c].exchange(true)) check(c);
    }
  };
  const auto run_bands = [&](int64_t i) {
    const uint32_t b = toRun[static_cast<std::size_t>(i)];
    try {
      if (out.rounds == 0) gather_members(band[b], b, ranked, bandOfRow, picture.width, picture.height);
      run_band(band[b], out.rounds == 0, picture, ranked, exactDrops);
      // The band's decisions of its own candidates (no other band owns them),
      // the counts of its first exactDrops drops and -1 for the others.
      const KeepBand& kb = band[b];
      for (std::size_t m = 0; m < kb.members.size(); ++m) {
        const uint32_t r = kb.members[m];
        if (kb.owned[m]) out.kept[r] = kb.kept[m], out.unexplained[r] = -1;
      }
      for (const std::size_t m : kb.counted) out.unexplained[kb.members[m]] = kb.unexplained[m];
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
    ran[b].store(true);
    check_ready();
  };
  for (; !toRun.empty(); ++out.rounds) {
    if (out.rounds == maxRounds) {
      one_band();
      return out;
    }
    for (uint32_t b = 0; b < bands; ++b) ran[b].store(true), checked[b].store(false);
    for (const uint32_t b : toRun) ran[b].store(false);
    static const char* const kRoundStages[] = {"keep round 1", "keep round 2", "keep round 3", "keep round 4+"};
    timeline_mark(kRoundStages[std::min(out.rounds, 3)]);
    // Stage 0 the bands; on the first run, when every band's assumptions
    // held (all bands are checked once all have run), stage 1 the list's
    // blocks copied.
    const auto listBlocks = static_cast<int64_t>(list != nullptr && out.rounds == 0 ? KeptList::kBlocks : 0);
    fan_out_stages(
        pool, {static_cast<int64_t>(toRun.size()), listBlocks},
        [&](std::size_t stage, int64_t item) {
          if (stage == 0) return run_bands(item);
          if (listed) list->copy(static_cast<std::size_t>(item), out.kept);
        },
        [&](std::size_t stage) {
          listed = stage == 1 && listBlocks != 0 && !outOfMemory.load() &&
                   std::all_of(band.begin(), band.end(), [](const KeepBand& kb) { return kb.replay == kb.members.size(); });
          if (!listed) return;
          try {
            list->place(out.kept);
          } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
            listed = false;
          }
        });
    timeline_mark("keep check");
    if (outOfMemory.load()) throw std::bad_alloc();
    toRun.clear();
    for (uint32_t b = 0; b < bands; ++b) {
      if (!checked[b].load()) check(b);  // (none is left unchecked by the workers)
      if (band[b].replay < band[b].members.size()) toRun.push_back(b);
    }
  }
  // Of the bands' first exactDrops drops each, the ones after the first
  // exactDrops overall lose their counts.
  std::size_t cut = 0;
  for (std::size_t drops = 0; cut < n && drops < exactDrops; ++cut) drops += out.kept[cut] == 0;
  for (const KeepBand& kb : band) {
    for (const std::size_t m : kb.counted) {
      if (kb.members[m] >= cut) out.unexplained[kb.members[m]] = -1;
    }
  }
  return out;
}

}  // namespace

KeepDecisions keep_ranked(const Picture& picture, const RankedCandidates& ranked, std::size_t bands, int maxRounds,
                          WorkerPool* pool, std::size_t exactDrops, const std::vector<Candidate>* candidates,
                          std::vector<Candidate>* keptList) {
  std::optional<KeptList> list;
  if (candidates != nullptr && keptList != nullptr) list.emplace(*candidates, ranked, *keptList);
  bool listed = false;  // the workers made the list
  KeepDecisions out = keep_in_bands(picture, ranked, bands, maxRounds, pool, exactDrops, list ? &*list : nullptr,
                                    listed);
  if (list && !listed) list->make(out.kept);
  return out;
}

namespace {

// Bands for the keep pass: one per worker, but none under kMinBandRows rows.
// A band also decides every candidate reaching near its rows, so thinner
// bands share most of their candidates and each decides them again.
std::size_t keep_bands(const Picture& picture, std::size_t candidates) {
  constexpr int64_t kMinBandRows = 256;
  const auto workers = static_cast<std::size_t>(ParallelWorkerCount(static_cast<int64_t>(candidates)));
  return std::max<std::size_t>(1, std::min<std::size_t>(2 * workers, static_cast<std::size_t>(picture.height / kMinBandRows)));
}

}  // namespace

Selection select_segments(const Picture& picture, const InkBits& ink, std::vector<Candidate>& candidates,
                          WorkerPool* pool, RankedCandidates* kept, TightPixels* tight) {
  Selection out;
  {
    // (The buffers `tight` filled are those of kept.)
    RankedCandidates ranked = rank_candidates(
        picture, ink, candidates, pool, kept != nullptr && tight == nullptr ? std::move(*kept) : RankedCandidates{},
        tight);
    const std::size_t n = ranked.order.size();
    const KeepDecisions decisions = keep_ranked(picture, ranked, keep_bands(picture, n), kMaxKeepRounds, pool,
                                                static_cast<std::size_t>(kMaxSelectionNotes), &candidates, &out.segments);
    timeline_mark("kept list");
    out.dropped = n - out.segments.size();
    for (std::size_t r = 0; r < n && out.dropNotes.size() < kMaxSelectionNotes; ++r) {
      if (decisions.kept[r]) continue;
      const Candidate& c = candidates[ranked.order[r]];
      out.dropNotes.push_back({c.x1, c.y1, c.x2, c.y2, c.tightPixels, decisions.unexplained[r]});
    }
    out.kept = out.segments.size();
    if (kept != nullptr) *kept = std::move(ranked);
  }

  timeline_mark("join");
  out.joined = join_segments(out.segments);

  out.trimmed = trim_segments(picture, ink, out.segments, pool, &out.trimNotes);
  return out;
}

}  // namespace tavrin::ext::backstitch
