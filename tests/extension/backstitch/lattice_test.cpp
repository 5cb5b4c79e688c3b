// The scan against the definitions of what it finds, on every copy of its
// inner loop this processor runs and on 1, 3 and 8 workers: the hit grid by
// rows and by columns and the node counts (a node is hit when one of the
// pixels (4 nx - 1 or 4 nx, 4 ny - 1 or 4 ny) is inked), the ink bits, the
// colour store (read with the bit count built for any processor) and the rest
// of the ink census. On random ink of several widths, one of them wider than
// the node counts' periodic hand-over to the totals, one tall enough for many
// bands, and on strokes that cross 64-pixel words and band edges in long
// runs, with every alpha band's edge values.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "backstitch/lattice.hpp"
#include "core/parallel.hpp"
#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

namespace bs = ext::backstitch;

int band_of(int a) { return a == 0 ? 0 : a < 64 ? 1 : a < 128 ? 2 : a < 254 ? 3 : a == 254 ? 4 : 5; }

// Maximal runs by length 1 .. 16 (16 or more), along rows or columns.
void count_runs(const bs::Picture& view, bool alongRows, uint64_t* runs) {
  const int lines = alongRows ? view.height : view.width, length = alongRows ? view.width : view.height;
  for (int l = 0; l < lines; ++l) {
    int run = 0;
    for (int i = 0; i <= length; ++i) {
      if (i < length && (alongRows ? view.inked(i, l) : view.inked(l, i))) {
        ++run;
      } else if (run > 0) {
        ++runs[std::min(run, 16)];
        run = 0;
      }
    }
  }
}

