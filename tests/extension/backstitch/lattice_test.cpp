// The hit grid and the node counts of the census against their rule: a node
// is hit when one of the pixels (4 nx - 1 or 4 nx, 4 ny - 1 or 4 ny) is
// inked, on random ink of several widths, one of them wider than the counts'
// periodic hand-over to the totals; and the colour store of the ink bits
// (read with the bit count built for any processor) against the picture.
#include <gtest/gtest.h>

#include <random>

#include "backstitch/lattice.hpp"
#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

namespace bs = ext::backstitch;

TEST(BackStitchLattice, HitGridAndNodeCountsFollowTheRule) {
  const struct {
    int width, height;
    double inkShare;
  } cases[] = {{8, 8, 0.5}, {97, 41, 0.1}, {110, 9, 0.9}, {40000, 9, 0.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::mt19937 rng(unsigned(c.width * 31 + c.height));
    std::bernoulli_distribution inked(c.inkShare);
    std::uniform_int_distribution<int> alpha(0, 255), channel(0, 3);
    Picture picture(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (inked(rng)) picture.set(x, y, {uint8_t(channel(rng)), 9, uint8_t(channel(rng)), uint8_t(alpha(rng))});
      }
    }
    const bs::Picture view{picture.data(), c.width, c.height};
    bs::InkCensus census;
    const bs::Lattice lattice = bs::scan_picture(view, census);
    ASSERT_EQ(lattice.columns, c.width / 4 + 1);
    ASSERT_EQ(lattice.rows, c.height / 4 + 1);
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
    for (int k = 0; k < 3; ++k) {
      for (int n = 0; n <= 4; ++n) EXPECT_EQ(census.nodeInk[k][n], nodeInk[k][n]) << k << ", " << n;
    }
    EXPECT_EQ(census.nodesHit, hits);
    ASSERT_FALSE(lattice.ink.colours.empty());
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (view.inked(x, y)) ASSERT_EQ(lattice.ink.colour(view, x, y), bs::colour_key(view.at(x, y))) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace tavrin::test
