// The program's own windows that clicks open over a tab, one run each: My
// Stash from the settings page, the Add Text dialog from its tool and the
// Capture Chart wizard's options. Each is checked by region, relative to the
// dialog's frame, for the parts it must show.
#include <gtest/gtest.h>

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
    EXPECT_GT(o.light(54 + gx, 232, 100 + gx, 250), 80) << "no first option at " << gx;
    EXPECT_GT(o.look(54 + gx, 260, 300 + gx, 278).marked, 300) << "no second option at " << gx;
    EXPECT_LT(o.light(54 + gx, 260, 300 + gx, 278), 20) << "the second option at " << gx << " is not faint";
    const uint32_t chosen = o.shown.rgb(o.frame.left + 33 + gx, o.frame.top + 240);
    const uint32_t unchosen = o.shown.rgb(o.frame.left + 33 + gx, o.frame.top + 268);
    EXPECT_NE(chosen, unchosen) << "the first option at " << gx << " is not marked chosen";
  }
  // Continue and Cancel.
  EXPECT_GT(o.light(250, 318, 400, 334), 100) << "no buttons";
}

}  // namespace
}  // namespace tavrin::test::screens
