// Candidate tracing against a literal form of its rules: every sample's
// nearest inked pixel searched over the pixels around it, colours read from
// the picture, on drawn layers with stray, missing and crossing pixels, near
// the picture's edges and node 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "backstitch/trace.hpp"
#include "core/parallel.hpp"
#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

namespace bs = ext::backstitch;

constexpr double kRadius = 1 - 1e-6;

struct Nearest {
  bool found = false;
  int64_t x = 0, y = 0;
  double d2 = 0;
};

// The nearest inked pixel within kRadius of (x, y), the last in row order
// among equally near ones.
Nearest nearest_inked(const bs::Picture& p, double x, double y) {
  Nearest n;
  double best = kRadius * kRadius + 1e-9;
  for (int64_t j = int64_t(std::floor(y)) - 1; j <= int64_t(std::floor(y)) + 2; ++j) {
    for (int64_t i = int64_t(std::floor(x)) - 1; i <= int64_t(std::floor(x)) + 2; ++i) {
      if (!p.inked(i, j)) continue;
      const double ex = double(i) - x, ey = double(j) - y, d2 = ex * ex + ey * ey;
      if (d2 <= best) best = d2, n = {true, i, j, d2};
    }
  }
  return n;
}

bool colour_within(const bs::Picture& p, double x, double y, double r, uint32_t colour) {
  for (int64_t j = int64_t(std::floor(y - r)); j <= int64_t(std::ceil(y + r)); ++j) {
    for (int64_t i = int64_t(std::floor(x - r)); i <= int64_t(std::ceil(x + r)); ++i) {
      const double ex = double(i) - x, ey = double(j) - y;
      if (p.inked(i, j) && bs::colour_key(p.at(i, j)) == colour && ex * ex + ey * ey <= r * r + 1e-9)
        return true;
    }
  }
  return false;
}

int length_class(int m) { return m <= 1 ? 0 : m == 2 ? 1 : m <= 4 ? 2 : m <= 8 ? 3 : 4; }

// The tracing rules, one try at a time.
bs::TraceResult literal_trace(const bs::Picture& p, const bs::Lattice& lattice) {
  bs::TraceResult result;
  const auto one = [&](int32_t nx, int32_t ny, int32_t dx, int32_t dy) {
    const int cls = length_class(std::max(dx, std::abs(dy)));
    bs::ClassCounters& c = result.counters[cls];
    ++c.tried;
    const bs::Point ps = bs::node_point(nx, ny), pe = bs::node_point(nx + dx, ny + dy);
    const double L = bs::step_length(dx, dy);
    const int n = std::max(int(std::ceil(2 * L)), 2);
    std::vector<Nearest> hits(std::size_t(n), Nearest{});
    for (int k = 1; k < n; ++k) {
      const bs::Point q = bs::lerp(ps, pe, double(k) / n);
      hits[std::size_t(k)] = nearest_inked(p, q.x, q.y);
      if (hits[std::size_t(k)].found) continue;
      ++c.pathBroken;
      if (cls <= 1 && result.notes.size() < bs::kMaxRejectionNotes) {
        result.notes.push_back({nx, ny, nx + dx, ny + dy, q.x, q.y, k - 1, n - 1});
      }
      return;
    }
    double worst = 0;
    std::vector<std::pair<uint32_t, int32_t>> votes;
    for (int k = 1; k < n; ++k) {
      const double t = double(k) / n;
      const Nearest& h = hits[std::size_t(k)];
      worst = std::max(worst, h.d2);
      if (t * L < 2 || (1 - t) * L < 2) continue;
      const uint32_t key = bs::colour_key(p.at(h.x, h.y));
      auto v = std::find_if(votes.begin(), votes.end(), [&](const auto& e) { return e.first == key; });
      if (v == votes.end()) {
        votes.emplace_back(key, 1);
      } else {
        ++v->second;
      }
    }
    uint32_t colour = 0;
    int32_t best = 0;
    for (const auto& [key, count] : votes) {
      if (count > best) best = count, colour = key;
    }
    const double margin = std::min(L / 4, 2.0);
    double gap = 0;
    for (int k = 1; k < n; ++k) {
      const double t = double(k) / n;
      if (margin > t * L || margin > (1 - t) * L) continue;
      const bs::Point q = bs::lerp(ps, pe, t);
      if (colour_within(p, q.x, q.y, kRadius, colour)) {
        gap = 0;
      } else if ((gap += L / n) > 2.5) {
        ++c.colourChanges;
        return;
      }
    }
    if (!colour_within(p, ps.x, ps.y, 2, colour) || !colour_within(p, pe.x, pe.y, 2, colour)) {
      ++c.colourChanges;
      return;
    }
    ++c.accepted;
    result.candidates.push_back(
        {nx, ny, nx + dx, ny + dy, colour, L, best, int32_t(votes.size()), 0, std::sqrt(worst), 0});
  };
  for (int32_t ny = 0; ny < lattice.rows; ++ny) {
    for (int32_t nx = 0; nx < lattice.columns; ++nx) {
      if (!lattice.is_hit(nx, ny)) continue;
      for (int32_t dx = 0; dx <= bs::kReach; ++dx) {
        for (int32_t dy = dx == 0 ? 1 : -bs::kReach; dy <= bs::kReach; ++dy) {
          if (lattice.is_hit(nx + dx, ny + dy)) one(nx, ny, dx, dy);
        }
      }
    }
  }
  return result;
}

