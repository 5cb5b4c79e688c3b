// The one drawing rule of back-stitch layers: node n on pixel 4n - 1, node 0
// on pixel 0, a one-pixel line of the thread colour between them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "lib/back_stitch_draw.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"

using namespace tavrin;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

class BackStitchDraw : public ::testing::Test {
 protected:
  void SetUp() override { rt::gfx::reset(); }
  void TearDown() override { rt::gfx::reset(); }

  // The pixels a stitch covers on an empty w x h layer, each checked to hold
  // the thread colour at full alpha.
  static PixelSet covered(int w, int h, int x1, int y1, int x2, int y2) {
    const rt::Colour thread = rt::make_colour_rgb(200, 40, 7);
    const rt::Surface s = rt::surface_create(w, h);
    rt::surface_set_target(s);
    draw_back_stitch(x1, y1, x2, y2, thread);
    rt::surface_reset_target();
    PixelSet set;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = rt::surface_getpixel_ext(s, x, y);
        if (p == 0) continue;
        EXPECT_EQ(p, thread.bgr | 0xFF000000u) << x << "," << y;
        set.insert({x, y});
      }
    rt::surface_free(s);
    return set;
  }
};

TEST_F(BackStitchDraw, NodePixels) {
  const std::pair<int, int> table[] = {{0, 0}, {1, 3}, {2, 7}, {5, 19}, {-3, 0}};
  for (auto [node, pixel] : table) EXPECT_EQ(back_stitch_node_pixel(node), pixel) << node;
}

TEST_F(BackStitchDraw, StraightStitchesCoverTheirNodePixels) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    PixelSet pixels;
  };
  const Case cases[] = {
      {"one half-stitch across", 3, 5, 4, 5, {{11, 19}, {12, 19}, {13, 19}, {14, 19}, {15, 19}}},
      {"down, drawn upwards", 2, 2, 2, 1, {{7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}}},
      {"along the top outer line", 0, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}},
      {"diagonal", 1, 1, 2, 2, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
      {"up-right diagonal", 1, 2, 2, 1, {{3, 7}, {4, 6}, {5, 5}, {6, 4}, {7, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(covered(24, 24, c.x1, c.y1, c.x2, c.y2), c.pixels) << c.name;
}

// Every direction: both end pixels drawn, every pixel within half a pixel of
// the line between them, one pixel per step of the longer axis at least, the
// same pixels whichever end the stitch is drawn from.
TEST_F(BackStitchDraw, EveryDirectionIsAThinLineBetweenTheNodePixels) {
  const int x1 = 7, y1 = 7;
  for (int dx = -6; dx <= 6; ++dx)
    for (int dy = -6; dy <= 6; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const int x2 = x1 + dx, y2 = y1 + dy;
      const PixelSet forward = covered(64, 64, x1, y1, x2, y2);
      EXPECT_EQ(forward, covered(64, 64, x2, y2, x1, y1)) << dx << "," << dy;
      const double ax = double(back_stitch_node_pixel(x1)), ay = double(back_stitch_node_pixel(y1));
      const double bx = double(back_stitch_node_pixel(x2)), by = double(back_stitch_node_pixel(y2));
      EXPECT_TRUE(forward.count({int(ax), int(ay)}) && forward.count({int(bx), int(by)})) << dx << "," << dy;
      EXPECT_GE(forward.size(), std::size_t(std::max(std::abs(bx - ax), std::abs(by - ay)) + 1));
      const double len = std::hypot(bx - ax, by - ay);
      for (auto [x, y] : forward) {
        const double off = std::fabs((x - ax) * (by - ay) - (y - ay) * (bx - ax)) / len;
        EXPECT_LE(off, 0.5) << dx << "," << dy << " pixel " << x << "," << y;
      }
    }
}

}  // namespace
