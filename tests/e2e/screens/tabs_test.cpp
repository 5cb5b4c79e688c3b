// The home screen, an image tab and a build tab in a real window: each run
// starts the program on a save area that restores the screen wanted.
#include <gtest/gtest.h>

#include "e2e/screens/screens_fixture.hpp"

namespace tavrin::test::screens {
namespace {

// Shows the screen of the save area and returns it once it has settled.
// The active tab's button is white once the screen has faded in.
bool tab_button_shown(const WindowShot& s) { return count_colour(s, 0xFFFFFF, 230, 2, 420, 26) > 2000; }

// One run: the program started on a save area holding the project file (none
// for the home screen) shows its first screen, settled (and, with a tab,
// once its button has faded in), and ends cleanly.
struct FirstScreen {
  bool skipped = false;
  WindowShot shot;
};
FirstScreen first_screen(const std::string& project, const char* name) {
  TempDir dir;
  const std::string area = area_with(dir, project);
  Xvfb server{"1280x720x24"};
  if (!server.started()) return {true, {}};
  WindowedProgram p(area);
  EXPECT_TRUE(p.wait_for_window()) << p.stderr_text();
  p.point_at(1270, 710);
  const bool with_tab = !project.empty();
  FirstScreen out;
  out.shot = p.shot_when([&](const WindowShot& s) {
    return look_of(s, 200, 30, 1260, 120).marked > 4000 && (!with_tab || tab_button_shown(s));
  });
  keep_shot(out.shot, name);
  EXPECT_EQ(p.stop(), 0) << p.stderr_text();
  EXPECT_EQ(out.shot.w, 1280);
  return out;
}

constexpr uint32_t kThreadColours[] = {0xE31D42, 0x11416D, 0xFDED54, 0x000000};  // 666, 796, 307, 310

TEST(Screens, HomeScreen) {
  const FirstScreen run = first_screen("", "screen-home");
  if (run.skipped) GTEST_SKIP() << "no usable " << Xvfb::kProgram;
  const WindowShot& s = run.shot;
  expect_frame(s);
  // The welcome lines in the middle of the work area.
  EXPECT_GT(count_light(s, 420, 400, 860, 445), 500) << "no welcome text";
}

TEST(Screens, ImageTabShowsThePictureInItsColours) {
  const FirstScreen run = first_screen(prepared_projects().blocks_image, "screen-image-tab");
  if (run.skipped) GTEST_SKIP() << "no usable " << Xvfb::kProgram;
  const WindowShot& s = run.shot;
  expect_frame(s);
  EXPECT_TRUE(tab_button_shown(s)) << "no tab button";
  // The canvas holds every colour of the picture in large blocks.
  for (uint32_t c : kThreadColours) EXPECT_GT(count_colour(s, c, 300, 160, 980, 680), 20000) << std::hex << c;
  // The tool panel on the right.
  EXPECT_GT(look_of(s, 1136, 130, 1275, 460).marked, 3000) << "no tool panel";
}

TEST(Screens, BuildTabShowsTheChartAndItsThreads) {
  const FirstScreen run = first_screen(prepared_projects().blocks_build, "screen-build-tab");
  if (run.skipped) GTEST_SKIP() << "no usable " << Xvfb::kProgram;
  const WindowShot& s = run.shot;
  expect_frame(s);
  EXPECT_TRUE(tab_button_shown(s)) << "no tab button";
  // The colour list: a swatch of each thread.
  for (uint32_t c : {0xE31D42u, 0x11416Du, 0xFDED54u}) EXPECT_GT(count_colour(s, c, 30, 130, 90, 430), 300) << std::hex << c;
  // The chart: symbols drawn in black on light cells.
  EXPECT_GT(look_of(s, 580, 305, 890, 540).marked, 10000) << "no chart";
  EXPECT_GT(count_colour(s, 0x000000, 580, 305, 890, 540), 3000) << "no symbols";
}

}  // namespace
}  // namespace tavrin::test::screens
