/*
 * Checks sprites and stretched surface draws by drawing on small surfaces and reading the pixels
 * back. Most small cases build a sprite from letter rows with make_sprite and compare the target,
 * turned back into letters, with the expected rows, so that a failure prints as a picture. One
 * large case compares whole pixel buffers, because there a draw must look the same whether or not
 * earlier work is reused. The last group writes a strip image and a manifest into a scratch
 * directory and loads them by name or by path.
 */
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "gfx_fixture.hpp"
#include "rt/error.hpp"

using namespace rt;

namespace {

// A sprite of the given pixels (one row string per row: R red, G green,
// B blue, . clear), origin (xo, yo).
Sprite make_sprite(const std::vector<std::string>& rows, int xo, int yo) {
  // The width comes from the first row, so there must be at least one row and no later row may be
  // shorter than the first.
  int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  Surface s = surface_create(w, h);
  surface_set_target(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // Clear cells are skipped and keep the transparent black of a new surface. Any letter other
      // than R, G and the dot draws blue.
      if (c != '.') draw_point_colour(x, y, c == 'R' ? c_red : c == 'G' ? c_lime : c_blue);
    }
  surface_reset_target();
  Sprite sp = sprite_create_from_surface(s, 0, 0, w, h, false, false, xo, yo);
  // The sprite holds its own pixels, so the surface can go before the sprite is ever drawn.
  surface_free(s);
  return sp;
}

// The target read back with the same letters.
std::vector<std::string> letters(Surface s) {
  std::vector<std::string> rows;
  for (int y = 0; y < surface_get_height(s); ++y) {
    std::string row;
    for (int x = 0; x < surface_get_width(s); ++x) {
      uint32_t p = surface_getpixel_ext(s, x, y);
      Colour c(p);
      // Alpha is the top byte and is tested first, so a fully transparent pixel reads as a dot
      // whatever its colour bits hold. A question mark stands for a colour outside the three, such
      // as a blend.
      row += (p >> 24) == 0 ? '.' : c == c_red ? 'R' : c == c_lime ? 'G' : c == c_blue ? 'B' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// The cases fill these fields by position, so a new field in the middle would silently shift the
// numbers after it.
struct PlaceCase {
  const char* name;
  int xo, yo;
  double x, y, xs, ys, rot;
  std::vector<std::string> expect;  // 6 x 4
  friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class SpritePlacement : public Gfx, public ::testing::WithParamInterface<PlaceCase> {};

// The origin lands on (x, y), and scale and angle work about it. With origin 1, x 3 and scale 2
// the left edge is 3 - 1 * 2 = 1, so the two pixels fill columns 1 to 4. Angles turn
// counter-clockwise on the screen: at 90 degrees about (2, 2) red covers pixel (2, 1) and green
// sits above it at (2, 0).
TEST_P(SpritePlacement, OriginScaleAndRotation) {
  const PlaceCase& c = GetParam();
  Sprite sp = make_sprite({"RG"}, c.xo, c.yo);
  Surface t = target(6, 4);
  draw_sprite_ext(sp, 0, c.x, c.y, c.xs, c.ys, c.rot, c_white, 1);
  EXPECT_EQ(letters(t), c.expect) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpritePlacement,
    ::testing::Values(
        PlaceCase{"plain", 0, 0, 1, 1, 1, 1, 0, {"......", ".RG...", "......", "......"}},
        PlaceCase{
            "origin stays at the position", 1, 0, 1, 1, 1, 1, 0, {"......", "RG....", "......", "......"}},
        PlaceCase{"scaled about the origin", 1, 0, 3, 1, 2, 2, 0, {"......", ".RRGG.", ".RRGG.", "......"}},
        PlaceCase{"mirrored", 0, 0, 3, 0, -1, 1, 0, {".GR...", "......", "......", "......"}},
        PlaceCase{
            "quarter turn counter-clockwise", 0, 0, 2, 2, 1, 1, 90, {"..G...", "..R...", "......", "......"}},
        PlaceCase{"half turn", 0, 0, 3, 2, 1, 1, 180, {"......", ".GR...", "......", "......"}},
        PlaceCase{"clipped at the edge", 0, 0, 5, 3, 1, 1, 0, {"......", "......", "......", ".....R"}}),
    CaseName());

TEST_F(Gfx, SpriteFromSurfaceKeepsSizeAndOrigin) {
  Sprite sp = make_sprite({"RGB", "..."}, 2, 1);
  ASSERT_TRUE(sprite_exists(sp));
  EXPECT_EQ(sprite_get_width(sp), 3);
  EXPECT_EQ(sprite_get_height(sp), 2);
  EXPECT_EQ(sprite_get_number(sp), 1);
  EXPECT_EQ(sprite_get_xoffset(sp), 2);
  EXPECT_EQ(sprite_get_yoffset(sp), 1);
  sprite_delete(sp);
  EXPECT_FALSE(sprite_exists(sp));
  // A deleted handle answers -1 for its width instead of throwing.
  EXPECT_EQ(sprite_get_width(sp), -1);
  Surface s = surface_create(2, 2);
  // A part 3 pixels wide does not fit a surface 2 pixels wide, so no sprite is made.
  EXPECT_TRUE(sprite_create_from_surface(s, 0, 0, 3, 2, false, false, 0, 0).is_none());
  gfx::lose_all_surfaces();
  // This part would fit, so the lost surface alone is the reason for the empty handle.
  EXPECT_TRUE(sprite_create_from_surface(s, 0, 0, 2, 2, false, false, 0, 0).is_none());
}

TEST_F(Gfx, SpritePartAndStretch) {
  Sprite sp = make_sprite({"RG", "BR"}, 1, 1);
  Surface t = target(6, 4);
  draw_sprite_part(sp, 0, 1, 0, 1, 2, 0, 0);  // the right column, origin ignored
  draw_sprite_stretched(sp, 0, 2, 0, 4, 2);   // 2x horizontally, 1x vertically
  // Column 1 lies between the two draws and stays clear. The stretched picture starts exactly at
  // column 2, which shows that the origin (1, 1) does not shift it either.
  EXPECT_EQ(letters(t), (std::vector<std::string>{"G.RRGG", "R.BBRR", "......", "......"}));
}

TEST_F(Gfx, SurfaceStretchNearestAndBilinear) {
  Surface src = target(2, 1);
  draw_point_colour(0, 0, c_red);
  draw_point_colour(1, 0, c_blue);
  surface_reset_target();
  Surface t = target(4, 1);
  EXPECT_FALSE(gpu_get_texfilter());
  draw_surface_stretched(src, 0, 0, 4, 1);
  EXPECT_EQ(letters(t), (std::vector<std::string>{"RRBB"}));
  gpu_set_texfilter(true);
  draw_surface_stretched(src, 0, 0, 4, 1);
  EXPECT_EQ(surface_getpixel(t, 0, 0), c_red);
  // The centre of target pixel 1 is at 1.5, which is 0.75 in the source, a quarter of the way from
  // the red centre at 0.5 to the blue one at 1.5. That gives red 255 * 0.75 = 191 and blue 255 *
  // 0.25 = 64. Pixels 0 and 3 lie outside the two centres and keep the pure end colours.
  EXPECT_EQ(surface_getpixel(t, 1, 0), make_colour_rgb(191, 0, 64));
  EXPECT_EQ(surface_getpixel(t, 3, 0), c_blue);
}

// A large picture drawn filtered again as before takes its filtered rows
// from the last such draw. Every draw must show what a first draw shows: over
// another ground, with another tint, and once a source pixel has changed.
TEST_F(Gfx, AFilteredPictureDrawnAgainIsTheSameAsDrawnFresh) {
  constexpr int kSide = 1040, kShown = 530;  // 530 x 530 shown: large enough to be kept
  Surface src = surface_create(kSide, kSide), other = surface_create(kSide, kSide);
  uint32_t n = 7;
  // The fixed seed makes every run draw the same noise, and the shared state gives each surface
  // different noise.
  const auto noisy = [&n](Surface s) {
    // One running index covers the whole surface, which relies on its rows lying back to back in
    // memory.
    auto* px = reinterpret_cast<uint32_t*>(surface_pixels(s).data);
    for (int64_t i = 0; i < int64_t{surface_get_width(s)} * surface_get_height(s); ++i) {
      n = n * 1664525u + 1013904223u;
      // The alpha byte is noise as well, so the result depends on the ground under the picture.
      px[i] = n ^ (n >> 15);
    }
  };
  noisy(src);
  noisy(other);
  Surface ground1 = surface_create(kShown, kShown), ground2 = surface_create(kShown, kShown);
  noisy(ground1);
  noisy(ground2);
  gpu_set_texfilter(true);
  const double scale = static_cast<double>(kShown) / kSide;
  // The picture over a ground: drawn fresh (another large picture drawn
  // first, so nothing of src is kept) or straight after the last draw.
  const auto drawn = [&](Surface ground, Colour tint, bool fresh) {
    Surface t = surface_create(kShown, kShown);
    if (fresh) {
      surface_set_target(t);
      draw_surface_ext(other, 0.25, 0.25, scale, scale, 0, c_white, 1);
    }
    // The copy puts the ground in place after the other picture was drawn, so both paths blend src
    // over the same pixels.
    surface_copy(t, 0, 0, ground);
    surface_set_target(t);
    draw_surface_ext(src, 0.25, 0.25, scale, scale, 0, tint, 1);
    surface_reset_target();
    const auto* px = reinterpret_cast<const uint32_t*>(surface_pixels(t).data);
    // The pixels are copied out because the surface is freed before the return.
    std::vector<uint32_t> out(px, px + kShown * kShown);
    surface_free(t);
    return out;
  };
  const std::vector<uint32_t> first = drawn(ground1, c_white, true);
  EXPECT_TRUE(drawn(ground1, c_white, false) == first);
  EXPECT_TRUE(drawn(ground2, c_white, false) == drawn(ground2, c_white, true));
  const Colour tint = make_colour_rgb(200, 120, 40);
  // The result is dropped. The draw only makes the white-tinted picture the latest one, so that
  // the next draw changes nothing but the tint.
  drawn(ground1, c_white, false);
  EXPECT_TRUE(drawn(ground1, tint, false) == drawn(ground1, tint, true));
  drawn(ground1, c_white, false);
  // Same place, scale and tint as the last draw, but other source pixels: filtered rows kept from
  // before must not be used now.
  surface_set_target(src);
  draw_clear_alpha(c_red, 1);
  surface_reset_target();
  EXPECT_TRUE(drawn(ground1, c_white, false) == drawn(ground1, c_white, true));
  // Equality with a fresh draw is not enough here; the picture must also really have changed from
  // the noisy one.
  EXPECT_FALSE(drawn(ground1, c_white, false) == first);
}

TEST_F(Gfx, SurfaceExtTintsAndFades) {
  Surface src = target(1, 1);
  draw_clear(c_white);
  surface_reset_target();
  Surface t = target(3, 1);
  draw_surface_ext(src, 0, 0, 1, 1, 0, make_colour_rgb(255, 128, 0), 1);
  draw_surface_part_ext(src, 0, 0, 1, 1, 1, 0, 2, 1, c_white, 0.5);
  // Alpha is the top byte and red the lowest, so the tint (255, 128, 0) on opaque white reads FF
  // 00 80 FF.
  EXPECT_EQ(surface_getpixel_ext(t, 0, 0), 0xFF0080FFu);
  // Half alpha over transparent black scales the colour to 255 * 0.5 = 128 (0x80) and the alpha to
  // 0.5 * 0.5 of 255 = 64 (0x40). The horizontal scale of 2 spreads the one pixel over columns 1
  // and 2.
  EXPECT_EQ(surface_getpixel_ext(t, 1, 0), 0x40808080u);
  EXPECT_EQ(surface_getpixel_ext(t, 2, 0), 0x40808080u);
}

TEST_F(Gfx, DrawingASurfaceIntoItselfReadsTheOldPixels) {
  Surface s = target(3, 1);
  draw_point_colour(0, 0, c_red);
  // If the draw read pixels it had just written, the red would run on into column 2.
  draw_surface(s, 1, 0);
  EXPECT_EQ(letters(s), (std::vector<std::string>{"RR."}));
}

class GameData : public Gfx {
 protected:
  void SetUp() override {
    Gfx::SetUp();
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() /
          ("tavrin_gfx_data_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "sprites");
    // A strip of two 2 x 2 frames: red, then green.
    Surface s = target(4, 2);
    // Rectangle corners are inclusive, so 0 to 1 covers two pixels.
    draw_rectangle_colour(0, 0, 1, 1, c_red, c_red, c_red, c_red, false);
    draw_rectangle_colour(2, 0, 3, 1, c_lime, c_lime, c_lime, c_lime, false);
    surface_reset_target();
    ASSERT_TRUE(surface_save(s, (dir / "sprites" / "strip.png").string()));
    surface_free(s);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    Gfx::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it. Each call replaces the previous manifest.
  void write(const std::string& json) { std::ofstream(dir / "gamedata.json") << json; }
  std::filesystem::path dir;
};

TEST_F(GameData, LoadsSpritesWithFramesAndOrigins) {
  write(R"({"sprites": {"spr_strip": {"file": "sprites/strip.png", "frames": 2, "width": 2, "height": 2,
            "xorigin": 1, "yorigin": 0}}})");
  ASSERT_TRUE(gfx::load_game_data(dir.string()));
  Sprite sp = sprite_find("spr_strip");
  ASSERT_TRUE(sprite_exists(sp));
  EXPECT_EQ(sprite_get_number(sp), 2);
  EXPECT_EQ(sprite_get_width(sp), 2);
  EXPECT_EQ(sprite_get_xoffset(sp), 1);
  Surface t = target(4, 2);
  // Frame numbers drop their fraction and wrap around the count of two: 2.7 becomes 2 and then 0
  // (red), and -1 becomes 1 (green).
  for (auto [frame, colour] :
       std::vector<std::pair<double, Colour>>{{0, c_red}, {1, c_lime}, {2.7, c_red}, {-1, c_lime}}) {
    draw_clear_alpha(c_black, 0);
    draw_sprite(sp, frame, 1, 0);
    EXPECT_EQ(surface_getpixel(t, 0, 0), colour) << frame;
    EXPECT_EQ(surface_getpixel(t, 1, 1), colour) << frame;
    // With origin 1 the frame drawn at x 1 covers columns 0 and 1. Column 2 must stay clear, or
    // the neighbouring frame has leaked in.
    EXPECT_EQ(surface_getpixel_ext(t, 2, 0), 0u) << frame;
  }
  EXPECT_TRUE(sprite_find("spr_other").is_none());
}

TEST_F(GameData, MissingManifestIsNoError) { EXPECT_FALSE(gfx::load_game_data(dir.string())); }

// An absent manifest only returns false, but one that is present and wrong must throw. In the case
// with three frames, 3 * 2 = 6 pixels are asked of a strip 4 pixels wide.
TEST_F(GameData, MalformedManifestsAreRefused) {
  for (const char* json : {
           "{not json",
           "[1, 2]",
           R"({"sprites": {"a": {"frames": 1}}})",
           R"({"sprites": {"a": {"file": "sprites/none.png"}}})",
           R"({"sprites": {"a": {"file": "../strip.png"}}})",
           R"({"sprites": {"a": {"file": "/etc/passwd"}}})",
           R"({"sprites": {"a": {"file": "sprites/strip.png", "frames": 0}}})",
           R"({"sprites": {"a": {"file": "sprites/strip.png", "frames": 3, "width": 2, "height": 2}}})",
           R"({"sprites": {"a": {"file": "sprites/strip.png", "frames": 1.5}}})",
           R"({"fonts": {"f": {"file": "sprites/strip.png", "size": 12}}})",
       }) {
    write(json);
    EXPECT_THROW(gfx::load_game_data(dir.string()), rt::Error) << json;
  }
}

TEST_F(GameData, SpriteAddLoadsAStripAndRefusesBadFiles) {
  Sprite sp = sprite_add((dir / "sprites" / "strip.png").string(), 2, false, false, 0, 1);
  ASSERT_TRUE(sprite_exists(sp));
  EXPECT_EQ(sprite_get_width(sp), 2);
  EXPECT_EQ(sprite_get_number(sp), 2);
  EXPECT_EQ(sprite_get_yoffset(sp), 1);
  EXPECT_TRUE(sprite_add((dir / "none.png").string(), 1, false, false, 0, 0).is_none());
  // Five frames cannot be cut from 4 pixels, as each would be less than a pixel wide.
  EXPECT_TRUE(sprite_add((dir / "sprites" / "strip.png").string(), 5, false, false, 0, 0).is_none());
  // The manifest file serves here as a file that exists but holds no image.
  write("not a picture");
  EXPECT_TRUE(sprite_add((dir / "gamedata.json").string(), 1, false, false, 0, 0).is_none());
  // Wider than any surface may be.
  std::vector<uint32_t> row(16385, 0xFF0000FFu);
  std::string wide = (dir / "wide.png").string();
  ASSERT_TRUE(stbi_write_png(wide.c_str(), 16385, 1, 4, row.data(), 16385 * 4));
  EXPECT_TRUE(sprite_add(wide, 1, false, false, 0, 0).is_none());
}

}  // namespace
