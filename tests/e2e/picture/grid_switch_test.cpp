// The grid switch of an image tab through the real program: what the button
// shows is what the project file keeps, a restart brings it back, and a tab
// opened into the slot of a closed one starts without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

constexpr Point kGrid{1116, 40};
// The first tab of the strip, the open tab's close button, and Continue of the question it asks.
constexpr Point kFirstTab{320, 14}, kCloseTab{398, 14}, kCloseContinue{586, 473};

bool grid_saved(const ProjectFile& f) { return f.json.find("\"toggle_grid\":true") != std::string::npos; }

TEST(GridSwitch, SavedRestoredAndNotInheritedByTheNextTab) {
  TempDir dir;
  const std::string png = dir.file("meadow.png");
  ASSERT_TRUE(thread_chart(24, 18).write_png(png));
  const std::string area = dir.file("area");
  std::vector<uint32_t> off, on;
  {
    Session s(area);
    ProgramDriver& p = s.driver();
    const std::string project = s.project_path("Edit", "meadow");
    ASSERT_TRUE(s.open(png, project)) << p.stderr_text();
    off = s.canvas();  // the chart as drawn, without and with its grid lines
    s.click(kGrid, 40);
    on = s.canvas();
    ASSERT_TRUE(on != off);
    const ProjectFile f = s.save(project);
    ASSERT_TRUE(f.error.empty()) << f.error;
    EXPECT_TRUE(grid_saved(f)) << f.json;
    EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  }
  Session s(area);
  ProgramDriver& p = s.driver();
  s.click(kFirstTab, 30);  // the restored tab, into view
  EXPECT_TRUE(s.canvas() == on) << "the restored tab shows its grid";
  const std::string project = s.project_path("Edit", "meadow");
  EXPECT_TRUE(grid_saved(s.save(project)));

  s.click(kCloseTab, 30);
  s.click(kCloseContinue, 30);
  ASSERT_FALSE(std::filesystem::exists(project));
  ASSERT_TRUE(s.open(png, project)) << p.stderr_text();
  EXPECT_TRUE(s.canvas() == off) << "a new tab starts without the grid";
  EXPECT_FALSE(grid_saved(s.save(project)));
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