// `lattice` may hold an earlier picture's scan, whose buffers the scan reuses.
void expect_scan_follows_definitions(const bs::Picture& view, bs::Lattice& lattice) {
  bs::InkCensus census;
  bs::scan_picture(view, census, lattice, nullptr);
  ASSERT_EQ(lattice.columns, view.width / 4 + 1);
  ASSERT_EQ(lattice.rows, view.height / 4 + 1);
  uint64_t nodeInk[3][5] = {}, hits = 0;
  for (int ny = 0; ny < lattice.rows; ++ny) {
    for (int nx = 0; nx < lattice.columns; ++nx) {
      const int n = view.inked(4 * nx - 1, 4 * ny - 1) + view.inked(4 * nx, 4 * ny - 1) +
                    view.inked(4 * nx - 1, 4 * ny) + view.inked(4 * nx, 4 * ny);
      ++nodeInk[(nx & 1) + (ny & 1)][n];
      hits += n > 0;
      ASSERT_EQ(lattice.is_hit(nx, ny), n > 0) << nx << ", " << ny;
    }
  }
  // The grid by columns, its pads clear, read one bit at a time and in the
  // widest loads at both ends.
  const int64_t pad = bs::Lattice::kColumnPad;
  for (int nx = 0; nx < lattice.columns; ++nx) {
    for (int64_t ny = -pad; ny < lattice.rows + pad; ++ny) {
      ASSERT_EQ(lattice.column_bits(nx, ny, 1), uint64_t{lattice.is_hit(nx, ny)}) << nx << ", " << ny;
    }
    for (const int64_t ny : {-pad, lattice.rows + pad - 57}) {
      uint64_t expected = 0;
      for (int r = 0; r < 57; ++r) expected |= uint64_t{lattice.is_hit(nx, ny + r)} << r;
      ASSERT_EQ(lattice.column_bits(nx, ny, 57), expected) << nx << ", " << ny;
    }
  }
  for (int k = 0; k < 3; ++k) {
    for (int n = 0; n <= 4; ++n) EXPECT_EQ(census.nodeInk[k][n], nodeInk[k][n]) << k << ", " << n;
  }
  EXPECT_EQ(census.nodesHit, hits);

  uint64_t alphaBands[6] = {}, inked = 0, xMod8[8] = {}, yMod8[8] = {};
  int minX = view.width, maxX = -1, minY = view.height, maxY = -1, firstX = -1, firstY = -1;
  std::map<uint32_t, uint64_t> colours;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      ++alphaBands[band_of(view.at(x, y)[3])];
      // The bits of pixels x - 3 .. x + 3, some outside the picture.
      const uint64_t near = lattice.ink.bits(x - 3, y, 7);
      for (int d = -3; d <= 3; ++d) ASSERT_EQ((near >> (d + 3)) & 1, view.inked(x + d, y)) << x + d << ", " << y;
      if (!view.inked(x, y)) continue;
      ++inked, ++xMod8[x & 7], ++yMod8[y & 7], ++colours[bs::colour_key(view.at(x, y))];
      if (firstY < 0) firstX = x, firstY = y;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = y;
      ASSERT_EQ(lattice.ink.colour(view, x, y), bs::colour_key(view.at(x, y))) << x << ", " << y;
    }
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(census.alphaBands[i], alphaBands[i]) << i;
  EXPECT_EQ(census.inked, inked);
  EXPECT_EQ(lattice.ink.colours.empty(), inked == 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(census.xMod8[i], xMod8[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(census.yMod8[i], yMod8[i]) << i;
  if (inked == 0) minX = maxX = minY = maxY = 0;
  EXPECT_EQ(std::tuple(census.minX, census.maxX, census.minY, census.maxY, census.firstX, census.firstY),
            std::tuple(minX, maxX, minY, maxY, firstX, firstY));
  std::vector<std::pair<uint32_t, uint64_t>> byCount(colours.begin(), colours.end());
  std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  EXPECT_EQ(census.colours, byCount);
  uint64_t runs[2][17] = {};
  count_runs(view, true, runs[0]);
  count_runs(view, false, runs[1]);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(census.horizontalRuns[i], runs[0][i]) << i;
    EXPECT_EQ(census.verticalRuns[i], runs[1][i]) << i;
  }
}

// Calls fn on every code copy the processor runs and on 1, 3 and 8
// workers.
template <class Fn>
void on_every_scan(Fn&& fn) {
  for_each_code_copy([&](bs::CodeCopy) {
    for (unsigned workers : {1u, 3u, 8u}) {
      SCOPED_TRACE(testing::Message() << workers << " workers");
      ext::SetProcessorCountForTesting(workers, true);
      fn();
    }
  });
  ext::SetProcessorCountForTesting(0, false);
}

const uint8_t kEdgeAlphas[] = {0, 1, 63, 64, 127, 128, 129, 200, 253, 254, 255};

TEST(BackStitchLattice, ScanFollowsTheDefinitionsOnRandomInk) {
  const struct {
    int width, height;
    double inkShare;
  } cases[] = {{8, 8, 0.5},   {97, 41, 0.1},   {110, 9, 0.9},   {40000, 9, 0.05},
               {64, 70, 0.3}, {130, 13, 0.97}, {75, 1003, 0.05}};
  // One lattice for all: each scan reuses what the one before left.
  bs::Lattice lattice;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::mt19937 rng(unsigned(c.width * 31 + c.height));
    std::bernoulli_distribution inked(c.inkShare), edge(0.3);
    std::uniform_int_distribution<int> alpha(0, 255), channel(0, 3), edgeAlpha(0, std::size(kEdgeAlphas) - 1);
    Picture picture(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (!inked(rng)) continue;
        const auto a = uint8_t(edge(rng) ? kEdgeAlphas[edgeAlpha(rng)] : alpha(rng));
        picture.set(x, y, {uint8_t(channel(rng)), 9, uint8_t(channel(rng)), a});
      }
    }
    const bs::Picture view{picture.data(), c.width, c.height};
    on_every_scan([&] { expect_scan_follows_definitions(view, lattice); });
  }
}

// Long strokes across words and band edges: runs past 16 pixels, runs that
// end on a row's last pixel or a word's, colours that change within a run.
TEST(BackStitchLattice, ScanFollowsTheDefinitionsOnLongStrokes) {
  const struct {
    int width, height;
  } cases[] = {{128, 64}, {191, 150}, {65, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::mt19937 rng(unsigned(c.width + 7 * c.height));
    std::uniform_int_distribution<int> x(0, c.width - 1), y(0, c.height - 1), length(1, 90), channel(0, 2),
        edgeAlpha(0, std::size(kEdgeAlphas) - 1);
    Picture picture(c.width, c.height);
    for (int i = 0; i < 40; ++i) {
      const Rgba colour{uint8_t(40 * channel(rng)), 1, 2, kEdgeAlphas[edgeAlpha(rng)]};
      if (i % 2 == 0) {
        picture.fill_rect(x(rng), y(rng), length(rng), 1 + i % 3, colour);
      } else {
        picture.fill_rect(x(rng), y(rng), 1 + i % 3, length(rng), colour);
      }
    }
    // The last column and the last row inked to their ends.
    picture.fill_rect(c.width - 1, 0, 1, c.height, {7, 7, 7, 255});
    picture.fill_rect(0, c.height - 1, c.width, 1, {8, 8, 8, 128});
    const bs::Picture view{picture.data(), c.width, c.height};
    bs::Lattice lattice;
    on_every_scan([&] { expect_scan_follows_definitions(view, lattice); });
  }
}

}  // namespace
}  // namespace tavrin::test
