// Ranking and keeping of the candidates, joining and trimming of the kept
// segments.
#include "backstitch/select.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <numeric>
#include <unordered_map>

#include "core/parallel.hpp"

namespace tavrin::ext::backstitch {
namespace {

constexpr double kTight = 0.75;
constexpr double kAlong = 1.5;
constexpr int kCell = 32;

struct NodeSegment {
  Point a, b;
};

inline NodeSegment points_of(const Candidate& c) { return {node_point(c.x1, c.y1), node_point(c.x2, c.y2)}; }

// Calls fn(x, y) for every inked pixel of `colour` within 0.75 pixel of the
// segment a-b. Each row visits only the columns near the part of the segment
// that lies within 0.75 of that row (the nearest point of the segment to a
// pixel within reach lies there), widened a little; every pixel visited gets
// the exact distance test.
template <class Fn>
void for_each_tight(const Picture& picture, const InkBits& ink, Point a, Point b, uint32_t colour, Fn&& fn) {
  constexpr double kSlack = 1e-6;
  const int64_t bx0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(std::min(a.x, b.x) - kTight)));
  const int64_t bx1 =
      std::min<int64_t>(picture.width - 1, static_cast<int64_t>(std::ceil(std::max(a.x, b.x) + kTight)));
  const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(std::min(a.y, b.y) - kTight)));
  const int64_t y1 =
      std::min<int64_t>(picture.height - 1, static_cast<int64_t>(std::ceil(std::max(a.y, b.y) + kTight)));
  const double dy = b.y - a.y;
  for (int64_t y = y0; y <= y1; ++y) {
    int64_t x0 = bx0, x1 = bx1;
    if (std::fabs(dy) > 1e-12) {
      double t0 = (static_cast<double>(y) - kTight - a.y) / dy, t1 = (static_cast<double>(y) + kTight - a.y) / dy;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(t0 - kSlack, 0.0);
      t1 = std::min(t1 + kSlack, 1.0);
      if (t0 > t1) continue;
      const double xa = a.x + t0 * (b.x - a.x), xb = a.x + t1 * (b.x - a.x);
      x0 = std::max(x0, static_cast<int64_t>(std::floor(std::min(xa, xb) - kTight - kSlack)));
      x1 = std::min(x1, static_cast<int64_t>(std::ceil(std::max(xa, xb) + kTight + kSlack)));
    }
    for_each_inked(ink, y, x0, x1, [&](int64_t x) {
      if (colour_key(picture.at(x, y)) != colour) return;
      const Point q{static_cast<double>(x), static_cast<double>(y)};
      if (within(q, a, b, kTight)) fn(x, y);
    });
  }
}

class KeptGrid {
 public:
  KeptGrid(const Picture& picture)
      : columns_(picture.width / kCell + 2), rows_(picture.height / kCell + 2),
        cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

  void add(const Candidate& c, std::size_t index) {
    const NodeSegment s = points_of(c);
    const int64_t cx0 = column(std::min(s.a.x, s.b.x) - kAlong), cx1 = column(std::max(s.a.x, s.b.x) + kAlong);
    const int64_t cy0 = row(std::min(s.a.y, s.b.y) - kAlong), cy1 = row(std::max(s.a.y, s.b.y) + kAlong);
    for (int64_t cy = cy0; cy <= cy1; ++cy) {
      for (int64_t cx = cx0; cx <= cx1; ++cx) cells_[cell(cx, cy)].push_back(index);
    }
  }

  // Whether p lies within 1.5 pixels of a kept candidate of `colour`. The
  // candidate that answered last is tried first: neighbouring points of one
  // line mostly find the same one.
  bool near(Point p, uint32_t colour, const std::vector<Candidate>& kept, std::size_t& hint) const {
    const auto close = [&](std::size_t i) {
      const Candidate& k = kept[i];
      if (k.colour != colour) return false;
      const NodeSegment s = points_of(k);
      return within(p, s.a, s.b, kAlong);
    };
    if (hint < kept.size() && close(hint)) return true;
    for (std::size_t i : cells_[cell(column(p.x), row(p.y))]) {
      if (close(i)) {
        hint = i;
        return true;
      }
    }
    return false;
  }

  // The candidates registered in the cell of p.
  const std::vector<std::size_t>& at(Point p) const { return cells_[cell(column(p.x), row(p.y))]; }

 private:
  static int64_t clamp(double v, int64_t hi) {
    const auto c = static_cast<int64_t>(std::floor(v));
    return c < 0 ? 0 : (c > hi ? hi : c);
  }
  int64_t column(double x) const { return clamp((x + 1) / kCell, columns_ - 1); }
  int64_t row(double y) const { return clamp((y + 1) / kCell, rows_ - 1); }
  std::size_t cell(int64_t cx, int64_t cy) const {
    return static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx);
  }

  int64_t columns_, rows_;
  std::vector<std::vector<std::size_t>> cells_;
};

