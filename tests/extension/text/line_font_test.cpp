// Line fonts: the ".lines" reader's rules and the stroke renderer's placement,
// alignment, duplicates and normalisation.
#include "support/temp_dir.hpp"
#include "text/line_font.hpp"
#include "text_fixture.hpp"

namespace {

using tavrin::test::render_text;
using tavrin::test::Segment;
using tavrin::test::TempDir;
using tavrin::test::TextMask;
using tavrin::test::TextSettings;
using Segments = std::vector<Segment>;

// "A" is one vertical stroke from the baseline to the top, 6 units wide.
constexpr const char* kHeader = "top 0 base 10\n";
constexpr const char* kStrokeA = "65 6 0,10 0,0\n";

class LineFontText : public ::testing::Test {
 protected:
  // Renders text in a line font made of `file`, at letter height 10 (one cell
  // per font unit) unless the settings say otherwise.
  TextMask render(const std::string& file, const char* text, TextSettings s = line_settings()) {
    const std::string path = dir_.file("font" + std::to_string(fonts_++) + ".lines");
    tavrin::test::write_file(path, file);
    return render_text(path.c_str(), text, s);
  }
  static TextSettings line_settings() {
    TextSettings s;
    s.letterHeight = 10;
    s.letterSpacing = 0;
    s.backStitchMode = 1;  // not used by line fonts
    s.bold = 1;
    return s;
  }
  TempDir dir_;
  int fonts_ = 0;
};

TEST_F(LineFontText, OneStrokeBecomesOneSegment) {
  const TextMask m = render(std::string(kHeader) + kStrokeA, "A");
  ASSERT_EQ(m.rc, TAVRIN_API_OK);
  EXPECT_EQ(m.segments, (Segments{{0, 0, 0, 20}}));
  EXPECT_EQ(m.width, 1);
  EXPECT_EQ(m.height, 10);
  EXPECT_EQ(m.covered_count(), 0);  // transparent cells only
  for (const auto& c : m.cells) EXPECT_EQ(c, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(LineFontText, ItalicLeansTheTopEnd) {
  TextSettings s = line_settings();
  s.italic = 1;
  const TextMask m = render(std::string(kHeader) + kStrokeA, "A", s);
  EXPECT_EQ(m.segments, (Segments{{0, 20, 4, 0}}));
  EXPECT_EQ(m.width, 2);
}

TEST_F(LineFontText, PenAdvancesByTheAdvanceLessOneCell) {
  const std::string font = std::string(kHeader) + kStrokeA;
  EXPECT_EQ(render(font, "AA").segments, (Segments{{0, 0, 0, 20}, {10, 0, 10, 20}}));
  TextSettings s = line_settings();
  s.letterSpacing = 2;
  EXPECT_EQ(render(font, "AA", s).segments, (Segments{{0, 0, 0, 20}, {14, 0, 14, 20}}));
  s.letterHeight = 20;  // two cells per unit
  EXPECT_EQ(render(font, "AA", s).segments, (Segments{{0, 0, 0, 40}, {26, 0, 26, 40}}));
}

TEST_F(LineFontText, HeaderRules) {
  const struct {
    const char* name;
    std::string file;
    double rc;
  } cases[] = {
      {"plain", std::string(kHeader) + kStrokeA, TAVRIN_API_OK},
      {"carriage returns", "top 0 base 10\r\n65 6 0,10 0,0\r\n", TAVRIN_API_OK},
      {"top below base refused", std::string("top 10 base 0\n") + kStrokeA, TAVRIN_API_FAILED},
      {"top equal to base refused", std::string("top 5 base 5\n") + kStrokeA, TAVRIN_API_FAILED},
      {"a later header counts", std::string("top 10 base 0\ntop 0 base 10\n") + kStrokeA, TAVRIN_API_OK},
      {"glyph before the header ignored", std::string(kStrokeA) + kHeader, TAVRIN_API_FAILED},
      {"header starting with a space", std::string(" ") + kHeader + kStrokeA, TAVRIN_API_FAILED},
      {"commented header", std::string("#") + kHeader + kStrokeA, TAVRIN_API_FAILED},
      {"header only", kHeader, TAVRIN_API_FAILED},
      {"empty", "", TAVRIN_API_FAILED},
      {"NaN top", std::string("top nan base 10\n") + kStrokeA, TAVRIN_API_FAILED},
      {"exponents", std::string("top 0e1 base 1e1\n") + kStrokeA, TAVRIN_API_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(render(c.file, "A").rc, c.rc) << c.name;
  EXPECT_EQ(render_text(dir_.file("missing.lines").c_str(), "A", line_settings()).rc, TAVRIN_API_FAILED);
}

TEST_F(LineFontText, GlyphLineRules) {
  const struct {
    const char* name;
    std::string glyphs;
    Segments segments;
  } cases[] = {
      {"the later of two lines wins", "65 6 0,10 0,0\n65 6 0,10 5,10\n", {{0, 0, 10, 0}}},
      {"comment line", "65 6 0,10 0,0\n#65 6 0,10 5,10\n", {{0, 0, 0, 20}}},
      // Not a comment, but not a glyph line either: ignored all the same.
      {"space before #", "65 6 0,10 0,0\n #65 6 0,10 5,10\n", {{0, 0, 0, 20}}},
      {"a bad token keeps the points before it", "65 6 0,10 0,0 x 5,5\n", {{0, 0, 0, 20}}},
      {"a number without its y", "65 6 0,10 0,0 5\n", {{0, 0, 0, 20}}},
      {"bar starts a new stroke", "65 6 0,10 0,0|3,0 3,10\n", {{0, 0, 0, 20}, {6, 0, 6, 20}}},
      {"one point is no stroke", "65 6 0,10|3,0 3,10\n", {{0, 0, 0, 20}}},
      {"tight and signed numbers", "65 6.0 +0.0,1e1 -0.0,0.0\n", {{0, 0, 0, 20}}},
      {"overlapping strokes once", "65 6 0,10 0,0|0,0 0,10\n", {{0, 0, 0, 20}}},
      {"zero-length pieces dropped", "65 6 0,10 0,10 0,0\n", {{0, 0, 0, 20}}},
  };
  for (const auto& c : cases) EXPECT_EQ(render(kHeader + c.glyphs, "A").segments, c.segments) << c.name;
}

TEST_F(LineFontText, MissingGlyphsUseTheQuestionMark) {
  const std::string withQuestion = std::string(kHeader) + kStrokeA + "63 6 0,0 5,0\n";
  EXPECT_EQ(render(withQuestion, "Z").segments, (Segments{{0, 0, 10, 0}}));
  const TextMask none = render(std::string(kHeader) + kStrokeA, "ZZZ");
  EXPECT_EQ(none.rc, TAVRIN_API_NOTHING_DONE);
  EXPECT_TRUE(none.untouched);
  // Skipped characters do not advance the pen.
  EXPECT_EQ(render(std::string(kHeader) + kStrokeA, "AZA").segments, (Segments{{0, 0, 0, 20}, {10, 0, 10, 20}}));
  const TextMask blanks = render(std::string(kHeader) + kStrokeA + "32 6\n", "   ");
  EXPECT_EQ(blanks.rc, TAVRIN_API_NOTHING_DONE);
}

TEST_F(LineFontText, LinesStackAlignAndKeepParity) {
  // "A" is 7 half cells wide, "B" 10; both lie on the baseline.
  const std::string font = std::string(kHeader) + "65 6 0,10 3.5,10\n66 6 0,10 5,10\n";
  TextSettings s = line_settings();
  s.alignment = 1;
  const TextMask centre = render(font, "A\nB", s);
  EXPECT_EQ(centre.segments, (Segments{{0, 20, 10, 20}, {1, 0, 8, 0}}));
  EXPECT_EQ(centre.width, 5);
  EXPECT_EQ(centre.height, 10);
  s.alignment = 2;
  EXPECT_EQ(render(font, "A\nB", s).segments, (Segments{{0, 20, 10, 20}, {3, 0, 10, 0}}));
  s.alignment = 0;
  s.lineSpacing = 3;
  EXPECT_EQ(render(font, "A\n\nB", s).segments, (Segments{{0, 0, 7, 0}, {0, 52, 10, 52}}));
}

TEST_F(LineFontText, ParityOfTheSmallestCoordinateIsKept) {
  // The stroke ends half a cell below the top: y keeps starting at 1, so cell
  // corners stay on even values.
  const TextMask m = render(std::string(kHeader) + "65 6 0,10 0,0.5\n", "A");
  EXPECT_EQ(m.segments, (Segments{{0, 1, 0, 20}}));
  EXPECT_EQ(m.height, 10);
}

TEST_F(LineFontText, OutOfRangeCoordinatesDrawNothing) {
  const std::string font = std::string(kHeader) + kStrokeA;
  for (double h : {1e12, 3e9}) {
    TextSettings s = line_settings();
    s.letterHeight = h;
    const TextMask m = render(font, "A", s);
    EXPECT_EQ(m.rc, TAVRIN_API_NOTHING_DONE) << h;
    EXPECT_TRUE(m.untouched);
  }
  EXPECT_EQ(render(std::string(kHeader) + "65 6 nan,10 0,0\n", "A").rc, TAVRIN_API_NOTHING_DONE);
  // An infinite advance puts the second letter out of range: the line is lost.
  const std::string endless = std::string(kHeader) + "65 inf 0,10 0,0\n";
  EXPECT_EQ(render(endless, "A").segments, (Segments{{0, 0, 0, 20}}));
  EXPECT_EQ(render(endless, "AA").rc, TAVRIN_API_NOTHING_DONE);
  EXPECT_EQ(render(endless, "AA\nA").segments, (Segments{{0, 0, 0, 20}}));  // the second line only
  // A result of billions of cells is too large, not a huge write.
  TextSettings s = line_settings();
  s.letterHeight = 1e8;
  EXPECT_EQ(render(font + "66 6 0,10 10,0\n", "B", s).rc, TAVRIN_TEXT_TOO_LARGE);
}

TEST(LineFontReader, WidensTheVerticalRangeByEveryPoint) {
  tavrin::ext::text::LineFont font;
  ASSERT_TRUE(tavrin::ext::text::ParseLineFont("top 0 base 10\n65 6 0,-3 0,14\n", font));
  EXPECT_EQ(font.minY, -3);
  EXPECT_EQ(font.maxY, 14);
  ASSERT_EQ(font.glyphs.count(65), 1u);
  EXPECT_EQ(font.glyphs.at(65).strokes.size(), 1u);
}

}  // namespace
