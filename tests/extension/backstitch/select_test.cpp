// Joining that resumes after each join gives the list and count of joining
// that restarts from the first segment after every join; keeping by bands of
// rows gives the decisions of keeping in one band; trimming with the trims
// worked out by workers first gives the trims made one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "backstitch/select.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"
#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

using ext::backstitch::Candidate;

// fn(x, y) for every inked pixel of c's colour within 0.75 pixel of its
// segment, found by testing every pixel of the segment's box widened by a
// pixel.
template <class Fn>
void for_each_literal_tight(const ext::backstitch::Picture& picture, const ext::backstitch::InkBits& ink,
                            const Candidate& c, Fn&& fn) {
  namespace bs = ext::backstitch;
  const bs::Point a = bs::node_point(c.x1, c.y1), b = bs::node_point(c.x2, c.y2);
  for (int y = std::max(0, int(std::min(a.y, b.y)) - 1); y <= std::min(picture.height - 1, int(std::max(a.y, b.y)) + 1);
       ++y) {
    for (int x = std::max(0, int(std::min(a.x, b.x)) - 1); x <= std::min(picture.width - 1, int(std::max(a.x, b.x)) + 1);
         ++x) {
      const bs::Point q{double(x), double(y)};
      if ((ink.bits(x, y, 1) & 1) != 0 && ink.colour(picture, x, y) == c.colour && bs::within(q, a, b, 0.75)) fn(x, y);
    }
  }
}

void expect_same_segments(const std::vector<Candidate>& a, const std::vector<Candidate>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::tie(a[i].x1, a[i].y1, a[i].x2, a[i].y2, a[i].colour, a[i].votes),
              std::tie(b[i].x1, b[i].y1, b[i].x2, b[i].y2, b[i].colour, b[i].votes))
        << i;
  }
}

TEST(BackStitchJoining, ResumingMatchesRestarting) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Pieces of a few lines and a few colours, so that many pairs join and
    // chains of joins form in every order.
    std::uniform_int_distribution<int> line(0, 3), along(0, 12), len(1, 5), colour(0, 1), count(2, 40);
    const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {2, -1}};
    std::vector<Candidate> segments;
    for (int i = count(rng); i > 0; --i) {
      const int l = line(rng), a = along(rng), n = len(rng);
      const int ox = 3 * l, oy = 20 + l;
      Candidate c{ox + a * dirs[l][0], oy + a * dirs[l][1], ox + (a + n) * dirs[l][0], oy + (a + n) * dirs[l][1],
                  uint32_t(colour(rng)), 0, 1, 1, 0, 0};
      if (c.x2 < c.x1 || (c.x2 == c.x1 && c.y2 < c.y1)) std::swap(c.x1, c.x2), std::swap(c.y1, c.y2);
      segments.push_back(c);
    }
    std::vector<Candidate> literal = segments, resumed = segments;
    const uint64_t a = ext::backstitch::join_segments_restarting(literal);
    const uint64_t b = ext::backstitch::join_segments(resumed);
    EXPECT_EQ(a, b);
    expect_same_segments(literal, resumed);
  }
}

// Hundreds of lines of three colours, many of one direction and offset but
// another colour, or one direction and colour but another offset: each
// line's pieces join among themselves alone, as joining all at once does.
TEST(BackStitchJoining, ManyLinesJoinAsOne) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> line(0, 79), along(0, 30), len(1, 6), colour(0, 2);
  const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {2, -1}};
  std::vector<Candidate> segments;
  for (int i = 0; i < 600; ++i) {
    const int l = line(rng), a = along(rng), n = len(rng), d = l % 4;
    const int ox = 5 * (l / 4), oy = 40 + l % 8;
    Candidate c{ox + a * dirs[d][0], oy + a * dirs[d][1], ox + (a + n) * dirs[d][0], oy + (a + n) * dirs[d][1],
                uint32_t(colour(rng)), 0, 1, 1, 0, 0};
    segments.push_back(c);
  }
  std::vector<Candidate> literal = segments, resumed = segments;
  const uint64_t a = ext::backstitch::join_segments_restarting(literal);
  const uint64_t b = ext::backstitch::join_segments(resumed);
  EXPECT_GT(a, 150u);
  EXPECT_EQ(a, b);
  expect_same_segments(literal, resumed);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// Solid ink makes every pair of hit nodes a candidate; the work budget ends
