// Quitting with save on close and starting again brings back every tab as it
// was: its kind, its look and progress, and the tab that was in view.
#include <gtest/gtest.h>

#include "e2e/restart/restart_fixture.hpp"

namespace tavrin::test {
namespace {

using namespace journey;

TEST_F(Restart, QuitWithSaveOnCloseAndStartAgainBringsBackEveryTabAndTheOneInView) {
  std::vector<WindowShot> before;
  WindowShot in_view;
  {
    ProgramDriver p(area);
    open_three_tabs(p, area, in);
    if (HasFatalFailure()) return;
    // The strip from the left: the chart, then the pictures newest first.
    before = shots_of_tabs(p, 3, 0);
    in_view = settled_shot(p);
    ASSERT_EQ(which_tab(in_view, before), 0);
    EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  }
  for (const char* f : kProjectFiles) EXPECT_TRUE(fs::exists(fs::path(area) / "Files" / f)) << f;

  ProgramDriver p(area);
  p.frames(15);
  p.move(kRestingPointer.x, kRestingPointer.y);
  // The tab in view at the end is in view again, with its marks.
  const WindowShot first = settled_shot(p);
  keep_shot(first, "restart-first");
  EXPECT_EQ(which_tab(first, before), 0);
  // Every tab is back, each once, and there is no other.
  std::vector<WindowShot> after = shots_of_tabs(p, 4, 0);
  std::vector<int> found;
  for (int k = 0; k < 3; ++k) found.push_back(which_tab(after[k], before));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(differing_below_strip(after[3], after[2]), 0) << "a fourth tab";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

// At first start (no settings file yet) quitting keeps the work too: the
// marks made in a build tab after it was last saved come back.
TEST_F(Restart, QuitAtFirstStartKeepsTheMarksMadeSinceTheLastSave) {
  fs::remove(fs::path(area) / "Settings" / "settings.bin");
  WindowShot marked;
  {
    ProgramDriver p(area);
    p.frames(15);
    ASSERT_TRUE(open_into_new_tab(p, area, in + "/blocks.png"));
    const std::string build = (fs::path(area) / "Files/Build/blocks.tavr").string();
    click_at(p, kImageBuild);
    ASSERT_TRUE(p.run_until([&] { return fs::exists(build); }, 600)) << p.stderr_text();
    p.frames(20);
    p.move(kRestingPointer.x, kRestingPointer.y);
    const WindowShot unmarked = settled_shot(p);
    for (int x = 0; x < 3; ++x) click_at(p, stitch(x, 0));
    p.move(kRestingPointer.x, kRestingPointer.y);
    marked = settled_shot(p);
    ASSERT_GT(differing_below_strip(marked, unmarked), 0) << "no marks to keep";
    EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  }
  ProgramDriver p(area);
  p.frames(15);
  p.move(kRestingPointer.x, kRestingPointer.y);
  const WindowShot back = settled_shot(p);
  keep_shot(back, "restart-first-start");
  EXPECT_TRUE(same_tab(back, marked)) << differing_below_strip(back, marked) << " pixels differ";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

// A restored picture's first undo step is made only once it is needed: a
// pen dot drawn after the restart is undone back to the picture as saved and
// redone, also on a tab shown after a visit to the other restored tab.
TEST_F(Restart, APenDotOnARestoredPictureIsUndoneToThePictureSavedAndRedone) {
  {
    ProgramDriver p(area);
    p.frames(15);
    ASSERT_TRUE(open_into_new_tab(p, area, in + "/gradient.png"));
    ASSERT_TRUE(open_into_new_tab(p, area, in + "/blocks.png"));
    EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  }
  ProgramDriver p(area);
  p.frames(15);
  for (int k : {1, 0}) {
    SCOPED_TRACE("tab " + std::to_string(k));
    click_tab(p, k);
    p.move(kRestingPointer.x, kRestingPointer.y);
    const WindowShot saved = settled_shot(p);
    click_at(p, kImagePixel);
    p.move(kRestingPointer.x, kRestingPointer.y);
    const WindowShot dotted = settled_shot(p);
    ASSERT_GT(differing_below_strip(dotted, saved), 0) << "no pen dot";
    p.chord(17, 'Z');
    EXPECT_TRUE(same_tab(settled_shot(p), saved)) << "undo";
    p.key_down(16);
    p.chord(17, 'Z');
    p.key_up(16);
    EXPECT_EQ(differing_below_strip(settled_shot(p), dotted), 0) << "redo";
  }
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
