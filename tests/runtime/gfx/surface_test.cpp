/*
 * Checks the life of surfaces and what can be done with them: creating, resizing, freeing, losing,
 * targeting, copying, reading and saving. Handles are the shared thread: a freed or lost surface
 * keeps its handle value but no longer exists, queries on it give neutral answers, and using a
 * lost one as a target or a source throws. Many cases first paint a surface, so that memory left
 * uncleared would show as nonzero pixels. The application surface is treated apart, since it lies
 * at the bottom of the target stack and can be lost but not freed by the caller.
 */
#include <stb_image.h>

#include <algorithm>
#include <filesystem>

#include "gfx_fixture.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

struct SizeCase {
  int w, h;
  bool ok;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.w << " x " << c.h; }
};

class SurfaceSize : public Gfx, public ::testing::WithParamInterface<SizeCase> {};

// The limit of 16384 is inclusive on each side. The case with both sides at -16384 has a positive
// product, so a check of the area alone would let it through.
TEST_P(SurfaceSize, CreateRefusesEmptyAndOversized) {
  const SizeCase& c = GetParam();
  if (c.ok) {
    Surface s = surface_create(c.w, c.h);
    EXPECT_TRUE(surface_exists(s));
    EXPECT_EQ(surface_get_width(s), c.w);
    EXPECT_EQ(surface_get_height(s), c.h);
  } else {
    EXPECT_THROW(surface_create(c.w, c.h), rt::Error);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SurfaceSize,
                         ::testing::Values(SizeCase{1, 1, true}, SizeCase{16384, 1, true},
                                           SizeCase{1, 16384, true}, SizeCase{0, 5, false},
                                           SizeCase{5, -1, false}, SizeCase{16385, 1, false},
                                           SizeCase{1, 16385, false}, SizeCase{-16384, -16384, false}));

TEST_F(Gfx, ResizeRefusesOversizedAndKeepsTheSurface) {
  Surface s = surface_create(4, 4);
  EXPECT_THROW(surface_resize(s, 20000, 4), rt::Error);
  EXPECT_TRUE(surface_exists(s));
  // The refused resize must leave the surface usable, so an ordinary one follows on the same
  // handle.
  surface_resize(s, 7, 3);
  EXPECT_EQ(surface_get_width(s), 7);
  EXPECT_EQ(surface_get_height(s), 3);
}

// A resize within the memory the surface holds clears it as a fresh one:
// smaller, the same size again, and back to a size between.
TEST_F(Gfx, ResizedSurfacesAreClearedWhateverTheirMemory) {
  Surface s = surface_create(6, 5);
  // The surface starts with 30 pixels. The first three sizes need 6, 6 and 25 and fit in that; the
  // last needs 63 and does not.
  for (const auto& [w, h] : {std::pair{3, 2}, std::pair{3, 2}, std::pair{5, 5}, std::pair{9, 7}}) {
    surface_set_target(s);
    // Opaque red leaves nonzero bytes in every pixel, so any part the resize fails to clear is
    // found below.
    draw_clear_alpha(c_red, 1);
    surface_reset_target();
    surface_resize(s, w, h);
    ASSERT_EQ(surface_get_width(s), w);
    ASSERT_EQ(surface_get_height(s), h);
    // The pixels are asked for after each resize, as an earlier pointer may refer to memory that
    // was replaced.
    const SurfacePixels p = surface_pixels(s);
    EXPECT_TRUE(std::all_of(p.data, p.data + p.size_bytes(), [](uint8_t b) { return b == 0; })) << w << " x " << h;
  }
  surface_free(s);
}

TEST_F(Gfx, FreedAndLostSurfacesNoLongerExist) {
  Surface a = surface_create(2, 2), b = surface_create(3, 3);
  surface_free(a);
  EXPECT_FALSE(surface_exists(a));
  // Size queries on a dead handle give -1, which no living surface can have.
  EXPECT_EQ(surface_get_width(a), -1);
  surface_free(a);  // a second free is harmless
  EXPECT_TRUE(surface_exists(b));

  gfx::lose_all_surfaces();
  EXPECT_FALSE(surface_exists(b));
  // Reading a pixel of a lost surface gives 0, while targeting or drawing it throws.
  EXPECT_EQ(surface_getpixel_ext(b, 0, 0), 0u);
  EXPECT_THROW(surface_set_target(b), rt::Error);
  EXPECT_THROW(draw_surface(b, 0, 0), rt::Error);
  // New handles never reuse the lost ones.
  Surface c = surface_create(1, 1);
  EXPECT_NE(c, b);
  EXPECT_NE(c, a);
  EXPECT_FALSE(surface_exists(b));
}

// New surfaces are transparent black whatever the memory held before, small
// ones and ones large enough to be offered huge pages alike.
TEST_F(Gfx, NewSurfacesAreClearEvenWhereAFreedOneWasDrawn) {
  for (int side : {3, 1500}) {
    // The second round creates its surface just after a painted one of the same size was freed,
    // when the allocator is likely to hand back the same memory.
    for (int round = 0; round < 2; ++round) {
      Surface s = surface_create(side, side);
      uint64_t sum = 0;
      // Reading every pixel of the large surface would be slow, so it is sampled in steps of 97
      // and 89. Those steps miss the last corner, which is added separately.
      for (int y = 0; y < side; y += side > 3 ? 97 : 1)
        for (int x = 0; x < side; x += side > 3 ? 89 : 1) sum += surface_getpixel_ext(s, x, y);
      sum += surface_getpixel_ext(s, side - 1, side - 1);
      EXPECT_EQ(sum, 0u) << side << " round " << round;
      surface_set_target(s);
      draw_clear_alpha(make_colour_rgb(200, 100, 50), 1);
      surface_reset_target();
      surface_free(s);
    }
  }
}

TEST_F(Gfx, ApplicationSurfaceIsRecreatedAfterLoss) {
  gfx::application_surface_fit(10, 6);
  EXPECT_EQ(surface_get_width(application_surface), 10);
  gfx::lose_all_surfaces();
  EXPECT_FALSE(surface_exists(application_surface));
  // The size is the same as before the loss, so an unchanged size alone must not make the call
  // skip its work.
  gfx::application_surface_fit(10, 6);
  EXPECT_TRUE(surface_exists(application_surface));
  surface_free(application_surface);  // refused
  EXPECT_TRUE(surface_exists(application_surface));
}

TEST_F(Gfx, GetpixelReadsColourAndAlphaAndZeroOutside) {
  Surface s = target(3, 2);
  draw_set_alpha(128 / 255.0);
  draw_point_colour(1, 1, make_colour_rgb(10, 20, 30));
  surface_reset_target();
  // Normal blending over transparent black: colour x a, alpha a x a.
  uint32_t p = surface_getpixel_ext(s, 1, 1);
  // The rounding division gives (128 * 128 + 127) / 255 = 64.
  EXPECT_EQ(p >> 24, (128u * 128 + 127) / 255);
  // Coordinates lose their fraction, so (1.9, 1.2) reads pixel (1, 1).
  EXPECT_EQ(surface_getpixel(s, 1.9, 1.2), Colour(p & 0xFFFFFF));
  // A y of -0.5 is outside, not row 0, so the range must be tested before the fraction is cut off.
  // 1e300 fits no integer type and must be turned away before any conversion.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, 0}, {0, -0.5}, {3, 0}, {0, 2}, {1e300, 0}})
    EXPECT_EQ(surface_getpixel_ext(s, x, y), 0u) << x << "," << y;
}

TEST_F(Gfx, TargetStackNestsAndUnwinds) {
  gfx::application_surface_fit(4, 4);
  Surface a = surface_create(4, 4), b = surface_create(4, 4);
  EXPECT_EQ(surface_get_target(), application_surface);
  surface_set_target(a);
  surface_set_target(b);
  EXPECT_EQ(surface_get_target(), b);
  EXPECT_TRUE(surface_reset_target());
  EXPECT_EQ(surface_get_target(), a);
  EXPECT_TRUE(surface_reset_target());
  // With nothing left to undo the call returns false, and the application surface stays the
  // target.
  EXPECT_FALSE(surface_reset_target());
  EXPECT_EQ(surface_get_target(), application_surface);
}

struct CopyCase {
  const char* name;
  int x, y, xs, ys, ws, hs;
  std::vector<std::string> expect;  // 4 x 3 destination
  friend void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }
};

