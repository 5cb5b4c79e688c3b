/*
 * Checks how a drawn pixel is combined with the one already there. Each table case plants one
 * destination pixel, sets a blend mode or a pair of factors, draws one point over it and compares
 * the packed result. Further tests cover the channel write mask, refused mode numbers and a shader
 * that runs on the source colour before it is written.
 */
#include "gfx_fixture.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

// Red sits in the lowest byte and alpha in the highest, the layout surface_getpixel_ext returns.
uint32_t px(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

struct BlendCase {
  const char* name;
  uint32_t dest;       // pixel before
  Colour colour;       // drawing colour
  double alpha;        // drawing alpha
  int mode, src, dst;  // mode >= 0: gpu_set_blendmode, else the _ext factors
  uint32_t expect;
  // GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
  // struct.
  friend void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }
};

class Blend : public Gfx, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blend, OnePixel) {
  const BlendCase& c = GetParam();
  Surface s = target(1, 1);
  // Written straight into the pixel storage, so the destination is exact and owes nothing to the
  // blending under test.
  reinterpret_cast<uint32_t*>(surface_pixels(s).data)[0] = c.dest;
  if (c.mode >= 0)
    gpu_set_blendmode(c.mode);
  else
    gpu_set_blendmode_ext(c.src, c.dst);
  draw_set_alpha(c.alpha);
  draw_point_colour(0, 0, c.colour);
  EXPECT_EQ(surface_getpixel_ext(s, 0, 0), c.expect)
      << c.name << std::hex << " got " << surface_getpixel_ext(s, 0, 0);
}

const Colour kGrey = make_colour_rgb(100, 150, 200);

// Worked through for half over opaque: alpha 0.5 becomes 128, so white over black gives 255 * 128
// / 255 = 128. The alpha channel gives (128 * 128 + 255 * 127) / 255 = 191.25, stored as 191.
INSTANTIATE_TEST_SUITE_P(
    Modes, Blend,
    ::testing::Values(
        BlendCase{"normal opaque replaces", px(9, 9, 9, 9), kGrey, 1, bm_normal, 0, 0,
                  px(100, 150, 200, 255)},
        BlendCase{"normal half over opaque", px(0, 0, 0, 255), c_white, 0.5, bm_normal, 0, 0,
                  px(128, 128, 128, 191)},
        // Alpha is blended like colour: a_s * a_s + a_d * (1 - a_s).
        BlendCase{"normal half over clear", px(0, 0, 0, 0), c_white, 0.5, bm_normal, 0, 0,
                  px(128, 128, 128, 64)},
        BlendCase{"normal zero alpha keeps", px(1, 2, 3, 4), c_white, 0, bm_normal, 0, 0, px(1, 2, 3, 4)},
        BlendCase{"add saturates", px(200, 10, 0, 255), make_colour_rgb(100, 100, 100), 1, bm_add, 0, 0,
                  px(255, 110, 100, 255)},
        BlendCase{"add half", px(0, 0, 0, 0), c_white, 0.5, bm_add, 0, 0, px(128, 128, 128, 64)},
        // Subtract: d * (1 - s) per channel, alpha included.
        BlendCase{"subtract white cuts to clear", px(50, 60, 70, 255), c_white, 1, bm_subtract, 0, 0,
                  px(0, 0, 0, 0)},
        BlendCase{"subtract black keeps colour, clears alpha", px(50, 60, 70, 255), c_black, 1, bm_subtract,
                  0, 0, px(50, 60, 70, 0)},
        BlendCase{"subtract half alpha", px(0, 0, 0, 255), c_black, 0.5, bm_subtract, 0, 0, px(0, 0, 0, 127)},
        BlendCase{"max", px(100, 100, 100, 255), make_colour_rgb(255, 0, 0), 1, bm_max, 0, 0,
                  px(255, 100, 100, 255)},
        BlendCase{"ext zero, inv src alpha erases by alpha", px(200, 100, 50, 255), c_red, 1, -1, bm_zero,
                  bm_inv_src_alpha, px(0, 0, 0, 0)},
        BlendCase{"ext one, zero copies", px(1, 1, 1, 1), kGrey, 0.5, -1, bm_one, bm_zero,
                  px(100, 150, 200, 128)},
        BlendCase{"ext dest colour multiplies", px(128, 255, 0, 255), c_white, 1, -1, bm_dest_colour, bm_zero,
                  px(128, 255, 0, 255)}),
    CaseName());

TEST_F(Gfx, ColourWriteMaskKeepsMaskedChannels) {
  Surface s = target(2, 1);
  draw_clear_alpha(make_colour_rgb(10, 20, 30), 0);
  // Only alpha is writable now, so the opaque black rectangle raises alpha from 0 to 255 and
  // leaves the colour alone.
  gpu_set_colorwriteenable(false, false, false, true);
  draw_rectangle_colour(0, 0, 1, 0, c_black, c_black, c_black, c_black, false);
  EXPECT_EQ(surface_getpixel_ext(s, 0, 0), px(10, 20, 30, 255));
  gpu_set_colorwriteenable(true, false, true, false);
  // Clearing obeys the mask too: red and blue turn 255, while green stays 20 and alpha stays 255.
  draw_clear_alpha(c_white, 0);
  EXPECT_EQ(surface_getpixel_ext(s, 1, 0), px(255, 20, 255, 255));
}

TEST_F(Gfx, UnknownBlendModesAreRefused) {
  EXPECT_THROW(gpu_set_blendmode(4), rt::Error);
  // Both factors are checked, the source here and the destination in the next call.
  EXPECT_THROW(gpu_set_blendmode_ext(0, bm_one), rt::Error);
  EXPECT_THROW(gpu_set_blendmode_ext(bm_one, 12), rt::Error);
}

TEST_F(Gfx, ShaderEffectChangesSourcePixels) {
  Surface s = target(2, 1);
  // Channels run from 0 to 1, so red (1, 0, 0) turns into (0, 1, 1), which is aqua.
  Shader inv = shader_register("invert", [](ShaderPixel p) {
    return ShaderPixel{1 - p.r, 1 - p.g, 1 - p.b, p.a};
  });
  EXPECT_EQ(shader_find("invert"), inv);
  EXPECT_TRUE(shader_find("none").is_none());
  shader_set(inv);
  draw_point_colour(0, 0, c_red);
  shader_reset();
  draw_point_colour(1, 0, c_red);
  EXPECT_EQ(surface_getpixel(s, 0, 0), c_aqua);
  EXPECT_EQ(surface_getpixel(s, 1, 0), c_red);
}

}  // namespace
