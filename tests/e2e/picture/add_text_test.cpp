// Add Text through the real program: a word typed into the dialog, Okay,
// the text floating in the middle of the picture moved with the select tool
// and dropped, then undone and redone, each step checked in the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

constexpr int kW = 60, kH = 40;
constexpr uint32_t kPaper = 0xFFFFFF, kMarker = 0xC72B3B;
// Two marker blocks in opposite corners, columns [x0, x1) and rows [y0, y1)
// each, from which the window's stitch grid is measured.
struct Block {
  int x0, y0, x1, y1;
  bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
constexpr Block kTopLeft{2, 2, 8, 6}, kBottomRight{50, 32, 56, 36};

Picture paper_with_markers() {
  Picture p{kW, kH, std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3)};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.set(x, y, kTopLeft.holds(x, y) || kBottomRight.holds(x, y) ? kMarker : kPaper);
  return p;
}

// Where the work area shows stitch (0, 0) and a stitch's size, from the
// outer corners of the two markers as the window shows them.
struct Canvas {
  double x0 = 0, y0 = 0, sx = 0, sy = 0;
  Point at(double col, double row) const { return {x0 + col * sx, y0 + row * sy}; }
};

std::optional<Canvas> measure(const WindowShot& s) {
  int left = s.w, top = s.h, right = -1, bottom = -1;
  for (int y = 130; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      if (s.rgb(x, y) == kMarker) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  Canvas c;
  c.sx = (right + 1.0 - left) / (kBottomRight.x1 - kTopLeft.x0);
  c.sy = (bottom + 1.0 - top) / (kBottomRight.y1 - kTopLeft.y0);
  if (c.sx < 4 || c.sy < 4) return std::nullopt;
  c.x0 = left - kTopLeft.x0 * c.sx;
  c.y0 = top - kTopLeft.y0 * c.sy;
  return c;
}

// The stitches of a saved main layer that are neither paper nor marker: the
// text, as its bounding box and its cells relative to that box.
struct Ink {
  int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
  std::vector<std::pair<int, int>> cells;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

Ink ink_of(const ProjectFile& f) {
  Ink ink;
  const std::vector<uint8_t>& m = f.chunk("MAIN");
  if (f.main_size() != std::make_pair(kW, kH) || m.size() != static_cast<size_t>(kW) * kH * 4) return ink;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &m[(static_cast<size_t>(y) * kW + x) * 4];
      const uint32_t c = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      if (p[3] == 0 || c == kPaper || c == kMarker) continue;
      ink.cells.emplace_back(x, y);
      ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
    }
  for (auto& [x, y] : ink.cells) x -= ink.x0, y -= ink.y0;
  return ink;
}

TEST(AddTextJourney, TypedTextFloatsInTheMiddleMovesWithTheSelectToolDropsAndUndoes) {
  TempDir dir;
  const std::string png = dir.file("paper.png");
  ASSERT_TRUE(paper_with_markers().write_png(png));
  Session s(dir.file("area"));
  ProgramDriver& p = s.driver();
  const std::string project = s.project_path("Edit", "paper");
  ASSERT_TRUE(s.open(png, project)) << p.stderr_text();
  const ProjectFile opened = s.save(project);
  ASSERT_TRUE(opened.error.empty()) << opened.error;
  p.move(60, 690);
  const std::optional<Canvas> canvas = measure(p.shot());
  ASSERT_TRUE(canvas);

  // Add Text opens with "Text" selected: the typed word replaces it, and
  // Okay leaves it floating with the select tool in hand.
  s.key('T', 40);
  p.type("Hi");
  s.click(at::kAddTextOkay, 40);

  // A press inside the floating text (the picture's middle is in it), a
  // drag of (dx, dy) stitches, then a press outside it drops it there.
  constexpr int dx = 14, dy = 9;
  const Point grab = canvas->at(kW / 2 + 0.5, kH / 2 + 0.5);
  s.drag(grab, {grab.x + dx * canvas->sx, grab.y + dy * canvas->sy}, 10, 6);
  s.click(canvas->at(4.5, kH - 3.5), 10);
  const ProjectFile dropped = s.save(project);
  ASSERT_TRUE(dropped.error.empty()) << dropped.error;
  const Ink ink = ink_of(dropped);
  ASSERT_FALSE(ink.cells.empty()) << "no text on the saved chart";
  // The text was placed with its box centred, (floor((W - w) / 2),
  // floor((H - h) / 2)), and lies moved by exactly the drag.
  EXPECT_EQ(ink.x0, (kW - ink.width()) / 2 + dx);
  EXPECT_EQ(ink.y0, (kH - ink.height()) / 2 + dy);
  // Only the text's cells changed: the rest of the chart is the opened one.
  const std::vector<uint8_t>& before = opened.chunk("MAIN");
  const std::vector<uint8_t>& after = dropped.chunk("MAIN");
  ASSERT_EQ(before.size(), after.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); i += 4) changed += !std::equal(&before[i], &before[i] + 4, &after[i]);
  EXPECT_EQ(changed, ink.cells.size());

  // One undo takes the whole text away; redo puts it back where it was
  // dropped.
  s.ctrl('Z');
  const ProjectFile undone = s.save(project);
  EXPECT_EQ(undone.chunk("MAIN"), opened.chunk("MAIN"));
  EXPECT_TRUE(ink_of(undone).cells.empty());
  s.ctrl_shift('Z');
  EXPECT_EQ(s.save(project).chunk("MAIN"), dropped.chunk("MAIN"));
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
