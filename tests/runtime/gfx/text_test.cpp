/*
 * Checks loading, measuring and drawing of text with a real TrueType font. Measured sizes are
 * compared with known metrics, and drawn text is judged by the box around its ink, which avoids
 * depending on exact glyph pixels. The Text fixture loads and selects a 12 point font before each
 * of its tests; the last test runs without it to reach the fallback font.
 */
#include "gfx_fixture.hpp"

using namespace rt;

namespace {

// The macro must expand to a string literal, as it is joined with the path at compile time.
const std::string kFont = TAVRIN_BIN_DIR "/fonts/DejaVuSans.ttf";

class Text : public Gfx {
 protected:
  void SetUp() override {
    Gfx::SetUp();
    font = font_add(kFont, 12, false, false, 32, 127);
    // A failed load ends the setup here, so the tests do not measure the fallback font by mistake.
    ASSERT_TRUE(font_exists(font));
    draw_set_font(font);
  }
  Font font;
};

// A file that is absent, a file that is no font and a size of zero all give an empty handle.
TEST_F(Text, FontsLoadOnlyFromTrueTypeFiles) {
  EXPECT_TRUE(font_add(TAVRIN_BIN_DIR "/fonts/none.ttf", 12, false, false, 32, 127).is_none());
  EXPECT_TRUE(font_add(TAVRIN_SOURCE_DIR "/CMakeLists.txt", 12, false, false, 32, 127).is_none());
  EXPECT_TRUE(font_add(kFont, 0, false, false, 32, 127).is_none());
  Font bold = font_add(TAVRIN_BIN_DIR "/fonts/DejaVuSans-Bold.ttf", 12, true, false, 32, 127);
  EXPECT_TRUE(font_exists(bold));
  font_delete(bold);
  EXPECT_FALSE(font_exists(bold));
}

TEST_F(Text, MetricsOfTheShippedFont) {
  // 12 points at 96 dpi: a 16 pixel em; DejaVu Sans lines are 1.164 em.
  EXPECT_EQ(string_height("A"), 19);
  // An empty string still counts as one line in height, though its width is 0.
  EXPECT_EQ(string_height(""), 19);
  EXPECT_EQ(string_height("A\nB\nC"), 57);
  EXPECT_EQ(string_width(""), 0);
  // The width of several lines is that of the widest one.
  EXPECT_EQ(string_width("ab\nabcd"), string_width("abcd"));
  EXPECT_GT(string_width("WW"), string_width("W"));
  // Sizes scale the metrics.
  Font big = font_add(kFont, 24, false, false, 32, 127);
  double w = string_width("Hello");
  draw_set_font(big);
  EXPECT_NEAR(string_width("Hello"), 2 * w, 1);
  // The height is rounded after scaling: 32 * 1.164 = 37.2 gives 37, not twice the 19 of the small
  // font.
  EXPECT_EQ(string_height("A"), 37);
}

TEST_F(Text, WrappingBreaksAtSpaces) {
  double word = string_width("aaaa");
  // The width leaves room for one word but not for a space and a second, so each word gets its own
  // line. A separation of -1 uses the font's line height.
  EXPECT_EQ(string_height_ext("aaaa bbbb cccc", -1, word + 2), 3 * 19);
  EXPECT_EQ(string_width_ext("aaaa bbbb cccc", -1, word + 2),
            std::max({word, string_width("bbbb"), string_width("cccc")}));
  // A width of -1 turns wrapping off.
  EXPECT_EQ(string_height_ext("aaaa bbbb", 30, -1), 19);
  // The separation counts between lines only: one step of 30, then the last line's own height of
  // 19.
  EXPECT_EQ(string_height_ext("aaaa bbbb", 30, word + 2), 30 + 19);
  // A word wider than the width keeps its own line.
  EXPECT_EQ(string_height_ext("aaaaaaaa b", -1, word), 2 * 19);
}

struct AlignCase {
  int halign, valign;
  friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.halign << "/" << c.valign; }
};

class TextAlign : public Text, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlign, ShiftsTheTextBlockByItsSize) {
  const std::string s = "Hig\nH";
  Surface ref = target(120, 110);
  // This reference is drawn before any alignment is set, so it shows the default left and top
  // placement.
  draw_text(50, 50, s);
  surface_reset_target();
  Box base = ink_box(ref);
  // An x0 of -1 means that no ink was found, which would make the comparisons below meaningless.
  ASSERT_NE(base.x0, -1);