// The traced list, counters and notes against the literal rules on
// `workers` workers.
void expect_trace_of(const bs::Picture& view, const bs::Lattice& lattice, const bs::TraceResult& expected,
                     unsigned workers) {
  ext::SetProcessorCountForTesting(workers, true);
  const bs::TraceResult traced = bs::trace_candidates(view, lattice, bs::kTraceBudget);
  ext::SetProcessorCountForTesting(0, false);
  ASSERT_FALSE(traced.overBudget);
  ASSERT_EQ(traced.candidates.size(), expected.candidates.size());
  for (std::size_t i = 0; i < traced.candidates.size(); ++i) {
    const bs::Candidate &a = traced.candidates[i], &b = expected.candidates[i];
    EXPECT_EQ(std::tie(a.x1, a.y1, a.x2, a.y2, a.colour, a.length, a.votes, a.distinctColours, a.maxDeviation),
              std::tie(b.x1, b.y1, b.x2, b.y2, b.colour, b.length, b.votes, b.distinctColours, b.maxDeviation))
        << i;
  }
  for (int k = 0; k < bs::kLengthClasses; ++k) {
    const bs::ClassCounters &a = traced.counters[k], &b = expected.counters[k];
    EXPECT_EQ(std::tie(a.tried, a.accepted, a.pathBroken, a.colourChanges),
              std::tie(b.tried, b.accepted, b.pathBroken, b.colourChanges))
        << "class " << k;
  }
  ASSERT_EQ(traced.notes.size(), expected.notes.size());
  for (std::size_t i = 0; i < traced.notes.size(); ++i) {
    const bs::RejectionNote &a = traced.notes[i], &b = expected.notes[i];
    EXPECT_EQ(std::tie(a.x1, a.y1, a.x2, a.y2, a.x, a.y, a.samplesPassed, a.samples),
              std::tie(b.x1, b.y1, b.x2, b.y2, b.x, b.y, b.samplesPassed, b.samples))
        << i;
  }
}

// The same on each number of workers and in each of tracing's code copies.
void expect_literal_trace(const bs::Picture& view, const bs::Lattice& lattice, const bs::TraceResult& expected,
                          std::initializer_list<unsigned> workerCounts) {
  for_each_code_copy([&](bs::CodeCopy) {
    for (unsigned workers : workerCounts) {
      SCOPED_TRACE(workers);
      expect_trace_of(view, lattice, expected, workers);
    }
  });
}

