#pragma once
// One screen of the real program in a real window: the project files each
// screen starts from (made once, headless, through the program itself), a
// private X server per run, and the region checks every screen shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "e2e/restart/journey_steps.hpp"
#include "e2e/screens/windowed_program.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"
#include "support/xvfb.hpp"

namespace tavrin::test::screens {

using namespace journey;

// The project files of a picture of thread colours, of its chart, and of a
// picture of many colours that cannot be built as it is, made by driving
// the program headless once for the whole test program.
struct Projects {
  std::string blocks_image, blocks_build, gradient_image;
};
inline const Projects& prepared_projects() {
  static TempDir* dir = new TempDir;  // lives as long as the test program
  static Projects made = [] {
    Projects p;
    const std::string area = dir->file("prep"), in = dir->file("in");
    fs::create_directories(in);
    write_thread_blocks_png(in + "/blocks.png");
    write_gradient_png(in + "/gradient.png");
    ProgramDriver d(area);
    d.frames(15);
    EXPECT_TRUE(open_into_new_tab(d, area, in + "/gradient.png"));
    EXPECT_TRUE(open_into_new_tab(d, area, in + "/blocks.png"));
    click_at(d, kImageBuild);
    const std::string build = area + "/Files/Build/blocks.tavr";
    EXPECT_TRUE(d.run_until([&] { return fs::exists(build); }, 600));
    EXPECT_EQ(d.quit(), 0);
    p.blocks_image = area + "/Files/Edit/blocks.tavr";
    p.blocks_build = build;
    p.gradient_image = area + "/Files/Edit/gradient.tavr";
    return p;
  }();
  return made;
}

// A save area holding the one project file (none for the home screen),
// which the program restores into the tab it shows first.
inline std::string area_with(const TempDir& dir, const std::string& project) {
  const std::string area = dir.file("area");
  fs::create_directories(fs::path(area) / "Files/Edit");
  fs::create_directories(fs::path(area) / "Files/Build");
  if (!project.empty()) {
    const std::string kind = fs::path(project).parent_path().filename().string();
    fs::copy_file(project, fs::path(area) / "Files" / kind / fs::path(project).filename());
  }
  return area;
}

inline bool is_white(uint32_t c) { return c == 0xFFFFFFu; }
inline int brightness(uint32_t c) { return static_cast<int>((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) / 3; }

// How many pixels of the region are exactly colour c.
inline int count_colour(const WindowShot& s, uint32_t c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += s.rgb(x, y) == c;
  return n;
}
// How many pixels of the region are light (text on the dark schemes).
inline int count_light(const WindowShot& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += brightness(s.rgb(x, y)) > 180;
  return n;
}
// How many pixels of the region differ from its most common colour, and how
// many colours it holds.
struct RegionLook {
  int marked = 0;
  size_t colours = 0;
};
inline RegionLook look_of(const WindowShot& s, int x0, int y0, int x1, int y1) {
  std::map<uint32_t, int> seen;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++seen[s.rgb(x, y)];
  int most = 0;
  for (const auto& [c, n] : seen) most = std::max(most, n);
  return {(x1 - x0) * (y1 - y0) - most, seen.size()};
}

// The parts every screen with the program's frame has: the top strip with a
// tab drawn on it and the toolbar of labelled buttons below it.
inline void expect_frame(const WindowShot& s) {
  const RegionLook strip = look_of(s, 0, 0, s.w, 28);
  EXPECT_GT(strip.marked, 1500) << "no tab on the top strip";
  const RegionLook toolbar = look_of(s, 200, 30, 1260, 120);
  EXPECT_GT(toolbar.marked, 4000) << "no toolbar labels";
  EXPECT_GT(toolbar.colours, 8u);
}

// A dialog: a white title bar at least 15 rows high whose rows end at the
// same place on the right (its title text breaks them on the left), white
// across at least 100 pixels where the text leaves it (a notice sized to
// "File saved" is about 120 wide), over a body that is
// not white; and the screen behind it dimmed (darker than before).
struct DialogFrame {
  int top = -1, left = 0, right = 0;
};
inline DialogFrame find_dialog(const WindowShot& s) {
  int rows = 0, r0 = -1, l_min = 0;
  for (int y = 0; y < s.h; ++y) {
    // The longest white run of the row.
    int best_l = -1, best_r = -1;
    for (int x = 0; x < s.w;) {
      if (!is_white(s.rgb(x, y))) {
        ++x;
        continue;
      }
      int e = x;
      while (e + 1 < s.w && is_white(s.rgb(e + 1, y))) ++e;
      if (e - x > best_r - best_l) best_l = x, best_r = e;
      x = e + 1;
    }
    const bool wide = best_r - best_l >= 50;
    if (wide && rows > 0 && std::abs(best_r - r0) <= 2) {
      ++rows;
      l_min = std::min(l_min, best_l);
      continue;
    }
    if (rows >= 15 && r0 - l_min >= 100 && !is_white(s.rgb(r0 - 20, y + 5))) return {y - rows, l_min, r0};
    rows = wide ? 1 : 0;
    r0 = best_r;
    l_min = best_l;
  }
  return {};
}
inline void expect_dialog_over(const WindowShot& shown, const WindowShot& before) {
  const DialogFrame f = find_dialog(shown);
  ASSERT_GE(f.top, 0) << "no dialog frame";
  // The dialog's body holds its text: light pixels on the dialog colour.
  const RegionLook body = look_of(shown, f.left, f.top + 30, f.right, std::min(f.top + 120, shown.h));
  EXPECT_GT(body.marked, 300) << "no text in the dialog";
  // The toolbar behind is dimmed.
  long was = 0, now = 0;
  for (int y = 30; y < 120; ++y)
    for (int x = 200; x < 1260; x += 3) was += brightness(before.rgb(x, y)), now += brightness(shown.rgb(x, y));
  EXPECT_LT(now, was) << "the screen behind is not dimmed";
}

}  // namespace tavrin::test::screens
