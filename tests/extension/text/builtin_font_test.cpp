// The built-in block font, line stacking, cell colours, back-stitch outlines,
// capacity and the result conventions of RenderTextMask.
#include <cmath>
#include <limits>

#include "text/text.hpp"
#include "text_fixture.hpp"

namespace {

using tavrin::test::render_text;
using tavrin::test::Segment;
using tavrin::test::TextMask;
using tavrin::test::TextSettings;
using Art = std::vector<std::string>;

TextMask builtin(const char* text, const TextSettings& s = {}) { return render_text(nullptr, text, s); }

TEST(BuiltInFont, TwoLettersKeepTheirBoxesAndSpacing) {
  const TextMask m = builtin("HI");
  ASSERT_EQ(m.rc, TAVRIN_API_OK);
  m.dump("builtin_HI");
  EXPECT_EQ(m.art(), (Art{"#...#..###",
                          "#...#...#.",
                          "#...#...#.",
                          "#####...#.",
                          "#...#...#.",
                          "#...#...#.",
                          "#...#..###"}));
  EXPECT_TRUE(m.segments.empty());
  for (const auto& c : m.cells)
    if (c[3]) {
      EXPECT_EQ(c, (std::array<uint8_t, 4>{200, 30, 40, 255}));
    }
}

// The height drops its fraction, is divided by 7 and rounded to the nearest dot size, with 1 as
// the least. 10 / 7 = 1.43 gives 1 and 11 / 7 = 1.57 gives 2. 24.9 counts as 24, so 3.43 gives 3;
// 24.9 / 7 = 3.56 would have given 4 and 28 rows.
TEST(BuiltInFont, LetterHeightPicksTheDotSize) {
  const struct {
    double letterHeight;
    int rows;
  } cases[] = {{7, 7}, {10, 7}, {11, 14}, {3, 7}, {0, 7}, {-5, 7}, {std::nan(""), 7}, {17, 14}, {18, 21}, {24.9, 21}};
  for (const auto& c : cases) {
    TextSettings s;
    s.letterHeight = c.letterHeight;
    const TextMask m = builtin("H", s);
    ASSERT_EQ(m.rc, TAVRIN_API_OK) << c.letterHeight;
    EXPECT_EQ(m.height, c.rows) << c.letterHeight;
    EXPECT_EQ(m.width, c.rows * 5 / 7) << c.letterHeight;
  }
}

TEST(BuiltInFont, LowerCaseAndMissingCharacters) {
  EXPECT_EQ(builtin("abc xyz").art(), builtin("ABC XYZ").art());
  const TextMask percent = builtin("%");
  ASSERT_EQ(percent.rc, TAVRIN_API_OK);
  EXPECT_EQ(percent.art(), (Art{".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}));
  EXPECT_EQ(builtin("~").art(), percent.art());
  // The two bytes form one code point, so one question mark is drawn, not two.
  EXPECT_EQ(builtin("\xC3\xA9").art(), percent.art());
}

TEST(BuiltInFont, BoldWidensEveryStrokeByTheDotSize) {
  TextSettings s;
  s.letterHeight = 14;
  const TextMask plain = builtin("I", s);
  s.bold = 1;
  const TextMask bold = builtin("I", s);
  ASSERT_EQ(bold.rc, TAVRIN_API_OK);
  ASSERT_EQ(bold.width, plain.width + 2);
  ASSERT_EQ(bold.height, plain.height);
  for (int y = 0; y < bold.height; ++y)
    for (int x = 0; x < bold.width; ++x) {
      bool expected = false;
      // A bold cell is covered when the plain cell in the same place, or one or two columns to its
      // left, is covered. The range checks come before covered() because the bold picture is two
      // columns wider.
      for (int k = 0; k <= 2; ++k) expected |= x - k >= 0 && x - k < plain.width && plain.covered(x - k, y);
      EXPECT_EQ(bold.covered(x, y), expected) << x << "," << y;
    }
}

TEST(BuiltInFont, ItalicLeansRowsAboveTheBaseline) {
  TextSettings s;
  s.italic = 1;
  const TextMask m = builtin("L", s);
  ASSERT_EQ(m.rc, TAVRIN_API_OK);
  EXPECT_EQ(m.art(), (Art{".#...", ".#...", ".#...", "#....", "#....", "#....", "#####"}));
  s.italic = std::nan("");  // not a number counts as on
  EXPECT_EQ(builtin("L", s).art(), m.art());
}

TEST(TextLines, EmptyLinesKeepTheirSlotAndCarriageReturnsVanish) {
  TextSettings s;
  s.lineSpacing = 2;
  const TextMask m = builtin("A\n\nB", s);
  ASSERT_EQ(m.rc, TAVRIN_API_OK);
  EXPECT_EQ(m.height, 3 * 7 + 2 * 2);
  // Rows 7 and 8 are a gap, 9 to 15 the empty line, 16 and 17 the second gap; B starts at 18.
  for (int y = 7; y < 18; ++y)
    for (int x = 0; x < m.width; ++x) EXPECT_FALSE(m.covered(x, y)) << y;
  EXPECT_EQ(builtin("A\n").art(), builtin("A").art());
  EXPECT_EQ(builtin("A\r\nB\r").art(), builtin("A\nB").art());
  // Unlike the empty line between A and B, those before the first or after the last visible line
  // take no rows.
  EXPECT_EQ(builtin("\n\nA\n\n").art(), builtin("A").art());
}

// Alignment drops its fraction: 1 centres, 2 sets right, and the other values tried here count as
// left. H has 8 - 5 = 3 spare columns; centring halves that and rounds down to 1.
TEST(TextLines, AlignmentShiftsShorterLines) {
  // "H" is 5 cells wide, "H." with no spacing 8.
  const struct {
    double alignment;
    int firstColumn;
  } cases[] = {{0, 0}, {1, 1}, {1.9, 1}, {2, 3}, {3, 0}, {-1, 0}};
  for (const auto& c : cases) {
    TextSettings s;
    s.letterSpacing = 0;
    s.alignment = c.alignment;
    const TextMask m = builtin("H\nH.", s);
    ASSERT_EQ(m.rc, TAVRIN_API_OK);
    ASSERT_EQ(m.width, 8);
    EXPECT_EQ(m.art()[0].find('#'), static_cast<std::size_t>(c.firstColumn)) << c.alignment;
  }
}

TEST(TextLines, NothingVisibleGivesZeroAndLeavesTheBuffer) {
  for (const char* text : {"", " ", "   \n  ", "\n\n\n", "\r"}) {
    const TextMask m = builtin(text);
    EXPECT_EQ(m.rc, TAVRIN_API_NOTHING_DONE) << text;
    EXPECT_TRUE(m.untouched);
  }
}

TEST(TextMaskCalls, NullArgumentsFail) {
  const std::vector<unsigned char> block = TextSettings{}.block();
  std::vector<unsigned char> buffer(4096, 0xA5);
  EXPECT_EQ(RenderTextMask(nullptr, nullptr, block.data(), buffer.data()), TAVRIN_API_FAILED);
  EXPECT_EQ(RenderTextMask(nullptr, "A", nullptr, buffer.data()), TAVRIN_API_FAILED);
  EXPECT_EQ(RenderTextMask(nullptr, "A", block.data(), nullptr), TAVRIN_API_FAILED);
  EXPECT_EQ(RenderTextMask("", "A", block.data(), buffer.data()), TAVRIN_API_OK);  // empty path: built-in
}

// 300.7 becomes 300, whose low byte is 300 - 256 = 44; -1 wraps to 255 and NaN gives 0.
TEST(TextMaskCalls, ColourUsesTheLowByteOfEachChannel) {
  TextSettings s;
  s.red = 300.7;
  s.green = -1;
  s.blue = std::nan("");
  const TextMask m = builtin("I", s);
  ASSERT_EQ(m.rc, TAVRIN_API_OK);
  ASSERT_EQ(m.width, 3);
  EXPECT_EQ(m.cells[0], (std::array<uint8_t, 4>{44, 255, 0, 255}));
  // With width 3, index 3 is the left cell of the second row, beside the stem of the I; an
  // uncovered cell is zero in all four channels.
  EXPECT_EQ(m.cells[3], (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(TextMaskCalls, CapacityExactSucceedsOneByteShortFails) {
  TextSettings s;
  s.backStitchMode = 1;
  const TextMask probe = builtin("AB", s);
  ASSERT_EQ(probe.rc, TAVRIN_API_OK);
  const std::size_t exact = probe.bytes();
  // The result takes 12 bytes, plus 4 for each cell and 16 for each segment. The size comes from a
  // first run with room to spare, so the limit can be tested to the byte.
  EXPECT_EQ(exact, 12 + 4 * static_cast<std::size_t>(probe.width * probe.height) + 16 * probe.segments.size());
  s.capacity = static_cast<double>(exact);
  const TextMask fits = render_text(nullptr, "AB", s, exact);
  EXPECT_EQ(fits.rc, TAVRIN_API_OK);
  EXPECT_EQ(fits.segments, probe.segments);
  s.capacity = static_cast<double>(exact - 1);
  const TextMask shortBy1 = render_text(nullptr, "AB", s, exact - 1);
  EXPECT_EQ(shortBy1.rc, TAVRIN_TEXT_TOO_LARGE);
  EXPECT_TRUE(shortBy1.untouched);
  s.capacity = std::nan("");
  EXPECT_EQ(render_text(nullptr, "AB", s, 64).rc, TAVRIN_TEXT_TOO_LARGE);
}

// Coordinates are in half cells, so a cell side has length 2 and cell corners lie on even values.
// The L covers 7 + 4 = 11 cells.
TEST(BackStitches, OutlineOfAnLShape) {
  TextSettings s;
  s.backStitchMode = 1;
  const TextMask outline = builtin("L", s);
  ASSERT_EQ(outline.rc, TAVRIN_API_OK);
  EXPECT_EQ(outline.segments.size(), 24u);  // perimeter 2 * (5 + 7)
  EXPECT_EQ(outline.covered_count(), 11);
  for (const Segment& seg : outline.segments) {
    EXPECT_EQ(std::abs(seg[2] - seg[0]) + std::abs(seg[3] - seg[1]), 2);  // one cell side
    EXPECT_TRUE(seg[0] % 2 == 0 && seg[1] % 2 == 0);
  }

  s.backStitchMode = 2;
  const TextMask diagonal = builtin("L", s);
  ASSERT_EQ(diagonal.rc, TAVRIN_API_OK);
  // One inner corner is cut: two sides go and one diagonal comes, 24 - 2 + 1 = 23. The diagonal is
  // last in the list and crosses the empty cell (1, 5), from x 2 to 4 and y 10 to 12.
  ASSERT_EQ(diagonal.segments.size(), 23u);
  EXPECT_EQ(diagonal.segments.back(), (Segment{2, 10, 4, 12}));
  diagonal.dump("builtin_L_diagonal");

  s.backStitchOnly = 1;
  const TextMask only = builtin("L", s);
  ASSERT_EQ(only.rc, TAVRIN_API_OK);
  EXPECT_EQ(only.covered_count(), 0);
  EXPECT_EQ(only.segments, diagonal.segments);
  EXPECT_EQ(only.width, diagonal.width);

  s.backStitchMode = 0;  // no back stitches: the cells stay
  EXPECT_EQ(builtin("L", s).covered_count(), 11);
}

using tavrin::ext::text::CellBitmap;
using tavrin::ext::text::OutlineSegments;
using tavrin::ext::text::TextSegment;

// art needs at least one row, and the rows must be as long as the first, which sets the width;
// cells are stored row by row.
CellBitmap cells_from(const Art& art) {
  CellBitmap c;
  c.height = static_cast<int32_t>(art.size());
  c.width = static_cast<int32_t>(art[0].size());
  for (const std::string& row : art)
    for (char ch : row) c.cells.push_back(ch == '#');
  return c;
}

TEST(BackStitches, SideOrderAndDiagonalCorners) {
  EXPECT_EQ(OutlineSegments(cells_from({"#"}), false),
            (std::vector<TextSegment>{{0, 0, 2, 0}, {0, 2, 2, 2}, {0, 0, 0, 2}, {2, 0, 2, 2}}));
  const std::vector<TextSegment> l = OutlineSegments(cells_from({"#.", "##"}), true);
  // The empty corner cell (1, 0) gets one diagonal in place of the right side
  // of (0, 0) and the top of (1, 1).
  EXPECT_EQ(l.back(), (TextSegment{2, 0, 4, 2}));
  EXPECT_EQ(std::count(l.begin(), l.end(), TextSegment{2, 0, 2, 2}), 0);
  EXPECT_EQ(std::count(l.begin(), l.end(), TextSegment{2, 2, 4, 2}), 0);
  // Three cells have 8 outer sides, and 8 - 2 + 1 = 7. The diagonal pair also has 8, and its two
  // cuts leave 8 - 4 + 2 = 6.
  EXPECT_EQ(l.size(), 7u);
  // Diagonally touching cells: the empty cells between them both cut corners.
  EXPECT_EQ(OutlineSegments(cells_from({"#.", ".#"}), true).size(), 6u);
}

// The lead byte sets the length and gives its low bits; a following byte adds its low 6. E2 gives
// 2 and 82 gives 2, so the cut pair is 2 x 64 + 2 = 130. FF counts as the lead of a four-byte form
// and gives 7.
TEST(Utf8, LenientDecoding) {
  using tavrin::ext::text::DecodeUtf8Lenient;
  const struct {
    const char* bytes;
    std::vector<uint32_t> codePoints;
  } cases[] = {
      {"Az", {65, 122}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80" "A", {0x80, 65}},            // a stray continuation byte stands alone
      {"\xE2\x82", {2 * 64 + 2}},          // cut by the end: the value so far
      {"\xC3", {3}},
      {"\xE2" "AB", {(2 * 64 + 1) * 64 + 2}},  // any byte is taken as continuation
      {"\xFF\xFF", {7 * 64 + 63}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8Lenient(c.bytes), c.codePoints) << c.bytes;
  // A cut sequence renders as one missing-character glyph.
  EXPECT_EQ(builtin("\xE2\x82").art(), builtin("%").art());
}

// A huge letter height or spacing loses the line and gives nothing, while a huge line spacing
// keeps both lines but needs too many rows. A capacity of 10 is below even the 12 bytes that come
// on top of cells and segments.
TEST(BadSettings, AbsurdValuesGiveZeroOrTooLargeWithoutHugeAllocations) {
  const double huge = 1e12, inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    TextSettings settings;
    double rc;
  } cases[] = {
      {"AB", {.letterHeight = huge}, TAVRIN_API_NOTHING_DONE},
      {"AB", {.letterHeight = inf}, TAVRIN_API_NOTHING_DONE},
      {"AB", {.letterHeight = 3e6, .bold = 1, .italic = 1}, TAVRIN_API_NOTHING_DONE},
      {"AB", {.letterSpacing = huge}, TAVRIN_API_NOTHING_DONE},
      {"A\nB", {.lineSpacing = huge}, TAVRIN_TEXT_TOO_LARGE},
      {"A", {.letterSpacing = huge}, TAVRIN_API_OK},  // one letter has no spacing
      {"AB", {.letterSpacing = -40, .lineSpacing = -3}, TAVRIN_API_OK},
      {"AB", {.weight = std::nan(""), .alignment = std::nan(""), .backStitchMode = std::nan("")}, TAVRIN_API_OK},
      {"AB", {.capacity = 10}, TAVRIN_TEXT_TOO_LARGE},
      {"AB", {.capacity = -1}, TAVRIN_TEXT_TOO_LARGE},
  };
  for (const auto& c : cases) {
    const TextMask m = builtin(c.text, c.settings);
    EXPECT_EQ(m.rc, c.rc) << c.text << " " << c.settings.letterHeight;
    if (m.rc != TAVRIN_API_OK) {
      EXPECT_TRUE(m.untouched);
    }
  }
}

TEST(BadSettings, LongAndOddTexts) {
  std::string many(300, 'W'), feeds(300, '\n'), bytes;
  // 37 is odd, so the first 256 steps reach each byte value once; 0 is replaced by 1 because it
  // would end the C string early.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 37 % 256 == 0 ? 1 : i * 37 % 256));
  TextSettings s;
  s.letterHeight = 1;
  EXPECT_EQ(builtin(many.c_str(), s).width, 300 * 6 - 1);
  EXPECT_EQ(builtin(feeds.c_str(), s).rc, TAVRIN_API_NOTHING_DONE);
  const std::string framed = "A" + feeds + "B";
  // 300 line feeds make 301 lines, and the 299 empty ones keep their 7 rows each because they lie
  // between visible lines.
  EXPECT_EQ(builtin(framed.c_str(), s).height, 301 * 7);
  EXPECT_EQ(builtin(bytes.c_str(), s).rc, TAVRIN_API_OK);
}

}  // namespace
