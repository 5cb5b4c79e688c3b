/*
 * Checks copies between buffers and surfaces, then uses those copies to test the renderer's
 * long-row drawing. The later tests load pseudo-random pixels through a buffer, draw one surface
 * onto another and recompute every result pixel with plain integer arithmetic. Seeds are fixed, so
 * a failure repeats exactly.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_fixture.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

uint8_t byte_at(Buffer b, int64_t offset) {
  return static_cast<const uint8_t*>(buffer_get_address(b))[offset];
}

TEST_F(Gfx, SurfaceToBufferIsRgbaRowsTopToBottom) {
  Surface s = target(2, 2);
  draw_set_alpha(1);
  draw_point_colour(1, 0, make_colour_rgb(10, 20, 30));
  // Chosen so that the stored alpha is exactly the byte 128.
  draw_set_alpha(128 / 255.0);
  // With factors one and zero the source is stored unscaled. Normal blending over the clear pixel
  // would halve it, turning red 40 into 20.
  gpu_set_blendmode_ext(bm_one, bm_zero);
  draw_point_colour(0, 1, make_colour_rgb(40, 50, 60));
  surface_reset_target();
  // The odd offset of 3 shows that pixel data need not start on a four-byte boundary.
  Buffer b = buffer_create(3 + 16, buffer_fixed, 1);
  buffer_get_surface(b, s, 3);
  const uint8_t expect[16] = {0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(byte_at(b, 3 + i), expect[i]) << i;
  EXPECT_EQ(buffer_get_used_size(b), 19);
}

TEST_F(Gfx, BufferRoundTripKeepsEveryByte) {
  // Every value of every channel, alpha included, survives buffer -> surface -> buffer.
  Buffer in = buffer_create(64 * 16 * 4 + 12, buffer_fixed, 1);
  auto* p = static_cast<uint8_t*>(buffer_get_address(in));
  // Within 256 bytes a channel gets 64 values, 4 apart, since its index moves by 4. Adding i / 256
  // shifts them by one in each following block, so four blocks cover all 256 values, and there are
  // 16 blocks.
  for (int i = 0; i < 64 * 16 * 4; ++i) p[12 + i] = static_cast<uint8_t>(i * 7 + i / 256);
  Surface s = surface_create(64, 16);
  buffer_set_surface(in, s, 12);
  EXPECT_EQ(surface_getpixel_ext(s, 1, 0),
            uint32_t(p[16]) | p[17] << 8 | p[18] << 16 | uint32_t(p[19]) << 24);
  // Starts at one byte, so the copy has to grow it to the full 4096.
  Buffer out = buffer_create(1, buffer_grow, 1);
  buffer_get_surface(out, s, 0);
  // Must stop the test on failure, because memcmp below reads that many bytes.
  ASSERT_EQ(buffer_get_size(out), 64 * 16 * 4);
  EXPECT_EQ(std::memcmp(buffer_get_address(out), p + 12, 64 * 16 * 4), 0);
}

TEST_F(Gfx, BufferSurfaceCopiesRefuseWhatDoesNotFit) {
  Surface s = target(2, 1);
  draw_clear(c_red);
  surface_reset_target();
  // The 2 x 1 surface needs 8 bytes, so this is one short. The INT64_MAX case below also covers an
  // offset to which a size cannot be added without overflow.
  Buffer small = buffer_create(7, buffer_fixed, 1);
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  for (const Case& c : std::vector<Case>{
           {"get into a short fixed buffer", [&] { buffer_get_surface(small, s, 0); }},
           {"get at an offset past the end", [&] { buffer_get_surface(small, s, 100); }},
           {"get at a negative offset", [&] { buffer_get_surface(small, s, -1); }},
           {"set from a short buffer", [&] { buffer_set_surface(small, s, 0); }},
           {"set from past the end", [&] { buffer_set_surface(small, s, INT64_MAX); }},
           {"set from a missing buffer", [&] { buffer_set_surface(Buffer(999), s, 0); }},
           {"get from a missing surface", [&] { buffer_get_surface(small, Surface(999), 0); }},
       }) {
    EXPECT_THROW(c.call(), rt::Error) << c.name;
  }
  // Nothing was written either way.
  EXPECT_EQ(byte_at(small, 0), 0);
  EXPECT_EQ(surface_getpixel(s, 0, 0), c_red);
  gfx::lose_all_surfaces();
  // Big enough for the surface, so the refusal can only come from the surface being lost.
  Buffer big = buffer_create(8, buffer_fixed, 1);
  EXPECT_THROW(buffer_set_surface(big, s, 0), rt::Error);
}

}  // namespace

namespace {

// Blending long runs (taken four pixels at a time) gives, pixel by pixel,
// out = round((S * S_a + D * (255 - S_a)) / 255) on all four channels.
TEST_F(Gfx, LongRunsBlendLikeSinglePixels) {
  // 67 is 16 * 4 + 3, so each row ends in three pixels that do not fill a group of four.
  const int w = 67, h = 61;
  auto fill = [&](Surface s, uint32_t seed) {
    Buffer b = buffer_create(w * h * 4, buffer_fixed, 1);
    auto* p = static_cast<uint8_t*>(buffer_get_address(b));
    for (int i = 0; i < w * h * 4; ++i) {
      // Unsigned arithmetic wraps by definition. The byte is taken from bit 16 up because the low
      // bits of such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      p[i] = static_cast<uint8_t>(seed >> 16);
    }
    // Some whole groups of four fully opaque or fully clear, to cover the shortcuts.
    for (int i = 0; i < 4; ++i) p[4 * i + 3] = 255, p[4 * (4 + i) + 3] = 0;
    buffer_set_surface(b, s, 0);
    buffer_delete(b);
  };
  Surface src = surface_create(w, h), dst = surface_create(w, h);
  fill(src, 7);
  fill(dst, 99);
  std::vector<uint32_t> before(w * h), source(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Both images are saved first, since drawing overwrites dst.
      before[y * w + x] = surface_getpixel_ext(dst, x, y);
      source[y * w + x] = surface_getpixel_ext(src, x, y);
    }
  surface_set_target(dst);
  draw_surface(src, 0, 0);
  surface_reset_target();
  for (int i = 0; i < w * h; ++i) {
    uint32_t s = source[i], d = before[i], sa = s >> 24, expect = 0;
    for (int c = 0; c < 4; ++c) {
      // Adding 127 before dividing by 255 rounds to nearest, and an odd divisor allows no ties.
      // For S = 200, D = 101 and S_a = 128 the sum is 38427, or 150.69 after division, and the
      // result is 151.
      uint32_t v = (((s >> (8 * c)) & 255) * sa + ((d >> (8 * c)) & 255) * (255 - sa) + 127) / 255;
      expect |= v << (8 * c);
    }
    EXPECT_EQ(surface_getpixel_ext(dst, i % w, i / w), expect) << i;
  }
}

}  // namespace

namespace {

// Bilinear enlargement over long rows matches the per-pixel rule: 8-bit
// weights, each mix rounded, horizontal first, taps clamped at the edges.
TEST_F(Gfx, BilinearRowsMatchThePerPixelRule) {
  const int w = 29, h = 5, scale = 3;
  Buffer b = buffer_create(w * h * 4, buffer_fixed, 1);
  auto* p = static_cast<uint8_t*>(buffer_get_address(b));
  uint32_t seed = 5;
  for (int i = 0; i < w * h * 4; ++i) {
    seed = seed * 1103515245u + 12345u;
    p[i] = static_cast<uint8_t>(seed >> 16);
  }
  for (int i = 0; i < w * h; ++i) p[4 * i + 3] = 255;  // opaque, so the target shows the sample
  Surface src = surface_create(w, h), dst = surface_create(w * scale, h * scale);
  buffer_set_surface(b, src, 0);
  surface_set_target(dst);
  gpu_set_texfilter(true);
  draw_surface_stretched(src, 0, 0, w * scale, h * scale);
  surface_reset_target();
  auto texel = [&](int x, int y, int c) { return p[4 * (y * w + x) + c]; };
  auto mix = [](int a, int b, int wt) { return (a * (256 - wt) + b * wt + 128) >> 8; };
  // Texel centres lie at half units, hence the shift by 0.5. Target column 5 at scale 3 gives u =
  // 1.833 and f = 1.333, so texels 1 and 2 mix with weight 85. Column 0 gives f = -0.333, and both
  // taps clamp to texel 0.
  auto tap = [](double u, int n, int& i0, int& i1, int& wt) {
    double f = u - 0.5, fl = std::floor(f);
    wt = static_cast<int>((f - fl) * 256.0);
    i0 = std::clamp(static_cast<int>(fl), 0, n - 1);
    i1 = std::clamp(static_cast<int>(fl) + 1, 0, n - 1);
  };
  for (int py = 0; py < h * scale; ++py)
    for (int px = 0; px < w * scale; ++px) {
      int x0, x1, wx, y0, y1, wy;
      tap((px + 0.5) / scale, w, x0, x1, wx);
      tap((py + 0.5) / scale, h, y0, y1, wy);
      uint32_t expect = 0;
      for (int c = 0; c < 4; ++c) {
        // The order matters: each mix rounds to 8 bits, so going vertically first could differ by
        // one.
        int top = mix(texel(x0, y0, c), texel(x1, y0, c), wx),
            bot = mix(texel(x0, y1, c), texel(x1, y1, c), wx);
        expect |= static_cast<uint32_t>(mix(top, bot, wy)) << (8 * c);
      }
      ASSERT_EQ(surface_getpixel_ext(dst, px, py), expect) << px << "," << py;
    }
}

}  // namespace
