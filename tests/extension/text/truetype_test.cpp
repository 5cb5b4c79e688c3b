// TrueType text: outline and pixel-grid faces, weights, the cell decision
// rules, the font cache and refusal of damaged files.
#include <functional>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/ttf_writer.hpp"
#include "text/truetype.hpp"
#include "text_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using tavrin::test::build_ttf;
using tavrin::test::dejavu_path;
using tavrin::test::render_text;
using tavrin::test::TempDir;
using tavrin::test::TextMask;
using tavrin::test::TextSettings;
using tavrin::test::TtfFont;
using tavrin::test::write_file;

class TrueTypeText : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so an absent font shows up as its path
  // and not as a row of failed renders.
  void SetUp() override { ASSERT_TRUE(fs::exists(dejavu_path())) << dejavu_path(); }
  TextMask dejavu(const char* text, const TextSettings& s) { return render_text(dejavu_path().c_str(), text, s); }
  // A fixture font in this test's folder, under a name no other test uses.
  std::string font_file(const std::string& bytes, const std::string& name = "face.ttf") {
    // Loaded fonts are kept by path, so a test that writes several different fonts must give each
    // its own name; reusing one could render the earlier font.
    const std::string path = dir_.file(name);
    write_file(path, bytes);
    return path;
  }
  TempDir dir_;
};

TEST_F(TrueTypeText, CapHeightSpansTheLetterHeight) {
  // 9 and 20 are sampled 8 times per cell, 21 and 40 only 4 times, so both sides of the switch are
  // measured.
  for (double h : {9.0, 20.0, 21.0, 40.0}) {
    TextSettings s;
    s.letterHeight = h;
    const TextMask m = dejavu("H", s);
    ASSERT_EQ(m.rc, TAVRIN_API_OK) << h;
    EXPECT_NEAR(m.height, h, 1) << h;
    // Outline faces fill cells and yield no back stitch segments.
    EXPECT_TRUE(m.segments.empty());
  }
  TextSettings s;
  s.letterHeight = 20;
  const TextMask aa = dejavu("Aa", s);
  ASSERT_EQ(aa.rc, TAVRIN_API_OK);
  aa.dump("dejavu_Aa_20");
  s.bold = 1;
  dejavu("Aa", s).dump("dejavu_Aa_20_bold");
  s.bold = 0;
  s.italic = 1;
  dejavu("Aa", s).dump("dejavu_Aa_20_italic");
}

TEST_F(TrueTypeText, SupersamplingDropsAboveTwentyCells) {
  const tavrin::ext::text::TrueTypeFontEntry* font = tavrin::ext::text::LoadTrueTypeFont(dejavu_path());
  ASSERT_NE(font, nullptr);
  // A grid unit of 0 marks a face whose outlines do not sit on a pixel grid; only then do cells
  // come from sampled coverage.
  EXPECT_EQ(font->gridUnit, 0);
  // 20 still belongs to the finer sampling; the switch comes just above it.
  EXPECT_EQ(tavrin::ext::text::SupersamplingFactor(*font, 20), 8);
  EXPECT_EQ(tavrin::ext::text::SupersamplingFactor(*font, 21), 4);
}

TEST_F(TrueTypeText, WeightMovesTheCoverageThreshold) {
  auto cells = [&](double weight) {
    TextSettings s;
    s.letterHeight = 12;
    s.weight = weight;
    return dejavu("Wave", s);
  };
  // A higher weight lowers the coverage a cell needs, so the same outlines must cover strictly
  // more cells at each step.
  const TextMask thin = cells(-2), regular = cells(0), heavy = cells(2);
  ASSERT_EQ(thin.rc, TAVRIN_API_OK);
  EXPECT_LT(thin.covered_count(), regular.covered_count());
  EXPECT_LT(regular.covered_count(), heavy.covered_count());
  // Weights outside -2 to 2 act like the nearest end of that range.
  EXPECT_EQ(cells(5).art(), heavy.art());
  EXPECT_EQ(cells(-9).art(), thin.art());
  // Fractions are cut, not rounded: 1.9 acts as 1, where rounding would give 2.
  EXPECT_EQ(cells(1.9).art(), cells(1).art());
}