// tracing there, the same way for any number of workers.
TEST(BackStitchTracing, WorkBudgetEndsTracingOnSolidInk) {
  std::vector<uint8_t> solid(std::size_t(40) * 40 * 4, 255);
  const ext::backstitch::Picture picture{solid.data(), 40, 40};
  ext::backstitch::InkCensus census;
  const ext::backstitch::Lattice lattice = ext::backstitch::scan_picture(picture, census);
  EXPECT_EQ(census.nodesHit, 11u * 11u);
  for (unsigned workers : {1u, 16u}) {
    ext::SetProcessorCountForTesting(workers, true);
    EXPECT_TRUE(ext::backstitch::trace_candidates(picture, lattice, {20000, 1u << 20}).overBudget);
    EXPECT_TRUE(ext::backstitch::trace_candidates(picture, lattice, {1u << 30, 500}).overBudget);
    const auto whole = ext::backstitch::trace_candidates(picture, lattice, {1u << 30, 1u << 20});
    EXPECT_FALSE(whole.overBudget);
    EXPECT_GT(whole.candidates.size(), 500u);
  }
  ext::SetProcessorCountForTesting(0, false);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// Bands of rows deciding their candidates at the same time, with the
// decisions of the other bands' candidates near them assumed and corrected,
// keep and drop exactly what one band keeps and drops, with the same counts
// of pixels not yet explained. Crowded layers and thin bands make
// assumptions go wrong, so that bands run again, and with a limit of one run
// one band then decides all. Counting pixels only as far as a decision needs
// keeps and drops what the full counts do, and the first dropped candidates
// (as many as asked for, whichever bands own them) still get their full
// counts. The kept list asked for with them holds the kept candidates in
// rank order, whether the first run made it or a later one.
TEST(BackStitchKeeping, BandsDecideAsOneBand) {
  bool ranAgain = false, fellBack = false, heldFirstRun = false;
  int countedDrops = 0;
  // Seed 22: the first dropped candidates by rank lie behind many of their
  // band's members, and some have unexplained pixels late in their lists.
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 22u}) {
    SCOPED_TRACE(seed);
    Picture p(256, 320);
    {
      std::mt19937 rng(seed);
      std::uniform_int_distribution<int> nx(1, 63), ny(1, 79), step(-12, 12), colour(0, seed % 3);
      const Rgba colours[] = {{20, 20, 20, 255}, {200, 0, 0, 255}, {0, 90, 200, 255}};
      StitchPen pen(p);
      for (int i = 0; i < 90; ++i) {
        const int x = nx(rng), y = ny(rng);
        pen.draw(x, y, std::clamp(x + step(rng), 1, 63), std::clamp(y + step(rng), 1, 79), colours[colour(rng)]);
      }
    }
    const ext::backstitch::Picture picture{p.data(), p.width, p.height};
    ext::backstitch::InkCensus census;
    const ext::backstitch::Lattice lattice = ext::backstitch::scan_picture(picture, census);
    std::vector<Candidate> candidates =
        ext::backstitch::trace_candidates(picture, lattice, ext::backstitch::kTraceBudget).candidates;
    const ext::backstitch::RankedCandidates ranked =
        ext::backstitch::rank_candidates(picture, lattice.ink, candidates);
    const auto full = ext::backstitch::keep_ranked(picture, ranked, 1, ext::backstitch::kMaxKeepRounds, nullptr,
                                                   SIZE_MAX);
    ASSERT_GT(std::count(full.kept.begin(), full.kept.end(), 1), 20);
    // The kept candidates' places as traced, in rank order.
    std::vector<uint32_t> keptIds;
    for (std::size_t r = 0; r < full.kept.size(); ++r) {
      if (full.kept[r]) keptIds.push_back(candidates[ranked.order[r]].id);
    }
    for (std::size_t exactDrops : {std::size_t{3}, std::size_t{ext::backstitch::kMaxSelectionNotes}}) {
      // The full counts of the first exactDrops dropped candidates, -1 for
      // the others.
      std::vector<int32_t> counts = full.unexplained;
      std::size_t drops = 0;
      for (std::size_t r = 0; r < counts.size(); ++r) {
        if (full.kept[r] || drops++ >= exactDrops) {
          counts[r] = -1;
        } else {
          countedDrops += counts[r] > 0;
        }
      }
      ASSERT_GE(drops, exactDrops);
      for (std::size_t bands : {1u, 2u, 3u, 8u, 40u}) {
        for (int maxRounds : {1, ext::backstitch::kMaxKeepRounds}) {
          // A list holding other candidates before.
          std::vector<Candidate> list(3, candidates.front());
          const auto many =
              ext::backstitch::keep_ranked(picture, ranked, bands, maxRounds, nullptr, exactDrops, &candidates, &list);
          const auto where = testing::Message() << bands << " bands, " << maxRounds << " runs, " << exactDrops;
          EXPECT_EQ(many.kept, full.kept) << where;
          EXPECT_EQ(many.unexplained, counts) << where;
          std::vector<uint32_t> listIds;
          for (const Candidate& c : list) listIds.push_back(c.id);
          EXPECT_EQ(listIds, keptIds) << where;
          ranAgain |= !many.oneBand && many.rounds > 1;
          fellBack |= bands > 1 && many.oneBand;
          heldFirstRun |= !many.oneBand && many.rounds == 1;
        }
      }
    }
  }
  EXPECT_TRUE(ranAgain);
  EXPECT_TRUE(fellBack);
  EXPECT_TRUE(heldFirstRun);
  // Dropped candidates with pixels not yet explained, whose counts a partial
  // count could get wrong.
  EXPECT_GT(countedDrops, 0);
}

