// Back-stitch lines over the preview: clipping to a page's stitch window,
// widths and end circles, and when the segment list is extracted again.
#include "export_fixture.hpp"

using namespace tavrin;

namespace {

// Draws single preview pages from a segment list planted in the fake extraction, then turns the
// recorded draw calls back into plain values that can be compared exactly. Segments are in half
// stitches, while the expected lines and circles are in pixels. The extracted list is kept on the
// tab under a key taken from its undo history, and the count of extraction calls shows when the
// list was reused. The recorder is cleared before each page, so the results belong to the last
// page drawn.
struct Line {
  double x1, y1, x2, y2, w;
  bool operator==(const Line&) const = default;
};
struct Circle {
  double x, y, r;
  bool operator==(const Circle&) const = default;
};
// Keeps the drawing order and leaves out the colour, which is argument 5 for a line and 3 for a
// circle.
std::vector<Line> lines() {
  std::vector<Line> out;
  for (const auto& c : rt::gfx::recorder_calls())
    if (c.name == "draw_line_width_colour") out.push_back({c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
  return out;
}
std::vector<Circle> circles() {
  std::vector<Circle> out;
  for (const auto& c : rt::gfx::recorder_calls())
    if (c.name == "draw_circle_colour") out.push_back({c.args[0], c.args[1], c.args[2]});
  return out;
}

}  // namespace

class BackStitchLines : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // 120 columns make two pages of 60, so column 60 is the edge they share.
    make_chart(120, 80);
    rt::gfx::recorder_set_enabled(true);
  }
  void draw_page(int column, double cell = 8) {
    rt::gfx::recorder_clear();
    // The page's top left corner is at pixel 1000, 2000. Half stitch 110 is column 55 and lands at
    // 1000 + 55 * 8 = 1440 on page 0.
    image_draw_back_stitch_lines(tab(), exp(), 1000, 2000, cell, 60 * column, 0, 60, 80);
  }
};

TEST_F(BackStitchLines, ClippedToEachPage) {
  // A segment that touches the edge shows on both pages, even if only as a point. Circles mark
  // real ends only: the line from column 55 to 65 is cut at 1480 on page 0 and gets no circle
  // there.
  struct Case {
    const char* name;
    std::array<int32_t, 4> seg;  // half stitches
    std::vector<Line> page0, page1;
    std::vector<Circle> circles0, circles1;
  };
  // Page 0 shows columns 0-60, page 1 columns 60-120; 8 pixels per stitch.
  const Case cases[] = {
      {"on the shared edge", {120, 10, 120, 20},
       {{1480, 2040, 1480, 2080, 2}}, {{1000, 2040, 1000, 2080, 2}},
       {{1480, 2040, 1}, {1480, 2080, 1}}, {{1000, 2040, 1}, {1000, 2080, 1}}},
      {"crossing the edge", {110, 10, 130, 10},
       {{1440, 2040, 1480, 2040, 2}}, {{1000, 2040, 1040, 2040, 2}},
       {{1440, 2040, 1}}, {{1040, 2040, 1}}},
      {"ending on the edge", {120, 30, 140, 30},
       {{1480, 2120, 1480, 2120, 2}}, {{1000, 2120, 1080, 2120, 2}},
       {{1480, 2120, 1}}, {{1000, 2120, 1}, {1080, 2120, 1}}},
      {"zero length", {10, 10, 10, 10},
       {{1040, 2040, 1040, 2040, 2}}, {},
       {{1040, 2040, 1}, {1040, 2040, 1}}, {}},
  };
  for (const Case& k : cases) {
    install_segments({{k.seg[0], k.seg[1], k.seg[2], k.seg[3], static_cast<int32_t>(0x7F0000FF)}});
    // No history step has the key -2, so the next draw must extract this case's segment instead of
    // reusing the last one.
    tab().imageBackStitchSegmentsSource = -2;
    draw_page(0);
    EXPECT_EQ(lines(), k.page0) << k.name;
    EXPECT_EQ(circles(), k.circles0) << k.name;
    draw_page(1);
    EXPECT_EQ(lines(), k.page1) << k.name;
    EXPECT_EQ(circles(), k.circles1) << k.name;
    // The top byte of the colour never reaches the drawing.
    for (const auto& c : rt::gfx::recorder_calls())
      EXPECT_EQ(c.args[c.name == "draw_circle_colour" ? 3 : 5], 0x0000FF) << k.name;
  }
}