TEST(BackStitchTracing, MatchesTheLiteralRules) {
  const Rgba colours[] = {{20, 20, 20, 255}, {200, 0, 0, 255}, {0, 90, 200, 255}, {10, 200, 40, 140}};
  for (unsigned seed = 1; seed <= 15; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Sizes that are and are not a whole number of nodes; the last pictures
    // have more node rows than the reach, so that the far nodes of most hit
    // nodes all lie below node row 0 (the AVX2 copy sweeps those nodes' tries
    // from one list).
    const bool tall = seed > 12;
    const int width = 96 + int(seed % 4) * 3, height = (tall ? 180 : 90) + int(seed % 3) * 5;
    Picture picture(width, height);
    {
      const int columns = width / 4, rows = height / 4;
      std::uniform_int_distribution<int> nx(0, columns), ny(0, rows), step(-13, 13), colour(0, 3);
      StitchPen pen(picture);
      for (int i = 0; i < (tall ? 60 : 30); ++i) {
        const int x = nx(rng), y = ny(rng);
        pen.draw(x, y, std::clamp(x + step(rng), 0, columns), std::clamp(y + step(rng), 0, rows),
                 colours[colour(rng)]);
      }
    }
    // Stray pixels of every colour and holes in the lines.
    std::uniform_int_distribution<int> px(0, width - 1), py(0, height - 1), pick(0, 4);
    for (int i = 0; i < (tall ? 240 : 120); ++i) {
      const int c = pick(rng);
      picture.set(px(rng), py(rng), c == 4 ? Rgba{} : colours[c]);
    }
    const bs::Picture view{picture.data(), width, height};
    bs::InkCensus census;
    const bs::Lattice lattice = bs::scan_picture(view, census);
    const bs::TraceResult expected = literal_trace(view, lattice);
    ASSERT_GT(expected.candidates.size(), 100u);
    expect_literal_trace(view, lattice, expected, {1u, 3u});
  }
}

// Samples halfway between two pixels of a line take the last of the two in
// row order. Where the two differ in colour (a short run of a second colour
// in a line, as where another stitch crosses), the votes at the voting
// margins and the order in which colours are first voted for depend on it.
TEST(BackStitchTracing, TiesBetweenPixelsGoAsInTheLiteralRules) {
  const Rgba a{200, 0, 0, 255}, b{0, 90, 200, 255};
  struct Lines {
    int dx, dy;  // nodes, from node (1, 1) for the first line
    int ox, oy;  // nodes from one line to the next
  };
  const Lines directions[] = {{6, 0, 0, 1}, {0, 6, 1, 0}, {4, 4, 0, 2}};
  for (const Lines& d : directions) {
    const int steps = 4 * std::max(d.dx, d.dy);
    // Line i has a run of one or two pixels of the second colour from its
    // pixel i + 1 on.
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(::testing::Message() << d.dx << "," << d.dy << " run " << run);
      const int count = steps - run - 1;
      Picture picture(4 * (2 + d.dx + d.ox * count), 4 * (2 + d.dy + d.oy * count));
      for (int i = 0; i < count; ++i) {
        const int x0 = 4 * (1 + d.ox * i) - 1, y0 = 4 * (1 + d.oy * i) - 1;
        const int x1 = x0 + 4 * d.dx, y1 = y0 + 4 * d.dy;
        const auto along = [&](int k) { return std::pair{x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps}; };
        draw_pixel_line(picture, x0, y0, x1, y1, a);
        const auto [xa, ya] = along(i + 1);
        const auto [xb, yb] = along(i + run);
        draw_pixel_line(picture, xa, ya, xb, yb, b);
      }
      const bs::Picture view{picture.data(), picture.width, picture.height};
      bs::InkCensus census;
      const bs::Lattice lattice = bs::scan_picture(view, census);
      expect_literal_trace(view, lattice, literal_trace(view, lattice), {1u});
    }
  }
  // Two colours side by side along a diagonal, the pixels on it left out:
  // each sample lies about equally near a pixel of each, and which is nearer
  // depends on how its coordinates round, so on where the line lies.
  Picture picture(120, 120);
  const int starts[][2] = {{1, 6}, {4, 11}, {7, 7}, {10, 20}, {14, 9}, {19, 25}};
  for (const auto& start : starts) {
    for (const int dir : {1, -1}) {
      const int x0 = 4 * start[0] - 1, y0 = 4 * start[1] - 1;
      for (int t = 0; t < 16; ++t) {
        picture.set(x0 + t + 1, y0 + dir * t, a);
        picture.set(x0 + t, y0 + dir * (t + 1), b);
      }
    }
  }
  const bs::Picture view{picture.data(), picture.width, picture.height};
  bs::InkCensus census;
  const bs::Lattice lattice = bs::scan_picture(view, census);
  const bs::TraceResult expected = literal_trace(view, lattice);
  ASSERT_GT(expected.candidates.size(), 10u);
  expect_literal_trace(view, lattice, expected, {1u});
}

}  // namespace
}  // namespace tavrin::test
