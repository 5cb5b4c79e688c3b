// Nearest-sampled blits whose columns follow a regular pattern (each texel
// repeated a whole number of times, or every other texel) are copied by
// vector code that skips the column table, and the empty pieces of a source
// row and translucent fills of one colour are vector code too. Each scene is drawn with the vector code
// off (the per-column reference) and on, over the same noisy target, and the
// pictures must match byte for byte.
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx_fixture.hpp"
#include "rt/gfx_vector.hpp"

using namespace rt;

namespace {

constexpr int kW = 200, kH = 120;

uint32_t noise(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s ^ (s >> 15);
}

// 70 x 9: three pieces of 32 columns and a partial one. Rows mix runs of
// opaque, empty and translucent pixels; rows 3-5 are empty but for one
// faint pixel at the last column of the second piece (row 3), the first of
// the third (row 4) and the partial piece (row 5); row 6 is empty.
Surface source() {
  constexpr int w = 70, h = 9;
  Surface s = surface_create(w, h);
  auto* px = reinterpret_cast<uint32_t*>(surface_pixels(s).data);
  uint32_t n = 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = noise(n) & 0xFFFFFFu, a = 0;
      if (y < 3 || y > 6) {
        // Opaque, empty, translucent or either, in runs of three.
        const uint32_t kind = (x / 3 + y) % 4, r = noise(n);
        a = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? (r & 0xFF) : (r % 2 == 0 ? 255 : 0);
      } else if ((y == 3 && x == 63) || (y == 4 && x == 64) || (y == 5 && x == 69)) {
        a = 1;
      }
      px[y * w + x] = c | (a << 24);
    }
  return s;
}

std::vector<uint32_t> picture(Surface s) {
  const auto* px = reinterpret_cast<const uint32_t*>(surface_pixels(s).data);
  return {px, px + int64_t{surface_get_width(s)} * surface_get_height(s)};
}

struct Case {
  const char* name;
  std::function<void(Surface)> draw;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

void surf(Surface s, double x, double y, double sx, double sy, Colour c = c_white, double a = 1) {
  draw_surface_ext(s, x, y, sx, sy, 0, c, a);
}

const Colour kTint = make_colour_rgb(250, 130, 40);

class SampledColumns : public Gfx, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    gfx::set_vector_level(2);
    Gfx::TearDown();
  }
  // The target after the scene, drawn with the given vector level from a
  // fresh or an already drawn source.
  std::vector<uint32_t> draw(int level, bool warm) {
    gfx::reset();
    gfx::set_vector_level(level);
    Surface src = source();
    if (warm) draw_once(src);
    Surface dst = target(kW, kH);
    auto* px = reinterpret_cast<uint32_t*>(surface_pixels(dst).data);
    uint32_t n = 11;
    for (int i = 0; i < kW * kH; ++i) px[i] = noise(n);
    GetParam().draw(src);
    surface_reset_target();
    return picture(dst);
  }
};

TEST_P(SampledColumns, VectorCopiesMatchThePerColumnPath) {
  for (bool warm : {false, true}) {
    const std::vector<uint32_t> reference = draw(0, warm);
    for (int level : {1, 2}) EXPECT_EQ(draw(level, warm), reference) << "level " << level << " warm " << warm;
  }
}

const Case kCases[] = {
    {"enlarged_2_3_4_5_8",
     [](Surface s) {
       surf(s, 0, 0, 2, 2);
       surf(s, 3, 20, 3, 1);
       surf(s, 1, 30, 4, 4);
       surf(s, 2, 68, 5, 3);
       surf(s, 6, 98, 8, 2);
     }},
    {"halved",
     [](Surface s) {
       surf(s, 150, 3, 0.5, 0.5);
       surf(s, 151, 20, 0.5, 2);
     }},
    // Sub-pixel places start and end the columns part-way into a texel's run.
    {"sub_pixel_places",
     [](Surface s) {
       surf(s, 1.5, 0.25, 2, 2);
       surf(s, 0.3, 20.7, 4, 3);
       surf(s, 2.75, 50, 3, 3);
       surf(s, 10.6, 90.4, 0.5, 1);
       surf(s, 7.49, 100, 5, 1);
     }},
    // Cut by each edge of the target, on and off whole pixels.
    {"clipped_left_top",
     [](Surface s) {
       surf(s, -7, -3, 4, 4);
       surf(s, -13.5, 50, 2, 2);
       surf(s, -9, 80, 0.5, 0.5);
     }},
    {"clipped_right_bottom",
     [](Surface s) {
       surf(s, 150, 100, 4, 4);
       surf(s, 171.25, 40, 2, 3);
       surf(s, 183, 110.5, 0.5, 1);
       surf(s, 197, 2, 3, 3);
     }},
    {"tinted_and_faded",
     [](Surface s) {
       surf(s, 0, 0, 4, 4, kTint, 1);
       surf(s, 2.5, 40, 2, 2, c_white, 0.5);
       surf(s, 150, 60, 0.5, 0.5, kTint, 0.7);
       surf(s, 5, 80, 3, 2, kTint, 0.3);
     }},
    {"parts",
     [](Surface s) {
       draw_surface_part_ext(s, 5, 1, 37, 7, 1, 1, 4, 4, c_white, 1);
       draw_surface_part_ext(s, 31, 0, 39, 9, 3.5, 40, 2, 2, kTint, 0.8);
       draw_surface_part_ext(s, 33, 2, 31, 7, 140, 60, 0.5, 3, c_white, 1);
     }},
    // Through a view whose camera is off whole pixels and scales the room.
    {"through_view",
     [](Surface s) {
       Surface t = surface_get_target();
       surface_reset_target();
       show_view(0, -2.5, 1.25, 100, 60, 0, 0, 200, 120);
       view_set_surface_id(0, t);
       gfx::begin_view_pass(0);
       surf(s, 0, 0, 2, 2);
       surf(s, 10.5, 30, 1, 1);
       surf(s, 60, 40, 0.25, 0.5);
       gfx::end_pass();
       view_set_visible(0, false);
       surface_set_target(t);
     }},
    // One translucent colour over runs of every length, cut by the edges.
    {"translucent_fills",
     [](Surface) {
       draw_set_colour(kTint);
       draw_set_alpha(0.45);
       draw_rectangle(-3, -2, 7, 130, false);
       draw_rectangle(3, 4, 196.5, 9, false);
       for (int w = 0; w < 20; ++w) draw_rectangle(12 + w, 14 + 5 * w, 12 + 2 * w, 16 + 5 * w, false);
       draw_set_alpha(0.8);
       draw_rectangle(150, 100, 230, 140, false);
       draw_line_width(40, 30, 190, 110, 3);
       draw_set_alpha(1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenes, SampledColumns, ::testing::ValuesIn(kCases), CaseName{});

}  // namespace
