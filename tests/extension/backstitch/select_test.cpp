// Joining that resumes after each join gives the list and count of joining
// that restarts from the first segment after every join.
#include <gtest/gtest.h>

#include <random>

#include "backstitch/select.hpp"
#include "core/parallel.hpp"

namespace tavrin::test {
namespace {

using ext::backstitch::Candidate;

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
    ASSERT_EQ(literal.size(), resumed.size());
    for (std::size_t i = 0; i < literal.size(); ++i) {
      EXPECT_EQ(std::tie(literal[i].x1, literal[i].y1, literal[i].x2, literal[i].y2, literal[i].colour, literal[i].votes),
                std::tie(resumed[i].x1, resumed[i].y1, resumed[i].x2, resumed[i].y2, resumed[i].colour, resumed[i].votes))
          << i;
    }
  }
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
