#include <cstring>

#include "gfx_fixture.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

uint8_t byte_at(Buffer b, int64_t offset) { return static_cast<const uint8_t*>(buffer_get_address(b))[offset]; }

TEST_F(Gfx, SurfaceToBufferIsRgbaRowsTopToBottom) {
  Surface s = target(2, 2);
  draw_set_alpha(1);
  draw_point_colour(1, 0, make_colour_rgb(10, 20, 30));
  draw_set_alpha(128 / 255.0);
  gpu_set_blendmode_ext(bm_one, bm_zero);
  draw_point_colour(0, 1, make_colour_rgb(40, 50, 60));
  surface_reset_target();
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
  for (int i = 0; i < 64 * 16 * 4; ++i) p[12 + i] = static_cast<uint8_t>(i * 7 + i / 256);
  Surface s = surface_create(64, 16);
  buffer_set_surface(in, s, 12);
  EXPECT_EQ(surface_getpixel_ext(s, 1, 0), uint32_t(p[16]) | p[17] << 8 | p[18] << 16 | uint32_t(p[19]) << 24);
  Buffer out = buffer_create(1, buffer_grow, 1);
  buffer_get_surface(out, s, 0);
  ASSERT_EQ(buffer_get_size(out), 64 * 16 * 4);
  EXPECT_EQ(std::memcmp(buffer_get_address(out), p + 12, 64 * 16 * 4), 0);
}

TEST_F(Gfx, BufferSurfaceCopiesRefuseWhatDoesNotFit) {
  Surface s = target(2, 1);
  draw_clear(c_red);
  surface_reset_target();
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
  Buffer big = buffer_create(8, buffer_fixed, 1);
  EXPECT_THROW(buffer_set_surface(big, s, 0), rt::Error);
}

}  // namespace