struct Node {
  int64_t x, y;
};
inline int64_t cross(Node u, Node v) { return u.x * v.y - u.y * v.x; }
inline int64_t dot(Node u, Node v) { return u.x * v.x + u.y * v.y; }
inline Node sub(Node a, Node b) { return {a.x - b.x, a.y - b.y}; }

// Joins b into a when they have one colour and lie on one line, overlapping
// or touching.
bool try_join(Candidate& a, const Candidate& b) {
  if (a.colour != b.colour) return false;
  const Node as{a.x1, a.y1}, ae{a.x2, a.y2}, bs{b.x1, b.y1}, be{b.x2, b.y2};
  const Node da = sub(ae, as);
  if (cross(da, sub(bs, as)) != 0 || cross(da, sub(be, ae)) != 0) return false;
  const int64_t p0 = dot(da, sub(bs, as)), p1 = dot(da, sub(be, as)), la = dot(da, da);
  if (std::max(p0, p1) < 0 || std::min(p0, p1) > la) return false;
  Node start = as, end = ae;
  int64_t lo = 0, hi = la;
  if (p0 < lo) lo = p0, start = bs;
  if (p1 < lo) lo = p1, start = be;
  if (p0 > hi) hi = p0, end = bs;
  if (p1 > hi) hi = p1, end = be;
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
  Candidate copy = a;
  return try_join(copy, b);
}

class Trimmer {
 public:
  // Trims only shorten segments, so a grid of the segments as they were
  // before trimming still finds every segment near a point.
  Trimmer(const Picture& picture, const InkBits& ink, std::vector<Candidate>& segments)
      : picture_(picture), ink_(ink), segments_(segments), grid_(picture) {
    for (std::size_t i = 0; i < segments.size(); ++i) grid_.add(segments[i], i);
  }

  // Trims segment s; returns whether it was shortened.
  bool trim(std::size_t s) {
    Candidate& seg = segments_[s];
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

 private:
  bool near_other(std::size_t s, Point p, double radius) const {
    const uint32_t colour = segments_[s].colour;
    for (std::size_t j : grid_.at(p)) {
      if (j == s || segments_[j].colour != colour) continue;
      const NodeSegment o = points_of(segments_[j]);
      if (within(p, o.a, o.b, radius)) return true;
    }
    return false;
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
  KeptGrid grid_;
};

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
// Only segments of one colour join, so each row looks through its colour's
// segments only; segments stay in place, marked gone, until the end.
uint64_t join_segments(std::vector<Candidate>& segments) {
  const std::size_t n = segments.size();
  std::unordered_map<uint32_t, std::vector<std::size_t>> byColour;
  std::vector<std::size_t> rank(n);  // position in its colour's list
  for (std::size_t i = 0; i < n; ++i) {
    auto& list = byColour[segments[i].colour];
    rank[i] = list.size();
    list.push_back(i);
  }
  std::vector<uint8_t> gone(n, 0);
  uint64_t joins = 0;
  std::size_t row = 0;
  for (;;) {
    std::size_t m = n, r = 0;
    for (std::size_t i = row; i < n && m == n; ++i) {
      if (gone[i]) continue;
      const auto& list = byColour[segments[i].colour];
      for (std::size_t k = rank[i] + 1; k < list.size(); ++k) {
        const std::size_t j = list[k];
        if (!gone[j] && joinable(segments[i], segments[j])) {
          m = i, r = j;
          break;
        }
      }
    }
    if (m == n) break;
    for (;;) {
      try_join(segments[m], segments[r]);
      gone[r] = 1;
      ++joins;
      const auto& list = byColour[segments[m].colour];
      std::size_t a = n;
      for (std::size_t k = 0; k < rank[m]; ++k) {
        const std::size_t j = list[k];
        if (!gone[j] && joinable(segments[j], segments[m])) {
          a = j;
          break;
        }
      }
      if (a == n) break;
      r = m;
      m = a;
    }
    row = m;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!gone[i]) segments[out++] = segments[i];
  }
  segments.resize(out);
  return joins;
}

Selection select_segments(const Picture& picture, const InkBits& ink, std::vector<Candidate>& candidates) {
  // Each candidate's tight pixels, listed by workers into lists of their
  // own: the keep pass reads the lists instead of measuring distances again.
  const auto n = static_cast<int64_t>(candidates.size());
  if (candidates.size() > UINT32_MAX) throw std::bad_alloc();
  const auto workers = static_cast<std::size_t>(ParallelWorkerCount(n));
  std::vector<std::vector<uint32_t>> lists(workers);  // pixel indices: pictures hold under 2^31 pixels
  std::vector<std::size_t> listStart(candidates.size());
  std::vector<uint32_t> listOwner(candidates.size());
  std::atomic<bool> outOfMemory{false};
  ParallelFor(n, FanOut::AllThreads, [&](uint32_t k, int64_t begin, int64_t end) {
    try {
      std::vector<uint32_t>& list = lists[k];
      for (int64_t i = begin; i < end; ++i) {
        Candidate& c = candidates[static_cast<std::size_t>(i)];
        const NodeSegment s = points_of(c);
        const std::size_t start = list.size();
        for_each_tight(picture, ink, s.a, s.b, c.colour, [&](int64_t x, int64_t y) {
          list.push_back(static_cast<uint32_t>(y * picture.width + x));
        });
        c.tightPixels = static_cast<int32_t>(list.size() - start);
        c.id = static_cast<uint32_t>(i);
        listStart[static_cast<std::size_t>(i)] = start;
        listOwner[static_cast<std::size_t>(i)] = k;
      }
    } catch (const std::bad_alloc&) {
      outOfMemory.store(true);
    }
  });
  if (outOfMemory.load()) throw std::bad_alloc();

  // The ranking: tight lines first, then more tight pixels, then shorter;
  // equal ones in traced order (a stable sort of the candidates).
  struct Rank {
    bool loose;
    int32_t tight;
    double length;
    uint32_t id;
  };
  std::vector<Rank> order(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    order[i] = {!(c.maxDeviation <= kTight), c.tightPixels, c.length, c.id};
  }
  std::sort(order.begin(), order.end(), [](const Rank& a, const Rank& b) {
    if (a.loose != b.loose) return b.loose;
    if (a.tight != b.tight) return a.tight > b.tight;
    if (a.length != b.length) return a.length < b.length;
    return a.id < b.id;
  });

  // The candidates and their tight pixel lists gathered in rank order by
  // workers, so that the sequential keep pass reads both front to back.
  std::vector<Candidate> ranked(candidates.size());
  std::vector<std::size_t> rankedStart(candidates.size() + 1, 0);
  for (std::size_t r = 0; r < order.size(); ++r) {
    rankedStart[r + 1] = rankedStart[r] + static_cast<std::size_t>(order[r].tight);
  }
  std::vector<uint32_t> rankedPixels(rankedStart.back());
  ParallelFor(n, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    for (auto r = static_cast<std::size_t>(begin); r < static_cast<std::size_t>(end); ++r) {
      const uint32_t id = order[r].id;
      ranked[r] = candidates[id];
      const uint32_t* first = lists[listOwner[id]].data() + listStart[id];
      std::copy(first, first + order[r].tight, rankedPixels.data() + rankedStart[r]);
    }
  });
  lists = {};
  order = {};

