#pragma once
// The restart journeys' fixture: a save area with save on close on, the
// pictures a stitcher opens, and the steps and looks the journeys share.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/restart/journey_steps.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test::journey {

// Stitches of the 40 x 30 build chart, drawn 8 pixels a stitch from
// (575, 302) in its first view.
inline Spot stitch(int x, int y) { return {579.0 + 8 * x, 306.0 + 8 * y}; }
// A pixel of the picture in an image tab's first view.
inline constexpr Spot kImagePixel{400, 250};

inline constexpr const char* kProjectFiles[] = {"Edit/blocks.tavr", "Edit/gradient.tavr", "Build/blocks.tavr"};

// The three tabs a stitcher has open: two pictures and the chart of one,
// with three stitches marked. The build tab is left in view.
inline void open_three_tabs(ProgramDriver& p, const std::string& area, const std::string& in) {
  p.frames(15);
  ASSERT_TRUE(open_into_new_tab(p, area, in + "/gradient.png"));
  ASSERT_TRUE(open_into_new_tab(p, area, in + "/blocks.png"));
  const std::string build = (fs::path(area) / "Files/Build/blocks.tavr").string();
  click_at(p, kImageBuild);
  ASSERT_TRUE(p.run_until([&] { return fs::exists(build); }, 600)) << p.stderr_text();
  p.frames(20);
  for (int x = 0; x < 3; ++x) click_at(p, stitch(x, 0));
}

// The window image of each tab, named by its look: the strip's buttons are
// clicked from the left, the tab in view last.
inline std::vector<WindowShot> shots_of_tabs(ProgramDriver& p, int tabs, int back_to) {
  std::vector<WindowShot> out;
  for (int k = 0; k < tabs; ++k) {
    click_tab(p, k);
    out.push_back(settled_shot(p));
    keep_shot(out.back(), "restart-tab-" + std::to_string(k) + "-" + std::to_string(p.pid()));
  }
  click_tab(p, back_to);
  return out;
}

// Two looks of a tab are the same but for Undo and Redo at the toolbar's
// right end: the undo steps of a session end with it.
inline bool same_tab(const WindowShot& a, const WindowShot& b) {
  constexpr int kUndoLeft = 1185, kUndoBottom = 76;
  return differing_below_strip(a, b) ==
         differing_pixels(a, b, kUndoLeft, kTopStripHeight, std::min(a.w, b.w), kUndoBottom);
}

// Which of the known tab images a window image shows; -1 for none.
inline int which_tab(const WindowShot& s, const std::vector<WindowShot>& known) {
  for (size_t i = 0; i < known.size(); ++i)
    if (same_tab(s, known[i])) return static_cast<int>(i);
  return -1;
}

class Restart : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(in);
    write_gradient_png(in + "/gradient.png");
    write_thread_blocks_png(in + "/blocks.png");
    write_settings(area, R"({"settingsToggleSaveOnClose":true})");
  }
  TempDir dir;
  const std::string area = dir.file("area"), in = dir.file("in");
};

}  // namespace tavrin::test::journey
