// Edit Colors' own history through the real program: each colour count the
// slider reaches is a step, and undo and redo, by key and by button, move
// between them while the panel is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

// The toolbar's Undo and Redo.
constexpr Point kUndo{1224, 40}, kRedo{1224, 63};

TEST(EditColorsHistory, UndoAndRedoMoveBetweenTheColourCounts) {
  TempDir dir;
  const std::string png = dir.file("garden.png");
  ASSERT_TRUE(photo_like(60, 40).write_png(png));
  Session s(dir.file("area"));
  ProgramDriver& p = s.driver();
  ASSERT_TRUE(s.open(png, s.project_path("Edit", "garden"))) << p.stderr_text();

  s.click(at::kEditColors, 40);
  auto slide = [&](double from, int colours) {
    s.drag({from, at::kColoursTrackY}, {colours_slider_x(colours), at::kColoursTrackY}, 60);
    return s.canvas();
  };
  const std::vector<uint32_t> ten = slide(at::kColoursTrackX + 200, 10);
  const std::vector<uint32_t> five = slide(colours_slider_x(10), 5);
  ASSERT_TRUE(ten != five);

  s.ctrl('Z');
  EXPECT_TRUE(s.canvas() == ten) << "CTRL+Z";
  s.ctrl_shift('Z');
  EXPECT_TRUE(s.canvas() == five) << "CTRL+SHIFT+Z";
  s.click(kUndo, 20);
  EXPECT_TRUE(s.canvas() == ten) << "Undo";
  s.click(kRedo, 20);
  EXPECT_TRUE(s.canvas() == five) << "Redo";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