  Selection out;
  // One bit per pixel: explained by a kept candidate.
  std::vector<uint64_t> explained(
      (static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) + 63) / 64, 0);
  const auto isExplained = [&](uint32_t p) { return (explained[p >> 6] >> (p & 63)) & 1; };
  KeptGrid grid(picture);
  std::vector<Candidate>& kept = out.segments;
  for (std::size_t r = 0; r < ranked.size(); ++r) {
    const Candidate& c = ranked[r];
    const NodeSegment s = points_of(c);
    const uint32_t* first = rankedPixels.data() + rankedStart[r];
    const uint32_t* last = rankedPixels.data() + rankedStart[r + 1];
    int32_t unexplained = 0;
    for (const uint32_t* p = first; p != last; ++p) unexplained += isExplained(*p) == 0;
    bool keep;
    if (c.tightPixels == 0) {
      keep = false;
    } else if (2 * int64_t{unexplained} >= c.tightPixels) {
      keep = true;
    } else {
      const int m = std::max(static_cast<int>(std::ceil(c.length)), 2);
      keep = false;
      std::size_t hint = SIZE_MAX;
      for (int k = 0; k <= m && !keep; ++k) {
        if (!grid.near(lerp(s.a, s.b, static_cast<double>(k) / m), c.colour, kept, hint)) keep = true;
      }
    }
    if (!keep) {
      ++out.dropped;
      if (out.dropNotes.size() < kMaxSelectionNotes) {
        out.dropNotes.push_back({c.x1, c.y1, c.x2, c.y2, c.tightPixels, unexplained});
      }
      continue;
    }
    kept.push_back(c);
    grid.add(c, kept.size() - 1);
    for (const uint32_t* p = first; p != last; ++p) explained[*p >> 6] |= uint64_t{1} << (*p & 63);
  }
  out.kept = kept.size();
  explained = {};

  out.joined = join_segments(out.segments);

  Trimmer trimmer(picture, ink, out.segments);
  for (std::size_t i = 0; i < out.segments.size(); ++i) {
    const Candidate before = out.segments[i];
    if (!trimmer.trim(i)) continue;
    ++out.trimmed;
    if (out.trimNotes.size() < kMaxSelectionNotes) {
      const Candidate& after = out.segments[i];
      out.trimNotes.push_back({before.x1, before.y1, before.x2, before.y2, after.x1, after.y1, after.x2, after.y2});
    }
  }
  return out;
}

}  // namespace tavrin::ext::backstitch
