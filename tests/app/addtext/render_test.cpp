// The font catalogue and the text mask render: the settings block, the font
// path, the result read back (and refused when its sizes lie), and the mask
// surface rebuilt from the result buffer.
#include <cstring>

#include "add_text_fixture.hpp"
#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_render.hpp"
#include "api/text.h"
#include "ext/text.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin::test {
namespace {

// What the stand-in library saw and what it answers.
struct FakeLibrary {
  // Counts calls since SetUp last replaced the struct, so a test can show that a render never
  // reached the library (0) or that a surface was refilled without a second render (still 1).
  int calls = 0;
  std::string path, text;
  // The settings as the library received them, 13 doubles, indexed by byte offset / 8.
  std::vector<double> block;
  // Returned unchanged. With a value other than 1 the result buffer is left untouched, so whatever
  // an earlier render wrote there is still in it.
  double answer = 1;
  // The result block written on answer 1: W, H, the pixels, N, the records.
  int32_t w = 3, h = 2, n = 1;
  bool write = true;
};
// One shared instance, because the library is bound as a plain function pointer that cannot carry
// a fixture's state. RenderTest::SetUp resets it, so nothing leaks from one test to the next.
FakeLibrary& fake() {
  static FakeLibrary f;
  return f;
}

double fake_render(const char* path, const char* text, const void* settings, void* result) {
  FakeLibrary& f = fake();
  ++f.calls;
  f.path = path;
  f.text = text;
  // Sized before the copy: 13 doubles of 8 bytes are the 104 bytes that SetUp gives the settings
  // buffer. The copy lets a test inspect the settings after the call has returned.
  f.block.assign(13, 0);
  std::memcpy(f.block.data(), settings, 104);
  if (f.answer != 1 || !f.write) return f.answer;
  // The stand-in writes only inside the capacity, what it claims may lie.
  const auto capacity = static_cast<int64_t>(f.block[10]);
  auto* out = static_cast<uint8_t*>(result);
  // The claimed sizes go out before any check, so a lying width or height reaches the reader even
  // when no pixels follow it.
  std::memcpy(out + TAVRIN_TEXT_RESULT_WIDTH, &f.w, 4);
  std::memcpy(out + TAVRIN_TEXT_RESULT_HEIGHT, &f.h, 4);
  // The product is taken in 64 bits, since INT32_MAX squared is about 4.6e18 and overflows an
  // int32_t but fits here. A zero or negative side gives no cells.
  int64_t cells = f.w > 0 && f.h > 0 ? int64_t{f.w} * f.h : 0;
  // Compared as doubles because four times that largest product would no longer fit in an int64_t.
  // A mask that is too large writes no pixels, and the segment count then directly follows the
  // header.
  if (12 + 4 * static_cast<double>(cells) > static_cast<double>(capacity)) cells = 0;
  for (int64_t i = 0; i < cells; ++i) {
    // The first byte identifies the cell, 10 for cell 0 and 15 for cell 5, so a test can tell
    // whether a pixel landed in the right place.
    const uint8_t px[4] = {static_cast<uint8_t>(10 + i), 20, 30, 255};
    std::memcpy(out + TAVRIN_TEXT_RESULT_CELLS + 4 * i, px, 4);
  }
  // The segment count has no fixed offset, it follows the last pixel. For 3 x 2 it lies 24 bytes
  // past the start of the cells.
  const int64_t at = TAVRIN_TEXT_RESULT_CELLS + 4 * cells;
  std::memcpy(out + at, &f.n, 4);
  // Stops at the last record that ends inside the capacity, and a negative count writes none. The
  // count stored above keeps its claimed value either way.
  for (int32_t k = 0; k < f.n && at + 4 + 16 * (k + 1) <= capacity; ++k) {
    // Record 1 is 1, 2, 3, -1: four different values show up a wrong order, and the negative one
    // shows that the fields are read as signed.
    const int32_t seg[4] = {k, 2 * k, 3 * k, -k};
    std::memcpy(out + at + 4 + 16 * k, seg, 16);
  }
  return 1;
}

// Gives RenderTextMask the signature the binding takes, so one test can run the real renderer
// through the same path as the fake.
double real_render(const char* path, const char* text, const void* settings, void* result) {
  return RenderTextMask(path, text, settings, result);
}

class RenderTest : public AddTextTest {
 protected:
  RenderTest() { gameData = false; }
  void SetUp() override {
    AddTextTest::SetUp();
    // Reset before binding, so the first render of a test meets the default answer of a 3 x 2 mask
    // with one segment.
    fake() = FakeLibrary{};
    ext_render_text_mask.bind(&fake_render);
    dlg().addTextSettingsBuff = rt::buffer_create(104, rt::buffer_fixed, 1);
    dlg().addTextOutBuff = rt::buffer_create(kAddTextOutBytes, rt::buffer_fixed, 1);
  }
  // The binding outlives the fixture. Unbinding it keeps later tests from calling the fake.
  void TearDown() override {
    ext_render_text_mask.bind(nullptr);
    AddTextTest::TearDown();
  }
  void render() { show_message_box_add_text_render(c().addText, c().lib, dlg()); }
  // Leaves addTextResult to the caller, because the reason for clearing differs: 0, -1 and -2 all
  // end in this state.
  void expect_cleared() {
    EXPECT_EQ(dlg().addTextMaskWidth, 0);
    EXPECT_EQ(dlg().addTextMaskHeight, 0);
    EXPECT_FALSE(rt::surface_exists(dlg().addTextMaskSurf));
    EXPECT_TRUE(dlg().addTextBackSegs.empty());
  }
};

TEST_F(RenderTest, CatalogueRowsAndFileNames) {
  ASSERT_EQ(s().addedTextFontName.size(), 51u);
  ASSERT_EQ(s().addedTextFontFile.size(), 51u);
  ASSERT_EQ(s().addedTextFontAsset.size(), 51u);
  ASSERT_EQ(s().addedLineFontName.size(), 11u);
  ASSERT_EQ(s().addedLineFontFile.size(), 11u);
  for (const rt::Font f : s().addedTextFontAsset) EXPECT_EQ(f.id, kAddTextFontNotLoaded);
  EXPECT_EQ(s().addedTextFontName[0], "Stitch Block 5x7");
  EXPECT_EQ(s().addedTextFontFile[0], "");
  const struct {
    size_t row;
    const char *name, *file;
  } rows[] = {{1, "Silkscreen", "Silkscreen.ttf"},         {2, "Press Start 2P", "PressStart2P.ttf"},
              {5, "Jersey 10", "Jersey10.ttf"},             {48, "UnifrakturMaguntia", "UnifrakturMaguntia.ttf"},
              {50, "Grenze Gotisch", "GrenzeGotisch.ttf"}};
  for (const auto& r : rows) {
    EXPECT_EQ(s().addedTextFontName[r.row], r.name);
    EXPECT_EQ(s().addedTextFontFile[r.row], r.file);
  }
  EXPECT_EQ(s().addedLineFontName[0], "Hershey Simplex");
  EXPECT_EQ(s().addedLineFontFile[0], "HersheySimplex.lines");
  EXPECT_EQ(s().addedLineFontName[9], "EMS Readability Italic");
  EXPECT_EQ(s().addedLineFontFile[9], "EMSReadabilityItalic.lines");
  // Every catalogue file is installed under its name by the font set-up.
  for (const auto* column : {&s().addedTextFontFile, &s().addedLineFontFile})
    for (const std::string& f : *column) {
      // Row 0 has no file and is skipped. The others are checked only where the licences folder
      // exists beside the binaries, so a build without the fonts set up does not fail here.
      if (!f.empty() && std::filesystem::exists(std::string(TAVRIN_BIN_DIR) + "/fonts/licenses")) {
        EXPECT_TRUE(catalogue_font_installed(f)) << f;
      }
    }
}

TEST_F(RenderTest, DefaultSettingsBlockAndThePathOfRowZero) {
  render();
  ASSERT_EQ(fake().calls, 1);
  // Going by the cases of the next test, 0 is the letter height, 1 the weight, 2 and 3 bold and
  // italic, 4 the spacing, 6 the alignment, 7 to 9 red, green and blue, 11 the back stitch mode
  // and 12 the lines-only flag. Field 10 is the capacity the fake reads, 16777216 bytes.
  EXPECT_EQ(fake().block, (std::vector<double>{9, 0, 0, 0, 1, 2, 1, 0, 0, 0, 16777216, 0, 0}));
  EXPECT_EQ(fake().path, "");
  EXPECT_EQ(fake().text, "Text");
}

TEST_F(RenderTest, SettingsReachTheirFields) {
  struct Case {
    const char* what;
    std::function<void(AddTextState&)> set;
    std::vector<std::pair<int, double>> fields;  // offset / 8, value
  };
  // Field 11 is 0 with back stitches off and otherwise the mode plus one, so mode 2 gives 3. Field
  // 12 is 1 for mode 2 or for the "only" flag, but stays 0 while back stitches are off. Colours
  // hold red in the low byte: 0x0000FF gives 255, 0, 0.
  const Case cases[] = {
      {"outline", [](AddTextState& a) { a.addTextBackStitch = true; }, {{11, 1}, {12, 0}}},
      {"smooth outline", [](AddTextState& a) { a.addTextBackStitch = true, a.addTextBackStitchMode = 1; }, {{11, 2}, {12, 0}}},
      {"lines only", [](AddTextState& a) { a.addTextBackStitch = true, a.addTextBackStitchMode = 2; }, {{11, 3}, {12, 1}}},
      {"back stitches only", [](AddTextState& a) { a.addTextBackStitch = true, a.addTextBackStitchOnly = true; }, {{11, 1}, {12, 1}}},
      {"only, back stitches off", [](AddTextState& a) { a.addTextBackStitchOnly = true; }, {{11, 0}, {12, 0}}},
      {"red", [](AddTextState& a) { a.addTextColor = 0x0000FF; }, {{7, 255}, {8, 0}, {9, 0}}},
      {"blue", [](AddTextState& a) { a.addTextColor = 0xFF0000; }, {{7, 0}, {8, 0}, {9, 255}}},
      {"style", [](AddTextState& a) { a.addTextBold = a.addTextItalic = true, a.addTextWeight = -2, a.addTextAlign = 2; },
       {{2, 1}, {3, 1}, {1, -2}, {6, 2}}},
      {"as they stand", [](AddTextState& a) { a.addTextLetterHeight = 7.5, a.addTextLetterSpacing = -3; }, {{0, 7.5}, {4, -3}}},
  };
  for (const Case& k : cases) {
    // A fresh state keeps one case's settings out of the next. It also drops the font lists, so
    // they are filled again before rendering.
    s() = AddTextState{};
    add_text_set_fonts(c().addText);
    k.set(s());
    render();
    for (const auto& [i, v] : k.fields) EXPECT_EQ(fake().block[static_cast<size_t>(i)], v) << k.what << " field " << i;
  }
}

TEST_F(RenderTest, FontPathFollowsTheCatalogueInForce) {
  // Both indexes are set from the start, so the path shows which catalogue was consulted: mode 2
  // takes the line font, and going back to mode 0 finds the text font's index unchanged.
  s().addTextFontIndex = 2;
  s().addTextLineFontIndex = 9;
  render();
  EXPECT_EQ(fake().path, rt::working_directory() + "fonts/PressStart2P.ttf");
  s().addTextBackStitch = true;
  s().addTextBackStitchMode = 2;
  render();
  EXPECT_EQ(fake().path, rt::working_directory() + "fonts/EMSReadabilityItalic.lines");
  s().addTextBackStitchMode = 0;
  render();
  EXPECT_EQ(fake().path, rt::working_directory() + "fonts/PressStart2P.ttf");
}

TEST_F(RenderTest, ASuccessLeavesMaskSurfaceAndSegments) {
  fake().n = 2;
  render();
  EXPECT_EQ(dlg().addTextResult, 1);
  EXPECT_EQ(dlg().addTextMaskWidth, 3);
  EXPECT_EQ(dlg().addTextMaskHeight, 2);
  ASSERT_TRUE(rt::surface_exists(dlg().addTextMaskSurf));
  EXPECT_EQ(rt::surface_get_width(dlg().addTextMaskSurf), 3);
  // Cell 5 is y * width + x = 1 * 3 + 2. The first byte, red, is the lowest in the value read
  // back: 15 is 0x0F.
  EXPECT_EQ(rt::surface_getpixel_ext(dlg().addTextMaskSurf, 2, 1), 0xFF1E140Fu);  // cell 5: 15, 20, 30, 255
  // The records are flattened, four numbers each, so two segments make eight entries.
  EXPECT_EQ(dlg().addTextBackSegs, (std::vector<double>{0, 0, 0, 0, 1, 2, 3, -1}));
}

TEST_F(RenderTest, AnyOtherResultAfterASuccessClearsEverything) {
  for (double answer : {0.0, -1.0, -2.0}) {
    // Each round succeeds first, so there is a mask, a surface and a segment for the failing
    // render to clear.
    fake().answer = 1;
    render();
    ASSERT_TRUE(rt::surface_exists(dlg().addTextMaskSurf));
    fake().answer = answer;
    render();
    EXPECT_EQ(dlg().addTextResult, answer);
    expect_cleared();
  }
}

TEST_F(RenderTest, AResultBlockWhoseSizesLieIsTooLarge) {
  // The library answers 1 each time, and the caller must turn that into -2. 2048 x 2048 pixels
  // alone take 16777216 bytes, leaving no room for the 12 bytes of sizes and count. 3 x 2 with
  // 1048576 segments needs 12 + 24 + 16777216. The last case overflows if multiplied in 32 bits.
  const struct {
    int32_t w, h, n;
  } lies[] = {{0, 5, 0}, {5, -1, 0}, {3, 2, -1}, {2048, 2048, 0}, {3, 2, 1048576}, {INT32_MAX, INT32_MAX, 0}};
  for (const auto& l : lies) {
    fake().w = l.w, fake().h = l.h, fake().n = l.n;
    render();
    EXPECT_EQ(dlg().addTextResult, -2) << l.w << " x " << l.h << ", " << l.n;
    expect_cleared();
  }
  // The largest block that fits is read.
  fake().w = 2048, fake().h = 2047, fake().n = 511;
  // 12 + 4 * 2048 * 2047 + 16 * 511 = 16777212 bytes, four below the capacity, so one more segment
  // would not fit.
  render();
  EXPECT_EQ(dlg().addTextResult, 1);
  EXPECT_EQ(dlg().addTextBackSegs.size(), 4u * 511);
}

TEST_F(RenderTest, WithoutTheLibraryOrItsBuffersTheFontCannotBeLoaded) {
  ext_render_text_mask.bind(nullptr);
  render();
  EXPECT_EQ(dlg().addTextResult, -1);
  ext_render_text_mask.bind(&fake_render);
  dlg().addTextOutBuff.reset();
  render();
  EXPECT_EQ(dlg().addTextResult, -1);
  // Neither render got as far as the library: the first had nothing bound, the second no buffer
  // for the result.
  EXPECT_EQ(fake().calls, 0);
  expect_cleared();
}

TEST_F(RenderTest, ALostMaskIsRefilledFromTheResultBuffer) {
  render();
  const uint32_t before = rt::surface_getpixel_ext(dlg().addTextMaskSurf, 1, 0);
  rt::gfx::lose_all_surfaces();
  ASSERT_FALSE(rt::surface_exists(dlg().addTextMaskSurf));
  add_text_restore_mask(dlg());
  ASSERT_TRUE(rt::surface_exists(dlg().addTextMaskSurf));
  EXPECT_EQ(rt::surface_getpixel_ext(dlg().addTextMaskSurf, 1, 0), before);
  // Still the one call from the start, so the pixels came from the result buffer and not from a
  // new render.
  EXPECT_EQ(fake().calls, 1);
}

TEST_F(RenderTest, TheRealLibrary) {
  ext_render_text_mask.bind(&real_render);
  render();  // "Text" in the built-in face
  EXPECT_EQ(dlg().addTextResult, 1);
  EXPECT_GT(dlg().addTextMaskWidth, 0);
  EXPECT_GT(dlg().addTextMaskHeight, 0);
  EXPECT_TRUE(dlg().addTextBackSegs.empty());
  s().addTextBackStitch = true;
  render();
  EXPECT_FALSE(dlg().addTextBackSegs.empty());
  // Blanks alone leave nothing to stitch. That is result 0, distinct from a failure, yet it clears
  // the earlier mask too.
  s().addTextString = "  ";
  render();
  EXPECT_EQ(dlg().addTextResult, 0);
  expect_cleared();
  s().addTextString = "W";
  s().addTextLetterHeight = 3000;
  render();
  EXPECT_EQ(dlg().addTextResult, -2);
  // Back to a height that renders, so the missing font file is the only reason left for the next
  // failure.
  s().addTextLetterHeight = 9;
  s().addedTextFontFile[3] = "NoSuchFace.ttf";
  s().addTextFontIndex = 3;
  render();
  EXPECT_EQ(dlg().addTextResult, -1);
}

}  // namespace
}  // namespace tavrin::test
