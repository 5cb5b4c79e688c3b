// A batch of opaque lines is drawn once into a layer and the layer laid over
// the target again while the lines and the target's geometry stay the same.
// Whatever the drawing state, the background under the lines and the lists
// drawn in between, the target must get exactly the pixels of the same lines
// drawn one call each.
#include <functional>
#include <random>

#include "gfx_fixture.hpp"
#include "rt/gfx_frame.hpp"

using namespace rt;

namespace {

constexpr int kW = 64, kH = 48;

std::vector<uint32_t> pixels(Surface s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < surface_get_height(s); ++y)
    for (int x = 0; x < surface_get_width(s); ++x) out.push_back(surface_getpixel_ext(s, x, y));
  return out;
}

// Every pixel its own colour and alpha (some clear, some translucent).
void background(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF), alpha(0, 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      draw_set_alpha(alpha(rng) / 3.0);
      draw_point_colour(x, y, Colour(colour(rng)));
    }
  draw_set_alpha(1);
}

// Lines crossing each other and the edges, some of length 0, one with far
// ends and one not a number; `shift` moves them all.
std::vector<LineSegment> lines(uint32_t seed, double shift) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> at(-6, 70), step(-9, 9);
  const Colour colours[] = {Colour(0x0000FF), Colour(0x00FF00), Colour(0xFF8020), c_black, Colour(0x123456)};
  std::vector<LineSegment> out;
  for (int i = 0; i < 200; ++i) {
    const double x = at(rng) + shift, y = at(rng), dx = i % 19 == 0 ? 0 : step(rng), dy = i % 19 == 0 ? 0 : step(rng);
    out.push_back({x, y, x + dx, y + dy, colours[i % 5]});
  }
  out.push_back({-1e13, 5, 1e13, 30, Colour(0x445566)});
  out.push_back({std::nan(""), 5, 20, 30, Colour(0x665544)});
  return out;
}

void one_call_each(const std::vector<LineSegment>& list, double w) {
  for (const LineSegment& g : list) draw_line_width_colour(g.x1, g.y1, g.x2, g.y2, w, g.colour, g.colour);
}
void batched(const std::vector<LineSegment>& list, double w) {
  draw_line_width_colour_batch(list.data(), list.size(), w);
}

struct Case {
  const char* name;
  double width, alpha;
  std::function<void()> state;  // set before the lines
};

using LineLayer = Gfx;

TEST_F(LineLayer, RedrawsOverAnyBackgroundAsOneCallPerLine) {
  const Shader grey = shader_register("grey", [](ShaderPixel p) {
    const float v = (p.r + p.g + p.b) / 3;
    return ShaderPixel{v, v, v, p.a};
  });
  const Case cases[] = {
      {"width 1", 1, 1, [] {}},
      {"width 2", 2, 1, [] {}},
      {"clipped", 2, 1, [] { draw_clip_push(7.5, 5.25, 50.5, 33.7); }},
      {"width 2.5", 2.5, 1, [] {}},
      {"width 4", 4, 1, [] {}},
      {"width 0", 0, 1, [] {}},
      {"translucent", 2, 0.45, [] {}},
      {"added", 2, 1, [] { gpu_set_blendmode(bm_add); }},
      {"own factors", 2, 1, [] { gpu_set_blendmode_ext(bm_src_alpha, bm_zero); }},
      {"no alpha writes", 2, 1, [] { gpu_set_colorwriteenable(true, true, true, false); }},
      {"shaded", 2, 1, [&] { shader_set(grey); }},
  };
  const auto list = lines(3, 0), other = lines(4, 1.5), third = lines(5, -2);
  for (const Case& k : cases) {
    const Surface reference = target(kW, kH);
    surface_reset_target();
    const Surface drawn = target(kW, kH);
    surface_reset_target();
    // The list over three backgrounds, with two other lists drawn in between
    // the second and third time (they take the kept layers' places).
    for (uint32_t round = 0; round < 3; ++round) {
      for (const bool batch : {false, true}) {
        surface_set_target(batch ? drawn : reference);
        background(round);
        k.state();
        draw_set_alpha(k.alpha);
        (batch ? batched : one_call_each)(list, k.width);
        if (round == 1)
          for (const auto* l : {&other, &third}) (batch ? batched : one_call_each)(*l, k.width);
        draw_set_alpha(1);
        if (std::string(k.name) == "clipped") draw_clip_pop();
        gpu_set_blendmode(bm_normal);
        gpu_set_colorwriteenable(true, true, true, true);
        shader_reset();
        surface_reset_target();
      }
      EXPECT_EQ(pixels(reference), pixels(drawn)) << k.name << ", round " << round;
    }
    surface_free(reference);
    surface_free(drawn);
  }
}

// Through a scaling, moving camera into the application surface, drawn as
// the program draws: held in a frame capture and drawn at its end.
TEST_F(LineLayer, RedrawsThroughACameraInAFrameCapture) {
  const auto list = lines(6, 0);
  gfx::application_surface_fit(kW, kH);
  const Camera cam = show_view(0, 0, 0, kW / 2.0, kH / 2.0, 0, 0, kW, kH);
  auto frame = [&](uint32_t seed, double viewX, bool batch) {
    camera_set_view_pos(cam, viewX, 0);
    gfx::frame_capture_begin();
    gfx::begin_view_pass(0);
    draw_clear_alpha(c_black, 0);
    background(seed);
    (batch ? batched : one_call_each)(list, 1.5);
    gfx::end_pass();
    gfx::frame_capture_end();
    return pixels(application_surface);
  };
  for (const double viewX : {0.0, 0.0, 3.25, 3.25, 0.0})
    for (uint32_t seed : {1u, 2u}) {
      const auto reference = frame(seed, viewX, false);
      EXPECT_EQ(reference, frame(seed, viewX, true)) << "view at " << viewX << ", background " << seed;
    }
}

}  // namespace