// Candidates far taller than traced lines (a list not traced here: whole
// lines over most of the picture's rows, loose so that they rank after
// their traced pieces, which explain them) are decided on the pieces far
// below their own band: bands decide as one band.
TEST(BackStitchKeeping, TallCandidatesReachBandsFarBelow) {
  namespace bs = ext::backstitch;
  Picture p(160, 420);
  const Rgba colours[] = {{20, 20, 20, 255}, {200, 0, 0, 255}};
  // Whole lines: (x1, y1, x2, y2) in nodes, with nodes on them at most 24
  // apart (so traced in pieces), drawn over short stitches.
  const std::array<std::array<int, 4>, 3> lines{{{{5, 2, 5, 100}}, {{20, 1, 24, 97}}, {{30, 3, 36, 93}}}};
  {
    StitchPen pen(p);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> nx(1, 39), ny(1, 103), step(-8, 8), colour(0, 1);
    for (int i = 0; i < 40; ++i) {
      const int x = nx(rng), y = ny(rng);
      pen.draw(x, y, std::clamp(x + step(rng), 1, 39), std::clamp(y + step(rng), 1, 103), colours[colour(rng)]);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      pen.draw(lines[i][0], lines[i][1], lines[i][2], lines[i][3], colours[i % 2]);
    }
  }
  const bs::Picture picture{p.data(), p.width, p.height};
  bs::InkCensus census;
  const bs::Lattice lattice = bs::scan_picture(picture, census);
  std::vector<Candidate> candidates = bs::trace_candidates(picture, lattice, bs::kTraceBudget).candidates;
  const std::size_t traced = candidates.size();
  for (const auto& line : lines) {
    const int x1 = line[0], y1 = line[1], x2 = line[2], y2 = line[3];
    // The colour of a traced piece of the line.
    const auto on = [&](int x, int y) { return (x - x1) * (y2 - y1) == (y - y1) * (x2 - x1); };
    const auto piece =
        std::find_if(candidates.begin(), candidates.begin() + std::ptrdiff_t(traced), [&](const Candidate& c) {
          return on(c.x1, c.y1) && on(c.x2, c.y2);
        });
    ASSERT_NE(piece, candidates.begin() + std::ptrdiff_t(traced));
    Candidate whole = *piece;
    whole.x1 = x1, whole.y1 = y1, whole.x2 = x2, whole.y2 = y2;
    whole.length = 4 * std::hypot(double(x2 - x1), double(y2 - y1));
    whole.maxDeviation = 1;  // loose
    candidates.push_back(whole);
  }
  const bs::RankedCandidates ranked = bs::rank_candidates(picture, lattice.ink, candidates);
  const auto one = bs::keep_ranked(picture, ranked, 1, bs::kMaxKeepRounds, nullptr, SIZE_MAX);
  // The whole lines are dropped, their pixels all explained.
  int wholes = 0;
  for (std::size_t r = 0; r < ranked.order.size(); ++r) {
    if (ranked.order[r] < traced) continue;
    ++wholes;
    EXPECT_FALSE(one.kept[r]);
    EXPECT_EQ(one.unexplained[r], 0);
  }
  EXPECT_EQ(wholes, 3);
  for (std::size_t bands : {2u, 8u, 40u}) {
    const auto many = bs::keep_ranked(picture, ranked, bands, bs::kMaxKeepRounds, nullptr, SIZE_MAX);
    EXPECT_EQ(many.kept, one.kept) << bands << " bands";
    EXPECT_EQ(many.unexplained, one.unexplained) << bands << " bands";
  }
}

