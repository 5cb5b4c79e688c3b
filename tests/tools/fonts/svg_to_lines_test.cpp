// The SVG-font converter, checked through the library's own ".lines" reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "extension/text/text_fixture.hpp"
#include "fonts_test_support.hpp"
#include "support/temp_dir.hpp"
#include "text/line_font.hpp"

namespace {

using namespace tavrin::test;

// M, L, C, Z in both forms, implicit line segments after M and l, tight
// numbers with exponents, a character reference, a ligature and a duplicate.
constexpr const char* kFixture = R"(<?xml version="1.0" encoding="UTF-8" ?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1">
<metadata>
Font name: Fixture
Notice: travels with the data
</metadata>
<defs>
<font id="Fixture" horiz-adv-x="400">
<font-face units-per-em="1000" ascent="800" descent="-200"/>
<glyph unicode=" " horiz-adv-x="250"/>
<glyph unicode="H" horiz-adv-x="600" d="M100 700L100 0M500 700 L 500 0 M100 350L500 350"/>
<glyph unicode="&#x49;" d="M360.0 -0.0L504.0 1e2 L5.04e2,.5.5-6"/>
<glyph unicode="J" d="m 10 10 l 50 0 l 0 50 z m 5 5 l 1 0 2 2"/>
<glyph unicode="O" d="M 0 0 C 0 400 400 400 400 0"/>
<glyph unicode="fi" d="M 0 0 L 1 1"/>
<glyph unicode="J" d="M 9 9 L 8 8"/>
</font>
</defs>
</svg>
)";

ShellRun convert(const std::string& svg, const std::string& out, const std::string& extra = "") {
  return run_shell("python3 " + quoted(source_path("tools/fonts/svg_to_lines.py")) + " " + quoted(svg) + " " +
                   quoted(out) + extra);
}

TEST(SvgToLines, ConvertsTheFixtureAndTheLibraryReadsIt) {
  TempDir dir;
  write_file(dir.file("f.svg"), kFixture);
  const ShellRun r = convert(dir.file("f.svg"), dir.file("f.lines"), " --metadata " + quoted(dir.file("f.txt")));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string lines = read_text(dir.file("f.lines"));

  // Straight glyphs exactly: y negated, header from the top of "H", "|" between
  // strokes, Z back to the stroke's start, a relative m after Z from that start.
  const std::string straight =
      "top -700 base 0\n"
      "32 250\n"
      "72 600 100,-700 100,0 | 500,-700 500,0 | 100,-350 500,-350\n"
      "73 400 360,0 504,-100 504,-0.5 0.5,6\n"
      "74 400 10,-10 60,-10 60,-60 10,-10 | 15,-15 16,-15 18,-17\n";
  EXPECT_EQ(lines.substr(0, straight.size()), straight);
  EXPECT_EQ(read_text(dir.file("f.txt")), "Font name: Fixture\nNotice: travels with the data\n");

  tavrin::ext::text::LineFont font;
  ASSERT_TRUE(tavrin::ext::text::ParseLineFont(lines, font));
  EXPECT_EQ(font.top, -700);
  EXPECT_EQ(font.base, 0);
  ASSERT_EQ(font.glyphs.size(), 5u);  // space H I J O: no ligature, the first "J"
  EXPECT_EQ(font.glyphs.at(74).strokes.size(), 2u);

  // The curve: flattened to within about 2 units, ends on its end points.
  const auto& curve = font.glyphs.at(79).strokes;
  ASSERT_EQ(curve.size(), 1u);
  ASSERT_GE(curve[0].size(), 8u);
  EXPECT_EQ(curve[0].front().x, 0);
  EXPECT_EQ(curve[0].back().x, 400);
  EXPECT_EQ(curve[0].back().y, 0);
  for (std::size_t i = 1; i < curve[0].size(); ++i) {
    const double mx = (curve[0][i - 1].x + curve[0][i].x) / 2, my = (curve[0][i - 1].y + curve[0][i].y) / 2;
    // Distance from the chord's midpoint to the curve, by dense sampling.
    double best = 1e9;
    for (int k = 0; k <= 4000; ++k) {
      const double t = k / 4000.0, u = 1 - t;
      const double x = 3 * u * t * t * 400 + t * t * t * 400, y = -(3 * u * u * t * 400 + 3 * u * t * t * 400);
      best = std::min(best, std::hypot(x - mx, y - my));
    }
    EXPECT_LT(best, 2.5) << "chord " << i;
  }

  const TextMask mask = render_text(dir.file("f.lines").c_str(), "HJ", TextSettings{});
  ASSERT_EQ(mask.rc, 1);
  EXPECT_FALSE(mask.segments.empty());
}

TEST(SvgToLines, RefusesWhatItCannotConvertAndKeepsTheOldOutput) {
  const struct {
    const char* what;
    std::string svg;
    const char* message;
  } cases[] = {
      {"quadratic curve", R"(<svg><font><glyph unicode="H" d="M0 0 Q 1 1 2 2"/></font></svg>)", "unsupported path command Q"},
      {"odd numbers", R"(<svg><font><glyph unicode="H" d="M0 0 L 1"/></font></svg>)", "lacks numbers"},
      {"no H", R"(<svg><font><glyph unicode="A" d="M0 0 L 1 1"/></font></svg>)", "no glyph H"},
      {"not XML", "<svg><font>", "not XML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir.file("f.svg"), c.svg);
    write_file(dir.file("f.lines"), "old");
    const ShellRun r = convert(dir.file("f.svg"), dir.file("f.lines"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(read_text(dir.file("f.lines")), "old");
  }
}

}  // namespace
