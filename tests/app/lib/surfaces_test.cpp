/*
 * Checks the helpers that free surfaces and buffers, create a surface with a logged call stack,
 * and read one pixel with its alpha. The graphics state is reset before and after each test, so
 * surfaces left by one test cannot affect the next.
 */
#include <gtest/gtest.h>

#include "lib/buffers.hpp"
#include "lib/surfaces.hpp"
#include "shell/controller.hpp"
#include "lib_test_support.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"

using namespace tavrin;

class SurfaceHelpers : public ::testing::Test {
 protected:
  void SetUp() override { rt::gfx::reset(); }
  void TearDown() override { rt::gfx::reset(); }
};

TEST_F(SurfaceHelpers, FreeIfExists) {
  delete_surface(rt::Surface::none());
  rt::Surface s = rt::surface_create(4, 4);
  delete_surface(s);
  EXPECT_FALSE(rt::surface_exists(s));
  // The handle is already dead here, and deleting it once more must do no harm.
  delete_surface(s);

  rt::Surface lost = rt::surface_create(4, 4);
  // Surfaces can vanish without the program freeing them, which leaves a handle to nothing.
  rt::gfx::lose_all_surfaces();
  EXPECT_NO_THROW(delete_surface(lost));
}

TEST_F(SurfaceHelpers, SurfaceAndBufferAreFreedIndependently) {
  rt::Buffer b = rt::buffer_create(4, rt::buffer_fixed, 1);
  delete_surface_buffer(rt::Surface::none(), b);
  EXPECT_FALSE(rt::buffer_exists(b));
  rt::Surface s = rt::surface_create(2, 2);
  delete_surface_buffer(s, rt::Buffer::none());
  EXPECT_FALSE(rt::surface_exists(s));
}

TEST_F(SurfaceHelpers, CreateDebugLogsACallStackBlock) {
  DebugCapture out;
  Controller control;
  rt::Surface s = surface_create_debug(control.lib, 3, 5);
  EXPECT_EQ(rt::surface_get_width(s), 3);
  EXPECT_EQ(rt::surface_get_height(s), 5);
  ASSERT_FALSE(out.lines.empty());
  EXPECT_EQ(out.lines[0], "\n--- 0.) ---");
  rt::surface_free(s);
}

TEST_F(SurfaceHelpers, PixelWithAlpha) {
  rt::Surface s = rt::surface_create(2, 2);
  // Four pixels of 4 bytes each, row by row, so pixel (1, 0) starts at byte 4.
  rt::Buffer px = rt::buffer_create(16, rt::buffer_fixed, 1);
  const uint8_t pixel[] = {10, 20, 30, 128};
  for (int i = 0; i < 4; ++i) rt::buffer_poke(px, 4 + i, rt::buffer_u8, pixel[i]);  // pixel (1, 0)
  rt::buffer_set_surface(px, s, 0);
  auto [colour, alpha] = surface_getpixel_with_alpha(s, 1, 0);
  // Red sits in the lowest byte of the colour, so the sum is 1,971,210. Alpha stays on the 0 to
  // 255 scale.
  EXPECT_EQ(colour, 10 + 20 * 256 + 30 * 65536);
  EXPECT_EQ(alpha, 128);
  auto [c0, a0] = surface_getpixel_with_alpha(s, 0, 0);
  EXPECT_EQ(c0, 0);
  EXPECT_EQ(a0, 0);
  rt::buffer_delete(px);
  rt::surface_free(s);
}
