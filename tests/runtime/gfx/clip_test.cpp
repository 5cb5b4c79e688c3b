// Drawing through a pushed clip rectangle: the pixels of rectangles that
// tile the target, drawn each through its own clip, are exactly those of the
// same drawing made once, on a surface and through a scaling camera.
#include <array>

#include "gfx_fixture.hpp"

using namespace rt;

namespace {

// Overlapping blits, thick lines, discs and a translucent fill.
void scene(Surface tex) {
  draw_set_alpha(0.6);
  draw_rectangle_colour(3, 2, 57, 41, Colour(0x2040F0), Colour(0x2040F0), Colour(0x2040F0), Colour(0x2040F0), false);
  draw_set_alpha(1);
  draw_surface_ext(tex, 1.5, 2.25, 2, 2, 0, c_white, 1);
  draw_surface_ext(tex, 20, 10, 1.5, 1.5, 0, c_white, 0.7);
  draw_line_width_colour(0, 0, 60, 44, 4.5, Colour(0x00FF00), Colour(0x0000FF));
  draw_line_width_colour(55, 3, 7, 40, 2, c_black, c_black);
  draw_circle_colour(30.3, 22.7, 9.2, c_red, c_red, false);
}

Surface texture() {
  Surface tex = surface_create(9, 7);
  surface_set_target(tex);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      draw_set_alpha((x + y) % 3 ? 1 : 0.5);
      draw_point_colour(x, y, Colour(static_cast<uint32_t>(0x10 * x | 0x1000 * y | 0x800000)));
    }
  draw_set_alpha(1);
  surface_reset_target();
  return tex;
}

std::vector<uint32_t> pixels(Surface s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < surface_get_height(s); ++y)
    for (int x = 0; x < surface_get_width(s); ++x) out.push_back(surface_getpixel_ext(s, x, y));
  return out;
}

// A hole with edges off the pixel grid and the four bands around it.
constexpr std::array<std::array<double, 4>, 5> kTiles = {{{-100, -100, 200, 11.3},
                                                          {-100, 30.5, 200, 200},
                                                          {-100, 11.3, 17.7, 30.5},
                                                          {42.5, 11.3, 200, 30.5},
                                                          {17.7, 11.3, 42.5, 30.5}}};

using DrawClip = Gfx;

TEST_F(DrawClip, TilesDrawnThroughTheirClipsEqualOneDrawing) {
  const Surface tex = texture();
  const Surface whole = target(60, 44);
  scene(tex);
  surface_reset_target();
  const Surface tiled = target(60, 44);
  for (const auto& r : kTiles) {
    draw_clip_push(r[0], r[1], r[2], r[3]);
    scene(tex);
    draw_clip_pop();
  }
  surface_reset_target();
  EXPECT_EQ(pixels(whole), pixels(tiled));
}

// A pixel is kept when its centre lies in the rectangle, left and top edges
// included.
TEST_F(DrawClip, KeepsThePixelsWhoseCentresLieInside) {
  const Surface s = target(6, 4);
  draw_clip_push(2.5, 0.5, 4.5, 2.5);
  draw_rectangle(-10, -10, 20, 20, false);
  draw_clip_pop();
  surface_reset_target();
  EXPECT_EQ(mask(s), (std::vector<std::string>{"..##..", "..##..", "......", "......"}));
}

TEST_F(DrawClip, ClipsNestAndPopRestoresThroughACamera) {
  const Surface tex = texture();
  // A camera of 30 x 22 room pixels shown in a 60 x 44 port: the drawing is
  // scaled by 2, so the clip's edges fall between room pixels.
  show_view(0, 0, 0, 30, 22, 0, 0, 60, 44);
  gfx::application_surface_fit(60, 44);
  auto frame = [&](bool tiled) {
    gfx::begin_view_pass(0);
    draw_clear(Colour(0xFF00FF));
    if (!tiled) {
      scene(tex);
    } else {
      for (const auto& r : kTiles) {
        draw_clip_push(-50, -50, 150, 150);  // an outer clip that takes nothing away
        draw_clip_push(r[0] / 2, r[1] / 2, r[2] / 2, r[3] / 2);
        scene(tex);
        draw_clip_pop();
        draw_clip_pop();
      }
      draw_clip_push(0, 0, 0.2, 0.2);  // keeps no pixel centre
      draw_rectangle_colour(0, 0, 30, 22, c_black, c_black, c_black, c_black, false);
      draw_clip_pop();
    }
    gfx::end_pass();
    return pixels(application_surface);
  };
  const auto once = frame(false);
  EXPECT_EQ(once, frame(true));
  // After the pops the whole port is drawn again.
  gfx::begin_view_pass(0);
  draw_clear(c_black);
  gfx::end_pass();
  for (uint32_t p : pixels(application_surface)) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace
