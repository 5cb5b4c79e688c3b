// A batch of lines draws exactly what the same lines drawn one call each
// draw, in order, and the recorder lists them as those calls.
#include <random>

#include "gfx_fixture.hpp"
#include "rt/gfx_recorder.hpp"

using namespace rt;

namespace {

// Flattens a surface row by row, so that two drawings compare with one ==.
std::vector<uint32_t> pixels(Surface s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < surface_get_height(s); ++y)
    for (int x = 0; x < surface_get_width(s); ++x) out.push_back(surface_getpixel_ext(s, x, y));
  return out;
}

// Short and long segments in a few colours, crossing each other and the
// edges, some of length 0.
std::vector<LineSegment> segments() {
  // The fixed seed gives both drawings, and every run, the same lines.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> at(-6, 70), step(-5, 5);
  const Colour colours[] = {Colour(0x0000FF), Colour(0x00FF00), Colour(0xFF8020), c_black};
  std::vector<LineSegment> out;
  for (int i = 0; i < 300; ++i) {
    const double x = at(rng), y = at(rng);
    const bool longOne = i % 7 == 0, zero = i % 23 == 0;
    // Long segments reach up to 60 pixels along each axis. Where both conditions hold, as at i =
    // 0, the length is 0.
    const double dx = zero ? 0 : step(rng) * (longOne ? 12 : 1), dy = zero ? 0 : step(rng) * (longOne ? 12 : 1);
    out.push_back({x, y, x + dx, y + dy, colours[i % 4]});
  }
  return out;
}

using LineBatch = Gfx;

TEST_F(LineBatch, DrawsThePixelsOfOneCallPerLine) {
  const auto list = segments();
  for (double w : {1.0, 2.0, 2.5, 4.0})
    for (double alpha : {1.0, 0.45}) {
      const Surface single = target(64, 64);
      // At alpha 0.45 every crossing shows how often and in which order it was painted, so a batch
      // that merged or reordered lines would differ from the single calls.
      draw_clear(Colour(0x336699));
      draw_set_alpha(alpha);
      for (const LineSegment& g : list) draw_line_width_colour(g.x1, g.y1, g.x2, g.y2, w, g.colour, g.colour);
      draw_set_alpha(1);
      surface_reset_target();
      const Surface batch = target(64, 64);
      draw_clear(Colour(0x336699));
      draw_set_alpha(alpha);
      draw_line_width_colour_batch(list.data(), list.size(), w);
      draw_set_alpha(1);
      surface_reset_target();
      EXPECT_EQ(pixels(single), pixels(batch)) << "width " << w << " alpha " << alpha;
      surface_free(single);
      surface_free(batch);
    }
}

TEST_F(LineBatch, RecordedAsOneLineCallEach) {
  const std::vector<LineSegment> list = {{1, 2, 3, 4, Colour(0x0000FF)}, {5, 6, 7, 8, Colour(0x00FF00)}};
  target(16, 16);
  // Switched on only after the target is set, so the list holds nothing but the line calls.
  gfx::recorder_set_enabled(true);
  draw_line_width_colour_batch(list.data(), 0, 2);  // nothing
  draw_line_width_colour_batch(list.data(), list.size(), 2);
  const auto calls = gfx::recorder_calls();
  gfx::recorder_set_enabled(false);
  // Stops here on a wrong count, as the loop indexes two entries.
  ASSERT_EQ(calls.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].name, "draw_line_width_colour");
    const LineSegment& g = list[i];
    // The recorder keeps arguments as doubles. The colour appears twice because a segment's single
    // colour serves both ends of the line.
    const double c = g.colour.bgr;
    EXPECT_EQ(calls[i].args, (std::vector<double>{g.x1, g.y1, g.x2, g.y2, 2, c, c}));
  }
}

}  // namespace
