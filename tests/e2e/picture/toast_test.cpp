// A toast's time through the real program: the capture terms' toast (240
// frames), raised on an image tab, goes on to the home screen when the tab
// closes and lasts its frames there with the information page shown, as it
// would on a tab.
#include <gtest/gtest.h>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

// Capture Chart, the terms' agreement box and Continue; the tab's close
// button and the question's Continue; the home screen's Help.
constexpr Point kCaptureChart{253, 63}, kAgree{167, 588}, kTermsContinue{585, 672};
constexpr Point kCloseTab{398, 14}, kCloseContinue{586, 473}, kHelp{375, 63};

// The strip at the top of the information page where the toast shows.
std::vector<uint32_t> toast_strip(ProgramDriver& p) {
  const WindowShot w = p.shot();
  std::vector<uint32_t> out;
  for (int y = 0; y < 40; ++y)
    for (int x = 440; x < 840; ++x) out.push_back(w.rgb(x, y));
  return out;
}

TEST(Toast, LastsItsFramesOnTheHomeScreensInformationPage) {
  TempDir dir;
  const std::string png = dir.file("garden.png");
  ASSERT_TRUE(photo_like(60, 40).write_png(png));
  Session s(dir.file("area"));
  ProgramDriver& p = s.driver();
  ASSERT_TRUE(s.open(png, s.project_path("Edit", "garden"))) << p.stderr_text();

  s.click(kCaptureChart, 20);
  s.click(kAgree, 5);
  p.click(kTermsContinue.x, kTermsContinue.y);  // the toast starts in the release's frame
  int frames = 1;
  auto run = [&](int n) {
    p.frames(n);
    frames += n;
  };
  auto click = [&](Point at, int settle) {
    p.click(at.x, at.y);
    frames += 3;
    run(settle);
  };
  run(10);
  click(kCloseTab, 30);
  click(kCloseContinue, 10);
  click(kHelp, 10);
  ASSERT_LT(frames, 100);
  const std::vector<uint32_t> early = toast_strip(p);
  run(200 - frames);
  const std::vector<uint32_t> late = toast_strip(p);
  run(100);
  const std::vector<uint32_t> gone = toast_strip(p);
  EXPECT_TRUE(early != gone) << "no toast on the information page";
  EXPECT_TRUE(late != gone) << "the toast ended before 200 of its 240 frames";
  EXPECT_TRUE(late == early);
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