TEST_F(BackStitchLines, WidthIsAQuarterStitchAtLeastOnePixel) {
  install_segments({{0, 0, 4, 0, 0xFF}});
  // A cell of 2 would give half a pixel and is raised to 1, while 16 gives 4. Circles appear only
  // above a cell of 4, with half the line's width as radius.
  for (double cell : {2.0, 4.0, 8.0, 16.0}) {
    draw_page(0, cell);
    ASSERT_EQ(lines().size(), 1u) << cell;
    EXPECT_DOUBLE_EQ(lines()[0].w, std::max(1.0, cell / 4)) << cell;
    EXPECT_EQ(circles().size(), cell > 4 ? 2u : 0u) << cell;
    if (cell > 4) {
      EXPECT_DOUBLE_EQ(circles()[0].r, cell / 8) << cell;
    }
  }
}

TEST_F(BackStitchLines, ExtractsAgainOnlyWhenTheImageChanges) {
  install_segments({{0, 0, 4, 0, 0xFF}});
  draw_page(0);
  draw_page(1);
  EXPECT_EQ(FakeExtraction::calls, 1);  // all pages share one extraction
  edit();
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 2);
  // Moving the index is enough to change the key; the history itself stays as it is.
  tab().imageUndoRedoIndex = 0;  // undo
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 3);

  // An empty history keys as -1: extracted once, then reused.
  tab().listImageCompressedUndoRedo.clear();
  tab().imageUndoRedoIndex = -1;
  draw_page(0);
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 4);
  EXPECT_EQ(tab().imageBackStitchSegmentsSource, -1);
}

TEST_F(BackStitchLines, AFailedExtractionWaitsForTheNextChange) {
  install_segments({{0, 0, 4, 0, 0xFF}});
  FakeExtraction::fail = true;
  // Six draws make one attempt, because a failure is remembered under its key just like a list.
  for (int frame = 0; frame < 3; ++frame) {
    draw_page(0);
    draw_page(1);
  }
  EXPECT_EQ(FakeExtraction::calls, 1);
  EXPECT_TRUE(lines().empty());
  FakeExtraction::fail = false;
  edit();
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 2);
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(BackStitchLines, ALostLayerSurfaceComesBackFromTheCurrentStep) {
  install_segments({{0, 0, 4, 0, 0xFF}});
  // Freeing the surface leaves the tab holding a dead handle, which the draw has to notice and
  // replace.
  const rt::Surface old = tab().surfImageBackStitch;
  rt::surface_free(old);
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 1);
  EXPECT_TRUE(rt::surface_exists(tab().surfImageBackStitch));

  // Without the layer buffer nothing is drawn and the key waits.
  tab().surfImageBackStitch.reset();
  tab().mapImageCurrentBuffs->buffs[2].reset();
  // The edit asks for a new extraction, yet the count stays at 1 because there is no layer left to
  // read.
  edit();
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 1);
  EXPECT_TRUE(lines().empty());
}

TEST_F(BackStitchLines, NoLayerDrawsNothing) {
  // One column past 500, the widest chart the vector tests show with a layer, so extraction is not
  // even tried.
  make_chart(501, 10);
  install_segments({{0, 0, 4, 0, 0xFF}});
  draw_page(0);
  EXPECT_EQ(FakeExtraction::calls, 0);
  EXPECT_TRUE(lines().empty());
}
