// A build tab opened where a closed one was shows its own chart's legend,
// through the real program: nothing of the closed tab's legend pages is left
// in the slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

// The tab strip's first two tabs and the first one's close button, Continue
// of the question it asks (the dialog stands in the work area, right of the
// colour list); the build toolbar's Show Ledger and the legend
// view's close button.
constexpr Point kFirstTab{320, 14}, kSecondTab{532, 14}, kCloseFirstTab{398, 14}, kCloseContinue{721, 473};
constexpr Point kShowLedger{965, 86}, kCloseLedger{1266, 137};

// Builds the chart of the image tab in view and shows its legend; the work
// area as drawn then.
std::vector<uint32_t> build_and_show_ledger(Session& s, const std::string& name) {
  ProgramDriver& p = s.driver();
  const std::string build = s.project_path("Build", name);
  s.click(at::kBuild, 5);
  EXPECT_TRUE(p.run_until([&] { return std::filesystem::exists(build); }, 400)) << name;
  p.frames(40);
  s.click(kShowLedger, 60);
  p.move(60, 690, 5);
  const WindowShot w = p.shot();
  std::vector<uint32_t> out;
  for (int y = 130; y < 700; ++y)
    for (int x = 280; x < 1270; ++x) out.push_back(w.rgb(x, y));
  return out;
}

TEST(LedgerSlot, ABuildTabInAClosedOnesSlotShowsItsOwnLegend) {
  TempDir dir;
  const std::string small = dir.file("small.png"), large = dir.file("large.png");
  ASSERT_TRUE(thread_chart(24, 18).write_png(small));
  ASSERT_TRUE(thread_chart(65, 85).write_png(large));

  // The large chart's legend in a program where no tab was closed.
  std::vector<uint32_t> fresh;
  {
    Session s(dir.file("fresh"));
    ASSERT_TRUE(s.open(large, s.project_path("Edit", "large"))) << s.driver().stderr_text();
    fresh = build_and_show_ledger(s, "large");
    EXPECT_EQ(s.driver().quit(), 0);
  }

  Session s(dir.file("area"));
  ProgramDriver& p = s.driver();
  ASSERT_TRUE(s.open(small, s.project_path("Edit", "small"))) << p.stderr_text();
  ASSERT_TRUE(s.open(large, s.project_path("Edit", "large"))) << p.stderr_text();
  // New tabs come first in the strip: large, then small.
  s.click(kSecondTab, 30);
  const std::vector<uint32_t> smallLedger = build_and_show_ledger(s, "small");
  s.click(kCloseLedger, 30);
  // The build tab, first in the strip, closed for good.
  s.click(kCloseFirstTab, 30);
  s.click(kCloseContinue, 30);
  ASSERT_FALSE(std::filesystem::exists(s.project_path("Build", "small")));
  s.click(kFirstTab, 30);
  const std::vector<uint32_t> largeLedger = build_and_show_ledger(s, "large");
  EXPECT_TRUE(largeLedger != smallLedger);
  EXPECT_TRUE(largeLedger == fresh) << "the legend is the large chart's, as a fresh program shows it";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