// Keeping is the rule, worked out here on pixels by (x, y): by rank, a
// candidate with tight pixels is kept when at least half of them are not
// yet explained (tight pixels of a kept candidate), or when a point along it
// (one a pixel or less apart) lies over 1.5 pixels from every kept candidate
// of its colour; a dropped one's count is its pixels not yet explained. In
// one band and in bands, on pictures whose width is no multiple of 8 or 64,
// crowded by both sides, where a pixel's neighbours in the explained bits
// lie at the other end of the row before or after.
TEST(BackStitchKeeping, DecisionsAreTheRule) {
  namespace bs = ext::backstitch;
  const Rgba colours[] = {{20, 20, 20, 255}, {200, 0, 0, 255}};
  int kept = 0, keptAlong = 0, dropped = 0;
  for (const auto& [width, height, seed] : {std::tuple{207, 157, 1u}, std::tuple{250, 97, 2u}}) {
    SCOPED_TRACE(seed);
    Picture p(width, height);
    {
      std::mt19937 rng(seed);
      std::uniform_int_distribution<int> nx(0, width / 4), ny(0, height / 4), side(0, 4), step(-14, 14), colour(0, 1);
      StitchPen pen(p);
      for (int i = 0; i < 90; ++i) {
        const int x = i % 3 == 0 ? nx(rng) : i % 3 == 1 ? side(rng) : width / 4 - side(rng), y = ny(rng);
        pen.draw(x, y, std::clamp(x + step(rng), 0, width / 4), std::clamp(y + step(rng), 0, height / 4),
                 colours[colour(rng)]);
      }
    }
    const bs::Picture picture{p.data(), width, height};
    bs::InkCensus census;
    const bs::Lattice lattice = bs::scan_picture(picture, census);
    std::vector<Candidate> candidates = bs::trace_candidates(picture, lattice, bs::kTraceBudget).candidates;
    const bs::RankedCandidates ranked = bs::rank_candidates(picture, lattice.ink, candidates);
    const std::size_t n = ranked.order.size();
    std::vector<uint8_t> keep(n, 0), explained(std::size_t(width) * height, 0);
    std::vector<int32_t> unexplained(n, -1);
    for (std::size_t r = 0; r < n; ++r) {
      const Candidate& c = candidates[ranked.order[r]];
      std::vector<std::size_t> tight;
      for_each_literal_tight(picture, lattice.ink, c,
                             [&](int x, int y) { tight.push_back(std::size_t(y) * picture.width + x); });
      const auto count = int32_t(std::count_if(tight.begin(), tight.end(), [&](std::size_t q) { return !explained[q]; }));
      bool far = false;
      const bs::Point a = bs::node_point(c.x1, c.y1), b = bs::node_point(c.x2, c.y2);
      const int m = std::max(int(std::ceil(c.length)), 2);
      for (int k = 0; k <= m && !far; ++k) {
        const bs::Point q = bs::lerp(a, b, double(k) / m);
        far = true;
        for (std::size_t j = 0; j < r && far; ++j) {
          const Candidate& o = candidates[ranked.order[j]];
          far = !(keep[j] && o.colour == c.colour &&
                  bs::within(q, bs::node_point(o.x1, o.y1), bs::node_point(o.x2, o.y2), 1.5));
        }
      }
      keep[r] = !tight.empty() && (2 * count >= int32_t(tight.size()) || far);
      if (keep[r]) {
        for (const std::size_t q : tight) explained[q] = 1;
        ++kept;
        keptAlong += 2 * count < int32_t(tight.size());
      } else {
        unexplained[r] = count;
        ++dropped;
      }
    }
    for (std::size_t bands : {1u, 3u, 7u}) {
      const auto decisions = bs::keep_ranked(picture, ranked, bands, bs::kMaxKeepRounds, nullptr, SIZE_MAX);
      EXPECT_EQ(decisions.kept, keep) << bands << " bands";
      EXPECT_EQ(decisions.unexplained, unexplained) << bands << " bands";
    }
  }
  // Both ways of being kept, and drops.
  EXPECT_GT(kept, 40);
  EXPECT_GT(keptAlong, 0);
  EXPECT_GT(dropped, 20);
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// A candidate's tight pixels are the inked pixels of its colour within 0.75
// pixel of the segment between its node points, however the search finds
// them. Steps in every direction, of several colours crossing, lines across
// the picture, and on two pictures: one with its last node on the last
// pixel, one beyond.
TEST(BackStitchRanking, TightPixelsAreTheLiteralOnes) {
  namespace bs = ext::backstitch;
  const Rgba colours[] = {{20, 20, 20, 255}, {200, 0, 0, 255}, {0, 90, 200, 255}};
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const int width = seed == 1 ? 160 : 166, height = 120;
    Picture p(width, height);
    {
      std::uniform_int_distribution<int> nx(0, width / 4), ny(0, height / 4), step(-24, 24), colour(0, 2);
      StitchPen pen(p);
      for (int i = 0; i < 40; ++i) {
        const int x = nx(rng), y = ny(rng);
        pen.draw(x, y, std::clamp(x + step(rng), 0, width / 4), std::clamp(y + step(rng), 0, height / 4),
                 colours[colour(rng)]);
      }
      // Shallow lines across the picture: rows of over 64 pixels, whose
      // colours lie in several words of the colour store.
      for (int i = 0; i < 4; ++i) pen.draw(0, ny(rng), width / 4, ny(rng), colours[colour(rng)]);
    }
    const bs::Picture picture{p.data(), width, height};
    bs::InkCensus census;
    const bs::Lattice lattice = bs::scan_picture(picture, census);
    std::vector<Candidate> candidates = bs::trace_candidates(picture, lattice, bs::kTraceBudget).candidates;
    ASSERT_GT(candidates.size(), 200u);
    bs::rank_candidates(picture, lattice.ink, candidates);
    for (const Candidate& c : candidates) {
      int32_t tight = 0;
      for_each_literal_tight(picture, lattice.ink, c, [&](int, int) { ++tight; });
      EXPECT_EQ(c.tightPixels, tight) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
  }
}

}  // namespace
}  // namespace tavrin::test

