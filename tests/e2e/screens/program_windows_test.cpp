// The program's own windows that clicks open over a tab, one run each: My
// Stash from the settings page, the Add Text dialog from its tool and the
// Capture Chart wizard's options; and the home screen's PDF page browser
// over a chart the program exported. Each is checked by region for the parts
// it must show.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/screens/screens_fixture.hpp"

namespace tavrin::test::screens {
namespace {

// The screen before the clicks and once they have opened a dialog, with its
// frame; skipped without a usable X server or XTest.
struct Opened {
  bool skipped = false;
  WindowShot before, shown;
  DialogFrame frame;
  // The look and the light pixels of a region given from the frame's left and top edges.
  RegionLook look(int dx0, int dy0, int dx1, int dy1) const {
    return look_of(shown, frame.left + dx0, frame.top + dy0, frame.left + dx1, frame.top + dy1);
  }
  int light(int dx0, int dy0, int dx1, int dy1) const {
    return count_light(shown, frame.left + dx0, frame.top + dy0, frame.left + dx1, frame.top + dy1);
  }
};

Opened open_on_picture_of_threads(const std::vector<Spot>& clicks, const std::string& name) {
  Opened out;
  TempDir dir;
  const std::string area = area_with(dir, prepared_projects().blocks_image);
  Xvfb server{"1280x720x24"};
  if (!server.started()) return {true, {}, {}, {}};
  WindowedProgram p(area);
  EXPECT_TRUE(p.wait_for_window()) << p.stderr_text();
  p.point_at(1270, 710);
  out.before = p.shot_when([](const WindowShot& s) { return look_of(s, 200, 30, 1260, 120).marked > 4000; });
  for (Spot s : clicks) {
    if (!p.click(static_cast<int>(s.x), static_cast<int>(s.y))) return {true, {}, {}, {}};
    p.point_at(1270, 710);
    p.shot_when([](const WindowShot&) { return true; }, 20);
  }
  out.shown = p.shot_when([](const WindowShot& s) { return find_dialog(s).top >= 0; });
  out.frame = find_dialog(out.shown);
  keep_shot(out.shown, name);
  EXPECT_EQ(p.stop(), 0) << p.stderr_text();
  return out;
}

TEST(ProgramWindows, MyStashFromTheSettingsPage) {
  // Settings on the toolbar, then Manage Stash at the page's foot.
  const Opened o = open_on_picture_of_threads({{375, 40}, {60, 685}}, "window-my-stash");
  if (o.skipped) GTEST_SKIP() << "no usable " << Xvfb::kProgram << " or no XTest";
  expect_dialog_over(o.shown, o.before);
  ASSERT_GE(o.frame.top, 0);
  // The grid of every DMC thread, each cell in its own colour.
  EXPECT_GT(o.look(439, 68, 859, 432).colours, 300u) << "no thread grid";
  // The headers over the list and the grid: "Skeins (0)" and "0/482 colors".
  EXPECT_GT(o.light(248, 35, 330, 55), 100) << "no skein count";
  EXPECT_GT(o.light(438, 35, 540, 55), 150) << "no thread count";
  // The selected thread's details: its number, name, hue, saturation, value and hex.
  EXPECT_GT(o.light(875, 70, 1010, 390), 600) << "no thread details";
  // Okay, Cancel and Add Thread along the foot.
  EXPECT_GT(o.light(430, 452, 740, 472), 150) << "no buttons";
}

TEST(ProgramWindows, AddTextFromItsTool) {
  // The dialog lists the fetched catalogue fonts; without them it cannot be
  // what this test looks for.
  ASSERT_TRUE(std::ifstream(std::string(TAVRIN_BIN_DIR) + "/fonts/Silkscreen.ttf").good())
      << "the Add Text fonts are missing from " << TAVRIN_BIN_DIR << "/fonts: run scripts/fetch-fonts "
      << TAVRIN_BIN_DIR;
  const Opened o = open_on_picture_of_threads({{1157, 411}}, "window-add-text");
  if (o.skipped) GTEST_SKIP() << "no usable " << Xvfb::kProgram << " or no XTest";
  expect_dialog_over(o.shown, o.before);
  ASSERT_GE(o.frame.top, 0);
  // The white text box holding "Text".
  EXPECT_GT(count_colour(o.shown, 0xFFFFFF, o.frame.left + 11, o.frame.top + 36, o.frame.left + 239, o.frame.top + 106), 8000)
      << "no text box";
  // The preview: the word's stitches in black on a white grid.
  const int px0 = o.frame.left + 259, py0 = o.frame.top + 34, px1 = o.frame.left + 789, py1 = o.frame.top + 304;
  EXPECT_GT(count_colour(o.shown, 0x000000, px0, py0, px1, py1), 3000) << "no stitches in the preview";
  EXPECT_GT(count_colour(o.shown, 0xFFFFFF, px0, py0, px1, py1), 30000) << "no preview grid";
  // The font list, each name drawn in its own font.
  EXPECT_GT(o.light(9, 121, 239, 461), 3000) << "no font list";
  // "Size 23 x 7 stitches" under the preview, and Okay and Cancel.
  EXPECT_GT(o.light(444, 324, 599, 342), 200) << "no size";
  EXPECT_GT(o.light(320, 482, 480, 498), 100) << "no buttons";
}

TEST(ProgramWindows, CaptureChartOptions) {
  // The terms, agreed to and continued, then Capture Chart again.
  const Opened o = open_on_picture_of_threads({{253, 63}, {167, 587}, {585, 672}, {253, 63}}, "window-capture-options");
  if (o.skipped) GTEST_SKIP() << "no usable " << Xvfb::kProgram << " or no XTest";
  expect_dialog_over(o.shown, o.before);
  ASSERT_GE(o.frame.top, 0);
  // The tool's terms in lines of text.
  EXPECT_GT(o.light(9, 34, 660, 180), 4000) << "no text";
  // Two groups of options: the first of each ("Color", "Grid") chosen and
  // drawn in full, the other ("coming soon") drawn faint.
  for (const int gx : {0, 296}) {
    EXPECT_GT(o.light(54 + gx, 232, 100 + gx, 250), 50) << "no first option at " << gx;
    EXPECT_GT(o.look(54 + gx, 260, 300 + gx, 278).marked, 300) << "no second option at " << gx;
    EXPECT_LT(o.light(54 + gx, 260, 300 + gx, 278), 20) << "the second option at " << gx << " is not faint";
    const uint32_t chosen = o.shown.rgb(o.frame.left + 33 + gx, o.frame.top + 240);
    const uint32_t unchosen = o.shown.rgb(o.frame.left + 33 + gx, o.frame.top + 268);
    EXPECT_NE(chosen, unchosen) << "the first option at " << gx << " is not marked chosen";
  }
  // Continue and Cancel.
  EXPECT_GT(o.light(250, 318, 400, 334), 50) << "no buttons";
}

// The picture of thread colours exported as a colour chart on pages, made
// headless once: Export Chart, "Color" and "Page", then its Export Chart.
const std::string& prepared_chart_pdf() {
  static TempDir* dir = new TempDir;  // lives as long as the test program
  static std::string made = [] {
    const std::string area = dir->file("prep"), pdf = dir->file("blocks chart.pdf");
    fs::create_directories(area);
    fs::create_directories(fs::path(area) / "Files/Edit");
    fs::copy_file(prepared_projects().blocks_image, fs::path(area) / "Files/Edit/blocks.tavr");
    ProgramDriver d(area);
    d.frames(30);
    for (Spot s : {Spot{497, 86}, Spot{1260, 245}, Spot{1260, 306}}) click_at(d, s, 30);
    d.answer_file(pdf);
    click_at(d, {1212, 349});
    EXPECT_TRUE(d.run_until([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 1200)) << d.stderr_text();
    d.frames(20);
    EXPECT_EQ(d.quit(), 0);
    return pdf;
  }();
  return made;
}

TEST(ProgramWindows, PdfPageBrowserFromTheHomeScreen) {
  const std::string& pdf = prepared_chart_pdf();
  TempDir dir;
  const std::string area = area_with(dir, "");
  // The file chooser answers with the PDF.
  const std::string tools = dir.file("tools");
  fs::create_directories(tools);
  {
    std::ofstream(dir.file("answer.txt")) << pdf << "\n";
    std::ofstream chooser(tools + "/zenity");
    chooser << "#!/bin/sh\ncat '" << dir.file("answer.txt") << "'\n";
  }
  fs::permissions(tools + "/zenity", fs::perms::owner_all);
  TAVRIN_START_XVFB_SIZED(server, "1280x720x24");
  WindowedProgram p(area, tools);
  ASSERT_TRUE(p.wait_for_window()) << p.stderr_text();
  p.point_at(1270, 710);
  const WindowShot home = p.shot_when([](const WindowShot& s) { return look_of(s, 200, 30, 1260, 120).marked > 4000; });
  // New Project, its first choice (Open File) and Continue.
  for (Spot s : {kNewProject, Spot{586, 509}}) {
    if (!p.click(static_cast<int>(s.x), static_cast<int>(s.y))) GTEST_SKIP() << "no XTest";
    p.point_at(1270, 710);
    p.shot_when([](const WindowShot&) { return true; }, 20);
  }
  // The first page, faded in: white paper in the middle of the work area.
  const auto paper = [](const WindowShot& s) { return count_colour(s, 0xFFFFFF, 412, 126, 868, 720); };
  const WindowShot shown = p.shot_when([&](const WindowShot& s) { return paper(s) > 200000; });
  keep_shot(shown, "window-pdf-pages");
  EXPECT_EQ(p.stop(), 0) << p.stderr_text();
  EXPECT_GT(paper(shown), 200000) << "no page";
  EXPECT_GT(look_of(shown, 460, 190, 820, 290).marked, 1500) << "the page holds no chart text";
  // "Import PDF" on the top strip.
  EXPECT_GT(count_light(shown, 20, 2, 190, 24), 150) << "no strip label";
  // The control panel: the information button, the close box and, with
  // pages there to browse, Previous, Next and "Import PDF Image" in full.
  EXPECT_GT(look_of(shown, 1180, 122, 1212, 152).marked, 100) << "no information button";
  EXPECT_GT(look_of(shown, 1252, 124, 1280, 150).marked, 30) << "no close box";
  struct Label {
    const char* text;
    int x0, y0, x1, y1;
  };
  for (const Label& l : {Label{"Previous", 1195, 185, 1275, 207}, Label{"Next", 1220, 230, 1272, 250},
                         Label{"Import PDF Image", 1128, 274, 1276, 294}})
    EXPECT_GT(count_light(shown, l.x0, l.y0, l.x1, l.y1), 60) << "no " << l.text;
}

}  // namespace
}  // namespace tavrin::test::screens
