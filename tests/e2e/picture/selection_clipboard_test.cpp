// The rectangular selection's clipboard through the real program: a
// selection moved or flipped floats above the layers, and copying or cutting
// it takes what floats, not the cells beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/picture/pictures.hpp"
#include "e2e/picture/steps.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

constexpr uint32_t kRed = 0xC72B3B, kBlue = 0x13477D, kGreen = 0x056517;
constexpr int kW = 24, kH = 18;

// Red left half, blue right half, and in the red a 3 x 3 block at (3, 3)
// whose left column is green.
Picture halves() {
  Picture p{kW, kH, std::vector<uint8_t>(kW * kH * 3)};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.set(x, y, x < kW / 2 ? kRed : kBlue);
  for (int y = 3; y < 6; ++y) p.set(3, y, kGreen);
  return p;
}

// The colour of a stitch of a saved main layer, -1 where there is none.
int64_t stitch(const ProjectFile& f, int x, int y) {
  const std::vector<uint8_t>& m = f.chunk("MAIN");
  const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
  if (i + 3 >= m.size() || m[i + 3] == 0) return -1;
  return int64_t{m[i]} << 16 | int64_t{m[i + 1]} << 8 | m[i + 2];
}

// Where stitches are in the window: the chart's box in the first view.
struct ChartBox {
  double x0 = 0, y0 = 0, cell = 0;
  Point at(int x, int y) const { return {x0 + (x + 0.5) * cell, y0 + (y + 0.5) * cell}; }
  // The flip button of the bar above a selection whose right edge is at
  // column x and top at row y.
  Point piece_flip(int x, int y) const { return {x0 + x * cell + 18, y0 + y * cell - 18}; }
};
ChartBox find_chart(const WindowShot& w) {
  int minX = w.w, minY = w.h, maxX = -1, maxY = -1;
  for (int y = 124; y < w.h; ++y)
    for (int x = 280; x < w.w - 100; ++x)
      if (w.rgb(x, y) == kRed || w.rgb(x, y) == kBlue) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ChartBox b;
  b.x0 = minX, b.y0 = minY, b.cell = (maxX - minX + 1) / static_cast<double>(kW);
  return b;
}

TEST(SelectionClipboard, CopyAndCutTakeTheFloatingPiece) {
  struct Case {
    const char* what;
    bool flip;  // flipped in place (else moved by (12, 6))
    bool cut;   // CTRL+X (else CTRL+C)
    // The pasted block's three columns, at x 18 .. 20 of row 3.
    int64_t pasted[3];
    // Where the piece floated when it was taken: its first column and row.
    int floatX, floatY;
  };
  const Case cases[] = {
      {"moved, copied", false, false, {kGreen, kRed, kRed}, 15, 9},
      {"flipped, cut", true, true, {kRed, kRed, kGreen}, 3, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const std::string png = dir.file("halves.png");
    ASSERT_TRUE(halves().write_png(png));
    Session s(dir.file("area"));
    ProgramDriver& p = s.driver();
    const std::string project = s.project_path("Edit", "halves");
    ASSERT_TRUE(s.open(png, project)) << p.stderr_text();
    const ChartBox b = find_chart(s.driver().shot());
    ASSERT_GT(b.cell, 2) << "chart not found";

    s.key('S');
    s.drag(b.at(3, 3), b.at(5, 5));
    if (k.flip)
      s.click(b.piece_flip(6, 3));
    else
      s.drag(b.at(4, 4), b.at(16, 10));
    if (k.cut)
      s.ctrl('X');
    else
      s.ctrl('C');
    p.move(b.at(19, 3).x, b.at(19, 3).y, 3);
    s.ctrl('V');
    s.key('D', 10);  // a tool change sets down what floats
    const ProjectFile f = s.save(project);
    ASSERT_TRUE(f.error.empty()) << f.error;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stitch(f, 18 + i, 3), k.pasted[i]) << "pasted column " << i;
    // A copied piece stays where it floated; a cut one leaves its cells
    // empty. Its first place is empty either way.
    EXPECT_EQ(stitch(f, k.floatX, k.floatY + 1), k.cut ? -1 : int64_t{k.flip ? kRed : kGreen});
    if (!k.flip) {
      EXPECT_EQ(stitch(f, 3, 4), -1);
    }
    EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  }
}

}  // namespace
}  // namespace tavrin::test