class SurfaceCopy : public Gfx, public ::testing::WithParamInterface<CopyCase> {};

// The part is cut to the source and then to the destination. Asking for 5 x 5 from (2, 1) of a 3 x
// 2 source leaves one pixel; placing the whole source at (-2, -1) leaves only its pixel (2, 1),
// which lands on (0, 0).
TEST_P(SurfaceCopy, CopiesTheClippedPart) {
  const CopyCase& c = GetParam();
  Surface src = target(3, 2);
  draw_clear(c_white);
  surface_reset_target();
  Surface dst = surface_create(4, 3);
  surface_copy_part(dst, c.x, c.y, src, c.xs, c.ys, c.ws, c.hs);
  EXPECT_EQ(mask(dst), c.expect) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SurfaceCopy,
    ::testing::Values(CopyCase{"whole", 0, 0, 0, 0, 3, 2, {"###.", "###.", "...."}},
                      CopyCase{"shifted off the right", 2, 1, 0, 0, 3, 2, {"....", "..##", "..##"}},
                      CopyCase{"negative place", -2, -1, 0, 0, 3, 2, {"#...", "....", "...."}},
                      CopyCase{"part beyond the source", 0, 0, 2, 1, 5, 5, {"#...", "....", "...."}},
                      CopyCase{"empty part", 0, 0, 0, 0, 0, 2, {"....", "....", "...."}}),
    CaseName());