TEST_F(TrueTypeText, BoldAndItalicOnOutlines) {
  // Both letters are plain upright stems, so any slant or thickening has to show up in the width.
  TextSettings s;
  s.letterHeight = 16;
  const TextMask plain = dejavu("Il", s);
  s.bold = 1;
  const TextMask bold = dejavu("Il", s);
  s.bold = 0;
  s.italic = 1;
  const TextMask italic = dejavu("Il", s);
  EXPECT_GT(bold.covered_count(), plain.covered_count());
  EXPECT_GT(bold.width, plain.width);
  EXPECT_GT(italic.width, plain.width);
}

TEST(CellDecision, ThresholdsAndRidges) {
  using tavrin::ext::text::CellsFromCoverage;
  // The grid is 3 x 3, row by row, and only the middle cell is judged; the other eight values
  // serve as its neighbours.
  auto centre = [](std::vector<double> grid, int32_t weight = 0) { return CellsFromCoverage(grid, 3, 3, weight).at(1, 1); };
  // A ridge along a row: above both side neighbours by more than 0.05.
  EXPECT_EQ(centre({0, 0, 0, 0.05, 0.15, 0.08, 0, 0, 0}), 1);
  // The centre beats its neighbours by 0.01 to 0.03 only, which is no ridge, and 0.15 is far below
  // the regular threshold of 0.4.
  EXPECT_EQ(centre({0.12, 0.14, 0.12, 0.14, 0.15, 0.12, 0.12, 0.14, 0.12}), 0);
  // A ridge along a column counts as well; below 0.1 never does.
  EXPECT_EQ(centre({0.3, 0.02, 0.3, 0.3, 0.15, 0.3, 0.3, 0.05, 0.3}), 1);
  // 0.09 stands out from every neighbour by more than 0.05, yet the 0.1 floor rules it out.
  EXPECT_EQ(centre({0, 0, 0, 0, 0.09, 0, 0, 0, 0}), 0);
  // Uniform coverage: only the threshold of the weight decides.
  const struct {
    // The pairs sit on either side of each threshold: at weight 0, 0.4 covers and 0.39 does not.
    // Weights 7 and -7 must decide as 2 and -2 do.
    double coverage;
    int32_t weight;
    uint8_t covered;
  } cases[] = {{0.62, -2, 1}, {0.61, -2, 0}, {0.5, -1, 1}, {0.45, -1, 0}, {0.4, 0, 1}, {0.39, 0, 0},
               {0.3, 1, 1},   {0.29, 1, 0},  {0.2, 2, 1},  {0.19, 2, 0},  {0.2, 7, 1}, {0.61, -7, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(centre(std::vector<double>(9, c.coverage), c.weight), c.covered) << c.coverage << " " << c.weight;
}

TEST_F(TrueTypeText, PixelGridFaceMapsSquaresToCells) {
  const std::string path = font_file(build_ttf(tavrin::test::pixel_grid_face()));
  const tavrin::ext::text::TrueTypeFontEntry* font = tavrin::ext::text::LoadTrueTypeFont(path);
  ASSERT_NE(font, nullptr);
  // One square of the design is 128 font units and the capitals are 7 squares high, so a letter
  // height of 14 gives 14 / 7 = 2 cells per square.
  EXPECT_EQ(font->gridUnit, 128);
  EXPECT_EQ(font->gridCapRows, 7);

  TextSettings s;
  s.letterHeight = 14;
  const TextMask big = render_text(path.c_str(), "H", s);
  ASSERT_EQ(big.rc, TAVRIN_API_OK);
  EXPECT_EQ(big.height, 14);
  EXPECT_EQ(big.width, 10);
  EXPECT_EQ(big.covered_count(), 4 * 17);  // 17 squares, 2 x 2 cells each
  big.dump("grid_H_14");

  s.letterHeight = 10;  // 10 / 7 rounds to one cell per square
  const TextMask small = render_text(path.c_str(), "H", s);
  // The result is 7 rows high although 10 were asked for: squares keep a whole number of cells, so
  // the letter height is only approached.
  EXPECT_EQ(small.art(), (std::vector<std::string>{"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}));

  s.letterHeight = 7;
  // Letter spacing defaults to 1 and would widen the pair, so it is switched off to leave only the
  // font's own advance.
  s.letterSpacing = 0;
  EXPECT_EQ(render_text(path.c_str(), "HI", s).width, 7);  // 5 squares, 1 of advance gap, 1 for I
  s.bold = 1;
  EXPECT_EQ(render_text(path.c_str(), "H", s).width, 6);  // widened by one cell per square
}

// The header box of glyph g in a file build_ttf made: its offset in the file.
std::size_t glyph_header(const std::string& file, int g) {
  // Offsets in loca take 4 bytes each and count from the start of glyf, so glyph 2 is looked up at
  // loca + 8.
  const auto [loca, locaLength] = tavrin::test::ttf_table(file, "loca");
  const auto [glyf, glyfLength] = tavrin::test::ttf_table(file, "glyf");
  // The bytes go through uint8_t first because char may be signed; a byte of 0x80 or more would
  // otherwise spill ones into the higher bits.
  auto u32 = [&](std::size_t at) {
    return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
           uint32_t(uint8_t(file[at + 2])) << 8 | uint8_t(file[at + 3]);
  };
  return glyf + u32(loca + 4 * static_cast<std::size_t>(g));
}

TEST_F(TrueTypeText, HeaderBoxesThatDoNotHoldTheirOutlinesChangeNothing) {
  const TtfFont face = tavrin::test::pixel_grid_face();
  const std::string truthful = build_ttf(face);
  // Each case overwrites one box field of one glyph, where glyph 1 is the H and glyph 2 the I, and
  // leaves the outline alone.
  struct Case {
    const char* what;
    int glyph;
    int field;  // 0 xMin, 1 yMin, 2 xMax, 3 yMax
    uint16_t value;
  };
  const Case cases[] = {
      // An H that claims to be 16 units tall would scale every letter 56
      // times over; the cap height comes from its outline instead.
      {"H claims a low top", 1, 3, 16},
      // The I's ink above its claimed top is drawn, not cut off.
      {"I claims half its height", 2, 3, 3 * 128},
      {"I claims no width", 2, 2, 1},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string lying = truthful;
    // A glyph header starts with a 2-byte contour count, followed by four 2-byte box fields, so
    // yMax, field 3, lies 8 bytes in.
    tavrin::test::ttf_detail::set16(
        lying, glyph_header(lying, k.glyph) + 2 + 2 * static_cast<std::size_t>(k.field), k.value);
    // Numbered names keep each case off the fonts already loaded for the earlier ones.
    const std::string a = font_file(truthful, "truthful" + std::to_string(n) + ".ttf");
    const std::string b = font_file(lying, "lying" + std::to_string(n++) + ".ttf");
    for (const double h : {7.0, 24.0}) {
      TextSettings s;
      s.letterHeight = h;
      // The comparison turns into 0 or 1, so the small size is drawn plain and the large one bold.
      s.bold = h > 10;
      const TextMask want = render_text(a.c_str(), "HIH", s), got = render_text(b.c_str(), "HIH", s);
      ASSERT_EQ(want.rc, TAVRIN_API_OK);
      EXPECT_EQ(got.art(), want.art()) << h;
    }
  }
}

TEST_F(TrueTypeText, OutlinesAndMetricsThatClaimTooMuchStayInTheLineBox) {
  // An outline face (its "O" off the grid) whose I is as it should be, or
  // claims far more than the letter height: 43 cap heights above and below
  // the baseline (such a glyph is not drawn), an advance of 70 cap heights,
  // kerning of 30 cap heights (both cut to the line box's).
  TtfFont face = tavrin::test::pixel_grid_face();
  face.glyphs.push_back({.contours = {{{1, 1}, {1, 895}, {639, 895}, {639, 1}}}, .advance = 768});
  face.charMap['O'] = 3;
  struct Case {
    const char* what;
    std::function<void(TtfFont&)> claim;
  };
  // The first case changes nothing and shows that the limits below hold for an ordinary face too.
  const Case cases[] = {
      {"as it should be", [](TtfFont&) {}},
      {"tall", [](TtfFont& f) { f.glyphs[2].contours = {tavrin::test::ttf_rect(0, -30000, 128, 30000)}; }},
      {"wide", [](TtfFont& f) { f.glyphs[2].advance = 60000; }},
      {"kerned far",
       [](TtfFont& f) {
         // The two pairs pull in opposite directions, so "HIH" meets the limit for a step back and
         // the one for a step ahead.
         f.kerning = {{{1, 2}, -21000}, {{2, 1}, 21000}};
       }},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh copy per case keeps the claims from adding up.
    TtfFont f = face;
    k.claim(f);
    const std::string path = font_file(build_ttf(f), "claims" + std::to_string(n++) + ".ttf");
    for (const double h : {10.0, 30.0}) {
      TextSettings s;
      s.letterHeight = h;
      s.bold = 1;
      s.italic = 1;
      const TextMask m = render_text(path.c_str(), "HIH", s);
      ASSERT_EQ(m.rc, TAVRIN_API_OK) << h;
      // Three letters in line boxes of 3 cap heights above the baseline and
      // 2 below, 4 wide at the most with 2 beside, bold and slant added.
      EXPECT_LE(m.height, 5 * h + 4) << h;
      EXPECT_LE(m.width, 3 * (4 + 2 + 2) * h + 0.21 * 5 * h + 4) << h;
      EXPECT_GE(m.height, h) << h;
    }
  }
}

TEST_F(TrueTypeText, KerningMovesTheNextGlyph) {
  TtfFont face = tavrin::test::pixel_grid_face();
  // -128 is one square, and at letter height 7 one square is one cell, so "HI" shrinks from 7
  // cells to 6. The pair is ordered: "IH" keeps its 7.
  face.kerning = {{{1, 2}, -128}};
  const std::string path = font_file(build_ttf(face));
  TextSettings s;
  s.letterHeight = 7;
  s.letterSpacing = 0;
  EXPECT_EQ(render_text(path.c_str(), "HI", s).width, 6);
  EXPECT_EQ(render_text(path.c_str(), "IH", s).width, 7);
}

TEST_F(TrueTypeText, CompositeGlyphsRenderTheirParts) {
  TtfFont face = tavrin::test::pixel_grid_face();
  // The new glyph has no contours of its own and only refers to glyph 1, so an X has to look
  // exactly like an H.
  face.glyphs.push_back({.contours = {}, .advance = 768, .components = {1}});
  face.charMap['X'] = 3;
  const std::string path = font_file(build_ttf(face));
  TextSettings s;
  EXPECT_EQ(render_text(path.c_str(), "X", s).art(), render_text(path.c_str(), "H", s).art());
}

TEST_F(TrueTypeText, CacheKeepsLoadedFontsAndRetriesFailures) {
  const std::string copy = dir_.file("copy.ttf");
  fs::copy_file(dejavu_path(), copy);
  TextSettings s;
  const TextMask first = render_text(copy.c_str(), "Hi", s);
  ASSERT_EQ(first.rc, TAVRIN_API_OK);
  // With the file gone, the second render can only succeed from the font kept in memory.
  fs::remove(copy);
  EXPECT_EQ(render_text(copy.c_str(), "Hi", s).art(), first.art());

  const std::string later = dir_.file("later.ttf");
  // A failed load must not be remembered, or the same path would go on failing once the file has
  // appeared.
  EXPECT_EQ(render_text(later.c_str(), "Hi", s).rc, TAVRIN_API_FAILED);
  fs::copy_file(dejavu_path(), later);
  EXPECT_EQ(render_text(later.c_str(), "Hi", s).rc, TAVRIN_API_OK);
}

TEST_F(TrueTypeText, ThreadsLoadingTheSameFontsAtOnceAgree) {
  const std::string ttf = dir_.file("shared.ttf"), lines = dir_.file("shared.lines");
  // Both paths are new to the process, so the four threads may all arrive while the first load is
  // still going on.
  fs::copy_file(dejavu_path(), ttf);
  write_file(lines, "top 0 base 10\n65 6 0,10 0,0 5,10\n");
  // Sized up front so that each thread writes only its own element and no lock is needed; growing
  // the vectors in the threads would move the elements.
  std::vector<TextMask> outline(4), strokes(4);
  std::vector<std::thread> threads;
  // i is captured by value because the loop moves on while the thread runs. The rest is captured
  // by reference and outlives the threads, which are joined below.
  for (std::size_t i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      outline[i] = render_text(ttf.c_str(), "Ab", TextSettings{});
      strokes[i] = render_text(lines.c_str(), "AA", TextSettings{});
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(outline[i].rc, TAVRIN_API_OK);
    EXPECT_EQ(outline[i].art(), outline[0].art());
    EXPECT_EQ(strokes[i].rc, TAVRIN_API_OK);
    EXPECT_EQ(strokes[i].segments, strokes[0].segments);
  }
}

TEST_F(TrueTypeText, LineSuffixInCapitalsIsATrueTypeFile) {
  // Only the lower-case suffix selects the stroke reader; since this file holds real TrueType
  // data, it renders only if it is read as such.
  const std::string path = dir_.file("face.LINES");
  fs::copy_file(dejavu_path(), path);
  const TextMask m = render_text(path.c_str(), "A", TextSettings{});
  EXPECT_EQ(m.rc, TAVRIN_API_OK);
  EXPECT_GT(m.covered_count(), 0);
}

TEST_F(TrueTypeText, UnreadableAndDamagedFilesFail) {
  const std::string dejavu = tavrin::test::read_text(dejavu_path());
  // The cuts end at different depths: 12 bytes hold just the file header, 200 bytes reach into the
  // twelfth 16-byte directory entry, and half a file has lost table data. The text is a stroke
  // font under a TrueType name.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty", ""},
      {"text", "top 0 base 10\n65 6 0,0 0,10\n"},
      {"header", dejavu.substr(0, 12)},
      {"directory", dejavu.substr(0, 200)},
      {"half", dejavu.substr(0, dejavu.size() / 2)},
      {"zeros", std::string(4096, '\0')},
  };
  for (const auto& [name, bytes] : files) {
    const TextMask m = render_text(font_file(bytes, name + ".ttf").c_str(), "Aa", TextSettings{});
    EXPECT_EQ(m.rc, TAVRIN_API_FAILED) << name;
    // A failing call must leave the caller's buffer exactly as it was.
    EXPECT_TRUE(m.untouched) << name;
  }
  EXPECT_EQ(render_text(dir_.file("missing.ttf").c_str(), "A", TextSettings{}).rc, TAVRIN_API_FAILED);
  EXPECT_EQ(render_text(dir_.path().c_str(), "A", TextSettings{}).rc, TAVRIN_API_FAILED);  // a folder
}

// Sets a big-endian field of a built font.
void set16(std::string& f, std::size_t at, uint16_t v) {
  f[at] = static_cast<char>(v >> 8);
  f[at + 1] = static_cast<char>(v & 0xFF);
}
// The high half goes first, and all four bytes from at on must already exist in f.
void set32(std::string& f, std::size_t at, uint32_t v) {
  set16(f, at, static_cast<uint16_t>(v >> 16));
  set16(f, at + 2, static_cast<uint16_t>(v & 0xFFFF));
}
std::size_t directory_entry(const std::string& f, const char* tag) {
  // Entries of 16 bytes follow the 12-byte file header and start with their tag; the table's
  // offset is at byte 8 and its length at byte 12. The loop has no end test, so the tag must be in
  // the directory.
  for (std::size_t at = 12;; at += 16)
    if (f.compare(at, 4, tag) == 0) return at;
}

TEST_F(TrueTypeText, StructuralDamageIsRefusedBeforeParsing) {
  TtfFont base = tavrin::test::pixel_grid_face();
  // Kerning and a composite glyph are added so that the cases on those tables have something to
  // damage.
  base.kerning = {{{1, 2}, -64}};
  base.glyphs.push_back({.contours = {}, .advance = 768, .components = {1}});
  base.charMap['X'] = 3;
  const std::string good = build_ttf(base);
  auto table = [&](const char* tag) { return tavrin::test::ttf_table(good, tag).first; };
  // The character map proper starts 12 bytes into cmap, after a 4-byte header and one 8-byte
  // encoding record. These positions come from the intact file and hold for its copies, since a
  // case edits bytes in place or cuts the end.
  const uint32_t cmap4 = table("cmap") + 12, glyf = table("glyf"), loca = table("loca");
  auto loca_entry = [&](const std::string& f, int g) {
    const std::size_t at = loca + 4 * g;
    return uint32_t(uint8_t(f[at])) << 24 | uint32_t(uint8_t(f[at + 1])) << 16 | uint32_t(uint8_t(f[at + 2])) << 8 |
           uint8_t(f[at + 3]);
  };
  const uint32_t composite = glyf + loca_entry(good, 3);
  // The segment count fixes where the range offsets begin: 16 + 6 * 4 = 40 bytes into the
  // character map. It also fixes the canonical search range at 2 * 4 = 8, so the 16 written below
  // is wrong.
  const uint16_t segs = 4;  // H, I, X and the final segment

  // Each entry spoils one aspect of an otherwise valid file, so no other damage can account for
  // the refusal. The H has three contours: their end points take bytes 10 to 15 of the glyph, with
  // the last at 10 + 4, and the instruction length follows at 16.
  const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damage = {
      {"table runs past the file", [&](std::string& f) { set32(f, directory_entry(f, "glyf") + 12, 0x7FFFFFF0); }},
      {"table starts past the file", [&](std::string& f) { set32(f, directory_entry(f, "hmtx") + 8, 0x00FFFFFF); }},
      {"directory cut", [&](std::string& f) { f.resize(12 + 16 * 3); }},
      {"CFF outlines", [&](std::string& f) { f.replace(0, 4, "OTTO"); }},
      {"no glyph count", [&](std::string& f) { set16(f, table("maxp") + 4, 0); }},
      {"more glyphs than loca holds", [&](std::string& f) { set16(f, table("maxp") + 4, 400); }},
      {"loca past glyf", [&](std::string& f) { set32(f, loca + 4 * 4, 1 << 20); }},
      {"loca backwards", [&](std::string& f) { set32(f, loca + 4 * 2, loca_entry(f, 3) + 4); }},
      {"unknown loca format", [&](std::string& f) { set16(f, table("head") + 50, 2); }},
      {"points past the glyph", [&](std::string& f) { set16(f, glyf + loca_entry(f, 1) + 10 + 4, 60000); }},
      {"instructions past the glyph", [&](std::string& f) { set16(f, glyf + loca_entry(f, 1) + 16, 5000); }},
      {"composite refers to itself", [&](std::string& f) { set16(f, composite + 12, 3); }},
      {"component placed by points", [&](std::string& f) { set16(f, composite + 10, 0); }},
      {"no long metrics", [&](std::string& f) { set16(f, table("hhea") + 34, 0); }},
      {"long metrics past hmtx", [&](std::string& f) { set16(f, table("hhea") + 34, 3000); }},
      {"character map past its table", [&](std::string& f) { set32(f, table("cmap") + 8, 0x10000); }},
      {"character map format 2", [&](std::string& f) { set16(f, cmap4, 2); }},
      {"search range not canonical", [&](std::string& f) { set16(f, cmap4 + 8, 2 * 8); }},
      {"range offset outside", [&](std::string& f) { set16(f, cmap4 + 16 + 6 * segs, 0x7FF0); }},
      {"kerning pairs past the table", [&](std::string& f) { set16(f, table("kern") + 10, 5000); }},
      {"last contour a lone off-curve point", [&](std::string& f) {
         // The outline reader would peek at the point after it, past the glyph's points.
         const uint32_t g = glyf + loca_entry(f, 1);
         // c is the contour count and n the point count, taken as the last contour's end point
         // plus one.
         const int c = int16_t(uint8_t(f[g]) << 8 | uint8_t(f[g + 1]));
         const int n = (uint8_t(f[g + 10 + 2 * (c - 1)]) << 8 | uint8_t(f[g + 11 + 2 * (c - 1)])) + 1;
         // Moving the end of the last contour but one to n - 2 leaves the last contour a single
         // point. With ends 3, 7 and 11, n is 12, the middle end becomes 10 and only point 11
         // remains.
         set16(f, g + 10 + 2 * (c - 2), static_cast<uint16_t>(n - 2));
         // The flags start after the c end points and the 2-byte instruction length. Clearing the
         // last one removes its on-curve bit.
         f[g + 10 + 2 * c + 2 + (n - 1)] = 0;  // no instructions; one flag per point
       }},
  };
  TextSettings s;
  // The undamaged file has to render first; otherwise the failures below would prove nothing about
  // the damage.
  ASSERT_EQ(render_text(font_file(good, "good.ttf").c_str(), "HIX", s).rc, TAVRIN_API_OK);
  int index = 0;
  for (const auto& [name, change] : damage) {
    std::string bytes = good;
    change(bytes);
    const std::string path = font_file(bytes, "damaged" + std::to_string(index++) + ".ttf");
    const TextMask m = render_text(path.c_str(), "HIX", s);
    EXPECT_EQ(m.rc, TAVRIN_API_FAILED) << name;
    EXPECT_TRUE(m.untouched) << name;
  }
}

TEST_F(TrueTypeText, CompositesMustStayInSixteenBitCoordinates) {
  TtfFont face = tavrin::test::pixel_grid_face();
  // The H is 5 * 128 = 640 units wide, so a shift of 32000 puts its right edge at 32640, still
  // within 16 bits.
  face.glyphs.push_back({.contours = {}, .advance = 768, .components = {1}, .componentDx = 32000});
  face.charMap['X'] = 3;
  // The face loads; the X's ink lies far beyond its line box and is not drawn.
  EXPECT_EQ(render_text(font_file(build_ttf(face), "near.ttf").c_str(), "HX", TextSettings{}).rc,
            TAVRIN_API_OK);
  // 32700 + 640 = 33340 no longer fits, and the whole font is refused, although the text also has
  // an ordinary H. A new file name is needed because the first version is already loaded.
  face.glyphs[3].componentDx = 32700;  // the H's right edge passes 32767
  EXPECT_EQ(render_text(font_file(build_ttf(face), "past.ttf").c_str(), "HX", TextSettings{}).rc,
            TAVRIN_API_FAILED);
}

TEST_F(TrueTypeText, AbsurdSizesRenderNothingQuickly) {
  for (double h : {1e9, 1e12, 5e7}) {
    TextSettings s;
    s.letterHeight = h;
    s.bold = 1;
    s.italic = 1;
    const TextMask m = dejavu("Aa", s);
    // The font itself is fine, so the answer is "nothing done" and not "failed", and the buffer
    // stays untouched.
    EXPECT_EQ(m.rc, TAVRIN_API_NOTHING_DONE) << h;
    EXPECT_TRUE(m.untouched);
  }
  TextSettings s;
  // Spacing alone can make the text absurdly wide, even at the default letter height of 7.
  s.letterSpacing = 1e12;
  EXPECT_EQ(dejavu("Aa", s).rc, TAVRIN_API_NOTHING_DONE);
}

}  // namespace
