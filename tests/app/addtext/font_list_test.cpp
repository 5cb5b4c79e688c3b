// The font list: centring, wheel and handle scrolling, row picks, the faces
// loaded once (missing and damaged files unavailable), the rows drawn.
#include <algorithm>
#include <fstream>

#include "add_text_fixture.hpp"
#include "addtext/add_text_font_list.hpp"
#include "addtext/add_text_fonts.hpp"
#include "rt/gfx_sprite.hpp"

namespace tavrin::test {
namespace {

// The list's surface is one pixel smaller each way, 229 x 342. The scroll offsets expected in
// these tests rest on that 342 pixel view and on rows of 42 pixels.
constexpr double kX = 50, kY = 122, kW = 230, kH = 343;  // as the dialog places it
constexpr double kHandleX = kX + kW - 17;

class FontListTest : public AddTextTest {
 protected:
  // The list runs inside the stepped frames with the real pressed and held mouse states. picked
  // holds the last frame's answer, while picks adds up over the whole test and so catches a pick
  // repeated by a held button.
  void SetUp() override {
    AddTextTest::SetUp();
    run([this] {
      picked = show_message_box_add_text_font_list(c(), dlg(), kX, kY, kW, kH, rt::mouse_check_button_pressed(1),
                                                   rt::mouse_check_button(1));
      if (picked) ++picks;
    });
  }
  // The list opened at the scroll offset (no centring).
  void scrolled(double offset) {
    // With this flag left set, the next frame would centre the selected row and overwrite the
    // offset given here.
    dlg().addTextScrollToFont = false;
    dlg().addTextFontScrollY = offset;
  }
  // Top of the drawn scroll handle.
  double handle_top() {
    // The handle is drawn in several pieces. Subimage 2 is passed over, and the piece used is
    // drawn 79 pixels below the handle's top, hence the subtraction.
    const auto calls = drawn("draw_sprite_ext");
    for (const auto& call : calls)
      if (call.args[0] == rt::sprite_find(kSpriteAddTextScrollHandle).id && call.args[1] != 2) return call.args[3] - 79;
    // A fatal ASSERT needs a void function, so the failure is recorded and a dummy 0 returned.
    ADD_FAILURE() << "no handle drawn";
    return 0;
  }
  // Binary mode keeps the bytes as given, with no newline translation to alter a font's data.
  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(test_fonts_dir() + name, std::ios::binary) << bytes;
  }
  bool picked = false;
  int picks = 0;
};

TEST_F(FontListTest, OpeningCentresTheSelectedRow) {
  const struct {
    bool lines;
    // Centring puts a row's top (342 - 42) / 2 = 150 below the view's top. Row 30 gives 30 * 42 -
    // 150 = 1110, row 0 gives -150, held at 0, and row 50 gives 1950, held at the end, 1800. The
    // shorter line-font list ends at 120, so its row 10 stops there and not at 270.
    double row, offset;
  } cases[] = {{false, 30, 1110}, {false, 0, 0}, {false, 50, 1800}, {true, 10, 120}, {true, 0, 0}};
  for (const auto& k : cases) {
    // Mode 2 alone does not switch the lists: with back stitches off, the ordinary fonts are shown
    // and their index is the one centred.
    s().addTextBackStitch = k.lines;
    s().addTextBackStitchMode = 2;
    (k.lines ? s().addTextLineFontIndex : s().addTextFontIndex) = k.row;
    dlg().addTextScrollToFont = true;
    frames();
    EXPECT_EQ(dlg().addTextFontScrollY, k.offset) << k.row;
    EXPECT_FALSE(dlg().addTextScrollToFont);
  }
  s().addTextBackStitch = false;
  s().addTextFontIndex = 30;
  dlg().addTextScrollToFont = true;
  frames();
  // The handle travels 342 - 79 = 263 pixels below the 1 pixel border, so offset 1110 of 1800 puts
  // its top about 162.2 pixels down.
  EXPECT_NEAR(handle_top(), kY + 1 + 1110.0 / 1800 * 263, 1e-9);
}

TEST_F(FontListTest, WheelScrollsTwoRowsInsideTheFrameOnly) {
  const struct {
    // One wheel step is 84 pixels, and a negative step scrolls down. From 1750 that would be 1834,
    // held at 1800. The frame's far corner still counts as inside, while one pixel left of it or
    // below it does not.
    double from, x, y;
    int steps;
    double to;
  } cases[] = {{0, kX + 100, kY + 100, -1, 84},    {1750, kX + 100, kY + 100, -1, 1800}, {84, kX + 100, kY + 100, 1, 0},
               {84, kX - 1, kY + 100, -1, 84},     {84, kX + kW, kY + kH, -1, 168},      {84, kX + 100, kY + kH + 1, -1, 84}};
  for (const auto& k : cases) {
    scrolled(k.from);
    move(k.x, k.y);
    rt::headless::mouse_wheel(k.steps);
    frames();
    EXPECT_EQ(dlg().addTextFontScrollY, k.to) << k.from << " at " << k.x << ", " << k.y;
  }
}

TEST_F(FontListTest, TheHandleDragsTheOffsetAndHoldsItAtTheEnds) {
  scrolled(0);
  move(kHandleX + 5, kY + 1);  // the handle's top edge
  frames();
  down();
  frames();
  EXPECT_TRUE(dlg().addTextFontLatched);
  // Half of the 263 pixel travel is 131.5, which maps to half of 1800. The handle was gripped at
  // its top edge, so no grip offset enters the sum.
  move(kHandleX + 5, kY + 1 + 131.5);
  frames();
  EXPECT_EQ(dlg().addTextFontScrollY, 900);
  rt::headless::mouse_wheel(-1);  // ignored while dragging
  frames();
  EXPECT_EQ(dlg().addTextFontScrollY, 900);
  // Once latched, the drag goes on with the pointer far outside the list, and just the vertical
  // position counts.
  move(kX - 300, kY - 100);
  frames();
  EXPECT_EQ(dlg().addTextFontScrollY, 0);
  move(kX - 300, kY + 2000);
  frames();
  EXPECT_EQ(dlg().addTextFontScrollY, 1800);
  up();
  frames();
  EXPECT_FALSE(dlg().addTextFontLatched);
  EXPECT_EQ(picks, 0);  // pressing the handle picks no row
}

TEST_F(FontListTest, APressPicksAnotherRowOnce) {
  scrolled(0);
  move(kX + 20, kY + 1 + 42 * 3 + 10);  // row 3
  down();
  frames();
  EXPECT_TRUE(picked);
  EXPECT_EQ(s().addTextFontIndex, 3);
  frames();  // still held: no second pick
  EXPECT_FALSE(picked);
  up();
  frames();
  // The selected row again: nothing, though the hand still shows.
  program().cursorTimer = 0;
  down();
  frames();
  EXPECT_FALSE(picked);
  // The timer was cleared before this press, so 5 shows that the hand cursor was asked for again
  // although nothing was picked.
  EXPECT_EQ(program().cursorTimer, 5);
  up();
  // In lines mode the line-font selection changes, the other stays.
  s().addTextBackStitch = true;
  s().addTextBackStitchMode = 2;
  move(kX + 20, kY + 1 + 42 * 1 + 10);
  down();
  frames();
  EXPECT_EQ(s().addTextLineFontIndex, 1);
  EXPECT_EQ(s().addTextFontIndex, 3);
  // One pick for row 3 and one for the line font: neither the held button nor the row already
  // selected added to the count.
  EXPECT_EQ(picks, 2);
}

TEST_F(FontListTest, TheHandleStripBelowTheLastRowAndOtherRegionsAreInert) {
  s().addTextBackStitch = true;
  s().addTextBackStitchMode = 2;
  // Three line fonts fill 3 * 42 = 126 pixels, so the press 131 pixels down falls on empty list,
  // not on a row.
  s().addedLineFontName.resize(3);
  scrolled(0);
  const struct {
    double x, y, region;
  } cases[] = {{kX + kW - 19 - 1 + 0.5, kY + 20, 1}, {kX + 20, kY + 1 + 42 * 3 + 5, 1}, {kX + 20, kY + 20, 0}, {kX + 20, kY + 20, 2}};
  for (const auto& k : cases) {
    program().cursorInWindow = k.region;
    move(k.x, k.y);
    down();
    frames();
    up();
    frames();
  }
  EXPECT_EQ(picks, 0);
  EXPECT_EQ(s().addTextLineFontIndex, 0);
}

TEST_F(FontListTest, FacesLoadOnceAndFailuresShowUnavailable) {
  ASSERT_TRUE(catalogue_font_installed("Silkscreen.ttf"));
  std::string dejavu;
  {
    std::ifstream in(std::string(TAVRIN_BIN_DIR) + "/fonts/DejaVuSans.ttf", std::ios::binary);
    dejavu.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Guards the cut below: a shorter file would be written whole and would load.
  ASSERT_GT(dejavu.size(), 4000u);
  write_file("TestTruncated.ttf", dejavu.substr(0, 4000));
  std::string scrambled = dejavu;
  // Bytes 0 to 11, the font header, stay intact, and every third byte of the table directory
  // behind it is spoiled. The file still looks like a font at first and has to be refused further
  // in.
  for (size_t i = 12; i < 400; i += 3) scrambled[i] = static_cast<char>(0xFF);
  write_file("TestScrambled.ttf", scrambled);
  write_file("TestEmpty.ttf", "");
  write_file("TestText.ttf", "not a font at all, just words");
  const char* bad[] = {"TestMissing.ttf", "TestTruncated.ttf", "TestScrambled.ttf", "TestEmpty.ttf", "TestText.ttf"};
  for (size_t i = 0; i < 5; ++i) s().addedTextFontFile[2 + i] = bad[i];
  // Seven rows end at 7 * 42 = 294, inside the 342 pixel view, so a single frame tries all the
  // files, good and bad.
  scrolled(0);
  frames();
  // Row 0 shows in Silkscreen, with a face of its own.
  ASSERT_TRUE(rt::font_exists(s().addedTextFontAsset[0]));
  ASSERT_TRUE(rt::font_exists(s().addedTextFontAsset[1]));
  EXPECT_NE(s().addedTextFontAsset[0], s().addedTextFontAsset[1]);
  for (size_t i = 2; i < 7; ++i) EXPECT_EQ(s().addedTextFontAsset[i].id, kAddTextFontFailed) << bad[i - 2];
  // The failed rows are dimmed, the loaded ones not.
  for (size_t i = 0; i < 7; ++i) {
    const auto* call = text_call(s().addedTextFontName[i]);
    ASSERT_NE(call, nullptr);
    // Argument 6 is the text's alpha: 1 for the two loaded rows, 0.4 for the five failed ones.
    EXPECT_EQ(call->args[6], i < 2 ? 1 : 0.4) << s().addedTextFontName[i];
  }
  // A failed face is not tried again, even once the file is there.
  link_test_font("DejaVuSans.ttf");
  s().addedTextFontFile[2] = "DejaVuSans.ttf";
  // Kept to show that the next frame reuses the loaded face instead of making a second one.
  const rt::Font first = s().addedTextFontAsset[0];
  frames();
  EXPECT_EQ(s().addedTextFontAsset[2].id, kAddTextFontFailed);
  EXPECT_EQ(s().addedTextFontAsset[0], first);
}

TEST_F(FontListTest, OnlyRowsReachingIntoTheViewAreLoaded) {
  // Row 1 then ends exactly at the view's top edge and still counts as reaching in, while row 0
  // ends 42 pixels above it.
  scrolled(84);  // row 1's top at -42
  frames();
  EXPECT_NE(s().addedTextFontAsset[1].id, kAddTextFontNotLoaded);
  EXPECT_EQ(s().addedTextFontAsset[0].id, kAddTextFontNotLoaded);
  s().addTextFontIndex = 20;  // not in view: only the hovered and selected rows are framed
  // The frame at offset 84 already reached rows 9 and 10, so the catalogue is set again to start
  // from faces not yet loaded.
  add_text_set_fonts(c().addText);
  scrolled(35);  // row 9's top at V + 1
  frames();
  EXPECT_NE(s().addedTextFontAsset[8].id, kAddTextFontNotLoaded);
  EXPECT_EQ(s().addedTextFontAsset[9].id, kAddTextFontNotLoaded);
  EXPECT_EQ(s().addedTextFontAsset[10].id, kAddTextFontNotLoaded);
}

TEST_F(FontListTest, TheSelectedAndHoveredRowsAreFramed) {
  scrolled(0);
  s().addTextFontIndex = 1;
  move(kX + 20, kY + 1 + 42 * 4 + 5);
  frames();
  std::vector<double> tops;
  // Picks out the horizontal edges of the frames: colour 220, no height, starting at the left
  // border and running almost the full width. Coordinates are those of the list's own surface, so
  // row 1 begins at 42 and row 4 at 168.
  for (const auto& call : drawn_into("draw_rectangle_colour", dlg().addTextFontListSurf))
    if (call.args[4] == 220 && call.args[1] == call.args[3] && call.args[0] < 3 && call.args[2] > 200)
      tops.push_back(call.args[1]);
  // Sorted so that the order in which the rings are drawn does not matter.
  std::sort(tops.begin(), tops.end());
  // Three nested rings each: rows 1 and 4, their bottoms 2 pixels above the separator.
  EXPECT_EQ(tops, (std::vector<double>{42, 43, 44, 80, 81, 82, 168, 169, 170, 206, 207, 208}));
}

TEST_F(FontListTest, ALostListSurfaceIsMadeAgain) {
  frames();
  ASSERT_TRUE(rt::surface_exists(dlg().addTextFontListSurf));
  // Surfaces can vanish at run time, so the list must check for its own in each frame and rebuild
  // it at the full 229 x 342.
  rt::gfx::lose_all_surfaces();
  frames();
  ASSERT_TRUE(rt::surface_exists(dlg().addTextFontListSurf));
  EXPECT_EQ(rt::surface_get_width(dlg().addTextFontListSurf), 229);
  EXPECT_EQ(rt::surface_get_height(dlg().addTextFontListSurf), 342);
}

}  // namespace
}  // namespace tavrin::test