TEST_F(Gfx, CopyOntoItselfUsesTheOriginalPixels) {
  Surface s = target(4, 1);
  draw_point_colour(0, 0, c_red);
  draw_point_colour(1, 0, c_lime);
  surface_reset_target();
  // Source and destination overlap by two pixels. A plain copy from left to right would carry red
  // into pixel 2, where the old green belongs.
  surface_copy_part(s, 1, 0, s, 0, 0, 3, 1);
  EXPECT_EQ(surface_getpixel(s, 1, 0), c_red);
  EXPECT_EQ(surface_getpixel(s, 2, 0), c_lime);
}

TEST_F(Gfx, SaveWritesAPngThatReadsBack) {
  auto dir = std::filesystem::temp_directory_path() / ("tavrin_gfx_save_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Surface s = target(2, 2);
  draw_point_colour(1, 0, make_colour_rgb(1, 2, 3));
  surface_reset_target();
  std::string path = (dir / "out.png").string();
  ASSERT_TRUE(surface_save(s, path));
  int w, h, n;
  // Four channels are requested whatever the file holds, so pixel (1, 0) starts at byte 4 and byte
  // 3 is the alpha of pixel (0, 0).
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(px[4], 1);
  EXPECT_EQ(px[5], 2);
  EXPECT_EQ(px[6], 3);
  EXPECT_EQ(px[7], 255);
  EXPECT_EQ(px[3], 0);
  stbi_image_free(px);
  // An unknown handle and a directory that does not exist both give false, not an exception.
  EXPECT_FALSE(surface_save(Surface(999), path));
  EXPECT_FALSE(surface_save(s, (dir / "missing" / "x.png").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(Gfx, ResizingTheTargetDrawsOnTheWholeNewSize) {
  Surface s = target(2, 2);
  // The surface is resized while it is the target, so the drawing bounds must follow. Boxes
  // exclude their right and bottom edges, so 0, 0, 5, 3 is the full new size.
  surface_resize(s, 5, 3);
  draw_rectangle(0, 0, 10, 10, false);
  EXPECT_EQ(ink_box(s), (Box{0, 0, 5, 3}));
}

// Drawing on a lost target is ignored, unlike drawing from a lost source, which throws. The entry
// stays on the target stack, so the reset still succeeds, and a view pass does not bring the
// application surface back.
TEST_F(Gfx, DrawingOnALostTargetDoesNothing) {
  gfx::application_surface_fit(8, 8);
  Surface s = target(4, 4);
  gfx::lose_all_surfaces();
  draw_rectangle(0, 0, 3, 3, false);
  draw_clear(c_red);
  draw_text(0, 0, "x");
  EXPECT_TRUE(surface_reset_target());
  gfx::begin_view_pass(0);
  draw_rectangle(0, 0, 3, 3, false);
  gfx::end_pass();
  EXPECT_FALSE(surface_exists(s));
  EXPECT_FALSE(surface_exists(application_surface));
}

}  // namespace