  draw_set_halign(GetParam().halign);
  draw_set_valign(GetParam().valign);
  Surface t = target(120, 110);
  draw_text(50, 50, s);
  int w = static_cast<int>(string_width(s)), h = static_cast<int>(string_height(s));
  // The half is taken in whole pixels before the sign is applied, so a width of 19 shifts by -9.
  int dx = GetParam().halign == fa_center ? -(w / 2) : GetParam().halign == fa_right ? -w : 0;
  int dy = GetParam().valign == fa_middle ? -(h / 2) : GetParam().valign == fa_bottom ? -h : 0;
  // Left-aligned lines all move together, so the whole box can be compared. Otherwise the short
  // second line moves less than the first, and as the right edge of the ink may then belong to
  // either, it is not compared.
  if (GetParam().halign == fa_left) {
    EXPECT_EQ(ink_box(t), (Box{base.x0, base.y0 + dy, base.x1, base.y1 + dy}));
  } else {
    // Lines align one by one: the widest line moves by the block's shift.
    Box b = ink_box(t);
    EXPECT_EQ(b.x0, base.x0 + dx);
    EXPECT_EQ(b.y0, base.y0 + dy);
    EXPECT_EQ(b.y1, base.y1 + dy);
  }
}

INSTANTIATE_TEST_SUITE_P(All, TextAlign,
                         ::testing::Values(AlignCase{fa_left, fa_top}, AlignCase{fa_center, fa_top},
                                           AlignCase{fa_right, fa_top}, AlignCase{fa_left, fa_middle},
                                           AlignCase{fa_center, fa_middle}, AlignCase{fa_right, fa_bottom},
                                           AlignCase{fa_left, fa_bottom}));

TEST_F(Text, InkStaysInsideTheMeasuredBox) {
  Surface t = target(200, 60);
  draw_text(10, 5, "Hello, World");
  Box b = ink_box(t);
  EXPECT_GE(b.x0, 10);
  EXPECT_GE(b.y0, 5);
  // One pixel of slack is allowed at the right edge only.
  EXPECT_LE(b.x1, 10 + string_width("Hello, World") + 1);
  EXPECT_LE(b.y1, 5 + string_height("Hello, World"));
}

TEST_F(Text, TransformedTextScalesAboutItsPosition) {
  Surface a = target(200, 100);
  draw_text(10, 10, "Ab");
  surface_reset_target();
  Surface b = target(200, 100);
  draw_text_transformed(10, 10, "Ab", 2, 2, 0);
  Box one = ink_box(a), two = ink_box(b);
  // Distances are taken from the drawing position, which must stay fixed: ink that began 3 pixels
  // to its right begins 6 pixels to its right at double scale.
  EXPECT_EQ(two.x0 - 10, 2 * (one.x0 - 10));
  EXPECT_EQ(two.y0 - 10, 2 * (one.y0 - 10));
  EXPECT_EQ(two.x1 - 10, 2 * (one.x1 - 10));
  EXPECT_EQ(two.y1 - 10, 2 * (one.y1 - 10));
}

TEST_F(Text, FourColourTextShadesFromTopToBottom) {
  Surface t = target(60, 30);
  draw_text_colour(2, 2, "II", c_red, c_red, c_blue, c_blue, 1);
  Box b = ink_box(t);
  // The stems of the I: full coverage at the top and bottom rows.
  int x = -1;
  // Looks for a column of full coverage one row below the top of the ink, because the edges of a
  // stem may be only partly covered.
  for (int i = b.x0; i < b.x1 && x < 0; ++i)
    if ((surface_getpixel_ext(t, i, b.y0 + 1) >> 24) == 255) x = i;
  ASSERT_GE(x, 0);
  Colour top = surface_getpixel(t, x, b.y0), bottom = surface_getpixel(t, x, b.y1 - 1);
  // Only the stronger channel is checked at each end, so the exact shades in between are left
  // open.
  EXPECT_GT(colour_get_red(top), colour_get_blue(top));
  EXPECT_GT(colour_get_blue(bottom), colour_get_red(bottom));
}

TEST_F(Gfx, DefaultFontDrawsWhenNoneIsSet) {
  EXPECT_GT(string_height("A"), 0);
  Surface t = target(40, 30);
  // No font has this handle, so drawing must fall back to the default font.
  draw_set_font(Font(1234));
  draw_text(0, 0, "A");
  EXPECT_NE(ink_box(t).x0, -1);
}

}  // namespace