namespace tavrin::test {
namespace {

// Tight pixels worked out by tracing's workers band by band, and the keys
// made as the bands are joined, rank as the joined list does on its own: on
// one worker and on many, on buffers kept from a call over the budget and
// from the call before.
TEST(BackStitchRanking, TightPixelsOfTracedBandsRankAsTheJoinedList) {
  namespace bs = ext::backstitch;
  const Rgba colours[] = {{20, 20, 20, 255}, {200, 0, 0, 255}, {0, 90, 200, 255}};
  const int width = 240, height = 480;
  Picture p(width, height);
  {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> nx(0, width / 8), ny(0, height / 8), step(-24, 24), colour(0, 2);
    StitchPen pen(p);
    for (int i = 0; i < 160; ++i) {
      const int x = nx(rng), y = ny(rng);
      pen.draw(x, y, std::clamp(x + step(rng), 0, width / 8), std::clamp(y + step(rng), 0, height / 8),
               colours[colour(rng)]);
    }
  }
  const bs::Picture picture{p.data(), width, height};
  bs::InkCensus census;
  const bs::Lattice lattice = bs::scan_picture(picture, census);
  std::vector<Candidate> alone = bs::trace_candidates(picture, lattice, bs::kTraceBudget).candidates;
  const bs::RankedCandidates expected = bs::rank_candidates(picture, lattice.ink, alone);
  ASSERT_GT(alone.size(), 1000u);
  ext::WorkerPool pool;
  bs::RankedCandidates kept;
  for (unsigned workers : {1u, 16u}) {
    SCOPED_TRACE(workers);
    ext::SetProcessorCountForTesting(workers, true);
    {
      bs::TightPixels tight(picture, lattice.ink, kept);
      const bs::TraceResult over = bs::trace_candidates(picture, lattice, {1u << 30, 300}, &pool, nullptr, &tight);
      EXPECT_TRUE(over.overBudget);
      EXPECT_TRUE(over.candidates.empty());
    }
    bs::TightPixels tight(picture, lattice.ink, kept);
    bs::TraceResult traced = bs::trace_candidates(picture, lattice, bs::kTraceBudget, &pool, nullptr, &tight);
    kept = bs::rank_candidates(picture, lattice.ink, traced.candidates, &pool, {}, &tight);
    ASSERT_EQ(traced.candidates.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
      ASSERT_EQ(std::tie(traced.candidates[i].tightPixels, traced.candidates[i].id),
                std::tie(alone[i].tightPixels, alone[i].id))
          << i;
    }
    EXPECT_EQ(kept.order, expected.order);
    EXPECT_EQ(kept.topRows, expected.topRows);
    for (std::size_t r = 0; r < alone.size(); ++r) {
      ASSERT_EQ(std::tie(kept.spans[r].top, kept.spans[r].bottom),
                std::tie(expected.spans[r].top, expected.spans[r].bottom))
          << r;
      const auto count = static_cast<std::size_t>(kept.lines[r].tightPixels);
      ASSERT_EQ(count, static_cast<std::size_t>(expected.lines[r].tightPixels)) << r;
      ASSERT_TRUE(std::equal(kept.pixels[r], kept.pixels[r] + count, expected.pixels[r])) << r;
    }
  }
  ext::SetProcessorCountForTesting(0, false);
}

// The ranking is the rule's order (tight lines first, then more tight
// pixels, then shorter, then traced order), on workers or not: short lines
// of many lengths with ties of both counts and lengths (steps of one length
// in different directions), deviations on both sides of 0.75 and on it, and
// hundreds of lines over no ink (of one tight count, so counted into order
// by length): all of traced steps' lengths, whose places among the steps'
// the ranking orders by; and with long lines of over a thousand tight pixels
// and a few lengths no step has, ordered by the whole key.
TEST(BackStitchRanking, OrderIsTheRule) {
  namespace bs = ext::backstitch;
  const Rgba colours[] = {{200, 0, 0, 255}, {0, 90, 200, 255}};
  Picture p(1400, 100);
  std::vector<Candidate> candidates;
  constexpr std::size_t kLongLines = 4;
  {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> nx(0, 40), ny(0, 16), step(-6, 6), colour(0, 1), deviation(0, 4);
    StitchPen pen(p);
    const auto add = [&](int x1, int y1, int x2, int y2, int c, bool draw) {
      Candidate s{x1, y1, x2, y2, key_of(colours[c]), bs::step_length(x2 - x1, y2 - y1), 1, 1, 0,
                  0.25 * deviation(rng)};
      if (draw) pen.draw(x1, y1, x2, y2, colours[c]);
      candidates.push_back(s);
    };
    for (int i = 0; i < 3000; ++i) {
      const int x = nx(rng), y = ny(rng);
      add(x, y, std::clamp(x + step(rng), 0, 40), std::clamp(y + step(rng), 0, 16), colour(rng), i % 3 == 0);
    }
    // Lines over no ink: hundreds of one tight count (0), many of one length.
    for (int i = 0; i < 600; ++i) {
      const int x = 100 + 5 * nx(rng), y = ny(rng);
      add(x, y, std::clamp(x + step(rng), 100, 310), std::clamp(y + step(rng), 0, 16), colour(rng), false);
    }
    // The last kLongLines.
    for (int end : {340, 300, 340, 320}) add(0, 20 + end % 7, end, 20 + end % 7, 0, true);
  }
  const bs::Picture picture{p.data(), p.width, p.height};
  bs::InkCensus census;
  const bs::Lattice lattice = bs::scan_picture(picture, census);
  ext::WorkerPool pool;
  for (const bool beyondSteps : {false, true}) {
    SCOPED_TRACE(beyondSteps);
    std::vector<Candidate> alone = candidates;
    // Beyond: the long lines, a length between two steps' (of a step and a
    // half), a long one and a few steps' made a little longer.
    if (!beyondSteps) {
      alone.resize(alone.size() - kLongLines);
    } else {
      alone[10].length = bs::step_length(3, 0) / 2;
      alone[20].length = 1e6;
      for (std::size_t i = 30; i < alone.size(); i += 500)
        alone[i].length = std::nextafter(alone[i].length, 1e9);
    }
    std::vector<Candidate> pooled = alone;
    const bs::RankedCandidates ranked = bs::rank_candidates(picture, lattice.ink, alone);
    ext::SetProcessorCountForTesting(8, true);
    const bs::RankedCandidates rankedOnWorkers = bs::rank_candidates(picture, lattice.ink, pooled, &pool);
    ext::SetProcessorCountForTesting(0, false);
    if (beyondSteps) ASSERT_GT(alone.back().tightPixels, 1100);
    std::vector<uint32_t> expected(alone.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::sort(expected.begin(), expected.end(), [&](uint32_t i, uint32_t j) {
      const Candidate &a = alone[i], &b = alone[j];
      return std::tuple(!(a.maxDeviation <= 0.75), -a.tightPixels, a.length, i) <
             std::tuple(!(b.maxDeviation <= 0.75), -b.tightPixels, b.length, j);
    });
    EXPECT_EQ(ranked.order, expected);
    EXPECT_EQ(rankedOnWorkers.order, expected);
    for (std::size_t r = 0; r < expected.size(); ++r) {
      ASSERT_EQ(ranked.lines[r].tightPixels, alone[expected[r]].tightPixels) << r;
      ASSERT_EQ(rankedOnWorkers.lines[r].tightPixels, alone[expected[r]].tightPixels) << r;
    }
    // The counts of tops by row, which the workers add up by blocks of rows
    // (long lines reach below the picture, and count in no row).
    std::vector<uint32_t> tops(static_cast<std::size_t>(picture.height), 0);
    for (const bs::RowSpan& s : ranked.spans) {
      if (s.top < picture.height) ++tops[static_cast<std::size_t>(s.top)];
    }
    if (beyondSteps)
      ASSERT_LT(std::accumulate(tops.begin(), tops.end(), std::size_t{0}), ranked.spans.size());
    EXPECT_EQ(ranked.topRows, tops);
    EXPECT_EQ(rankedOnWorkers.topRows, tops);
  }
}

// Trimming with the trims worked out by workers first gives the list and
// count of trimming one segment after another. Overlapping pieces of one
// line trim each other in turn: a piece keeps an end that ran along another
// once that one lost the part along it.
TEST(BackStitchTrimming, WorkersFirstMatchesOneByOne) {
  uint64_t trims = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {2, -1}};
    const Rgba colours[] = {{200, 0, 0, 255}, {0, 90, 200, 255}};
    std::uniform_int_distribution<int> line(0, 3), along(0, 10), len(2, 8), colour(0, 1), count(4, 30);
    Picture p(256, 256);
    std::vector<Candidate> segments;
    {
      StitchPen pen(p);
      for (int i = count(rng); i > 0; --i) {
        const int l = line(rng), a = along(rng), n = len(rng), c = colour(rng);
        const int ox = 4 + 4 * l, oy = 30 + 3 * l;
        Candidate s{ox + a * dirs[l][0], oy + a * dirs[l][1], ox + (a + n) * dirs[l][0], oy + (a + n) * dirs[l][1],
                    key_of(colours[c]), 0, 1, 1, 0, 0};
        if (s.x2 < s.x1 || (s.x2 == s.x1 && s.y2 < s.y1)) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
        s.length = ext::backstitch::step_length(s.x2 - s.x1, s.y2 - s.y1);
        pen.draw(s.x1, s.y1, s.x2, s.y2, colours[c]);
        segments.push_back(s);
      }
    }
    const ext::backstitch::Picture picture{p.data(), p.width, p.height};
    ext::backstitch::InkCensus census;
    const ext::backstitch::Lattice lattice = ext::backstitch::scan_picture(picture, census);
    std::vector<Candidate> oneByOne = segments;
    const uint64_t expected = ext::backstitch::trim_segments_in_order(picture, lattice.ink, oneByOne);
    trims += expected;
    // The notes: the first segments whose ends moved, before and after.
    std::vector<std::array<int32_t, 8>> expectedNotes;
    for (std::size_t i = 0; i < segments.size() && expectedNotes.size() < ext::backstitch::kMaxSelectionNotes; ++i) {
      const Candidate &b = segments[i], &a = oneByOne[i];
      if (std::tie(b.x1, b.y1, b.x2, b.y2) != std::tie(a.x1, a.y1, a.x2, a.y2)) {
        expectedNotes.push_back({b.x1, b.y1, b.x2, b.y2, a.x1, a.y1, a.x2, a.y2});
      }
    }
    for (unsigned workers : {1u, 3u, 8u}) {
      ext::SetProcessorCountForTesting(workers, true);
      std::vector<Candidate> first = segments;
      std::vector<ext::backstitch::TrimNote> notes;
      EXPECT_EQ(ext::backstitch::trim_segments(picture, lattice.ink, first, nullptr, &notes), expected)
          << workers << " workers";
      for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(std::tie(first[i].x1, first[i].y1, first[i].x2, first[i].y2),
                  std::tie(oneByOne[i].x1, oneByOne[i].y1, oneByOne[i].x2, oneByOne[i].y2))
            << workers << " workers, segment " << i;
      }
      std::vector<std::array<int32_t, 8>> got;
      for (const auto& t : notes) got.push_back({t.x1, t.y1, t.x2, t.y2, t.nx1, t.ny1, t.nx2, t.ny2});
      EXPECT_EQ(got, expectedNotes) << workers << " workers";
    }
  }
  ext::SetProcessorCountForTesting(0, false);
  EXPECT_GT(trims, 30u);
}

}  // namespace
}  // namespace tavrin::test
