// Each family of the program's dialogs in a real window, one run each: the
// run starts on a restored tab, clicks through XTest open the dialog, and its
// frame, its text and the dimmed screen behind it are checked.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/screens/screens_fixture.hpp"

namespace tavrin::test::screens {
namespace {

enum class Start { home, pictureOfThreads, pictureOfManyColours };

struct DialogCase {
  const char* name;
  Start start;
  std::vector<Spot> open;  // what the user clicks to open it
};

const DialogCase kDialogs[] = {
    {"new_project_chooser", Start::home, {kNewProject}},                   // choices
    {"background_colour", Start::pictureOfThreads, {{634, 63}}},           // the colour picker
    {"capture_terms", Start::pictureOfThreads, {{253, 63}}},               // terms to accept
    {"close_tab", Start::pictureOfThreads, {{398, 14}}},                   // delete the tab?
    {"saved", Start::pictureOfThreads, {{253, 109}}},                      // a plain notice
    {"image_size", Start::pictureOfThreads, {{893, 63}, {1232, 192}}},     // two numbers, from Resize Image's Set Size
    {"failed_to_build", Start::pictureOfManyColours, {kImageBuild}},       // the criteria list
};

class Dialogs : public ::testing::TestWithParam<DialogCase> {};

TEST_P(Dialogs, OpensInAFrameOverTheDimmedScreen) {
  const DialogCase& c = GetParam();
  const Projects& projects = prepared_projects();
  TempDir dir;
  const std::string area = area_with(dir, c.start == Start::home                ? ""
                                          : c.start == Start::pictureOfThreads ? projects.blocks_image
                                                                               : projects.gradient_image);
  TAVRIN_START_XVFB_SIZED(server, "1280x720x24");
  WindowedProgram p(area);
  ASSERT_TRUE(p.wait_for_window()) << p.stderr_text();
  p.point_at(1270, 710);
  const WindowShot before = p.shot_when([](const WindowShot& s) { return look_of(s, 200, 30, 1260, 120).marked > 4000; });
  for (Spot s : c.open)
    if (!p.click(static_cast<int>(s.x), static_cast<int>(s.y))) GTEST_SKIP() << "no XTest";
  p.point_at(1270, 710);
  const WindowShot shown = p.shot_when([](const WindowShot& s) { return find_dialog(s).top >= 0; });
  keep_shot(shown, std::string("dialog-") + c.name);
  expect_dialog_over(shown, before);
  EXPECT_EQ(p.stop(), 0) << p.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Dialogs, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tavrin::test::screens
