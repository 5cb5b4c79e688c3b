// The inspect window on the real model and painter: cells, grid, panel,
// drag selection, hover boxes and marking.
#include "build/tab/inspect/art.hpp"
#include "build/tab/inspect/layout.hpp"
#include "export/symbols.hpp"
#include "inspect_fixture.hpp"
#include "rt/strings.hpp"

namespace {

using namespace buildtest;

class InspectWindow : public InspectTest {
 protected:
  // A 47 x 30 chart of A: (0, 0) with a B top-left quarter, (1, 0) only B
  // quarters top-left and bottom-right, (2, 0) bare fabric, (3, 0) completed,
  // (4, 0) searched, (5, 0) a B.
  tavrin::BuildTab& install_fixture(std::map<std::pair<int, int>, uint32_t> completedCells = {{{3, 0}, 1}}) {
    Chart ch(47, 30);
    ch.quarters(0, 0, {opaque(kB), 0, 0, 0});
    ch.cell(1, 0) = 0;
    ch.quarters(1, 0, {opaque(kB), 0, 0, opaque(kB)});
    ch.cell(2, 0) = 0;
    ch.cell(5, 0) = opaque(kB);
    ch.completed = completedCells;
    ch.searched[{4, 0}] = 16;
    return install(ch);
  }
  tavrin::InspectLayout layout() {
    rt::draw_set_font(rt::font_find("fnt_ui"));
    tavrin::InspectLayout l = tavrin::inspect_layout(tavrin::inspect_measure(tab()));
    tavrin::inspect_grid_edges(l, tab());
    return l;
  }
  // The pointer over the middle of block cell (c, r), or a point inside it.
  void over_cell(int c, int r, double fx = 0.5, double fy = 0.5) {
    const tavrin::InspectLayout l = layout();
    move(l.cell_x(c) + fx * l.pitch, l.cell_y(r) + fy * l.pitch);
  }
  // Sprite draws whose corner is block cell (c, r)'s.
  std::vector<rt::gfx::DrawCall> at_cell(const char* sprite, int c, int r) {
    const tavrin::InspectLayout l = layout();
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : sprites(sprite))
      if (d.args[2] == l.cell_x(c) && d.args[3] == l.cell_y(r)) out.push_back(d);
    return out;
  }
  // Symbol draws inside block cell (c, r): (entry sprite, frame).
  std::vector<double> symbols_in(int entry, int c, int r) {
    const tavrin::InspectLayout l = layout();
    std::vector<double> frames;
    for (const auto& d : drawn("draw_sprite_ext"))
      if (d.args[0] == rt::sprite_find(tavrin::kSymbolSprites[entry]).id && d.args[2] >= l.cell_x(c) &&
          d.args[2] < l.cell_x(c + 1) && d.args[3] >= l.cell_y(r) && d.args[3] < l.cell_y(r + 1))
        frames.push_back(d.args[1]);
    return frames;
  }
  static std::pair<double, double> text_at(const std::string& label) {
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.text == label && d.args.size() >= 2) return {d.args[0], d.args[1]};
    return {-1, -1};
  }
  static std::vector<std::string> texts_of(const char* call) {
    std::vector<std::string> out;
    for (const auto& d : drawn(call)) out.push_back(d.text);
    return out;
  }
};

TEST_F(InspectWindow, CellsFollowTheirStitches) {
  install_fixture();
  tavrin::BuildTab& t = open_at(0, 0);
  set_searched(1, 0, 0b0110);  // the unstitched quarters of the quarter-only cell
  set_searched(0, 0, 16);      // shows nothing on a cell with quarters
  searchedAlpha = 0.3;
  frame();
  const rt::Colour fabric(static_cast<uint32_t>(t.buildBackgroundColor));
  // A whole A with a B quarter: four plain quarters, quarter symbols B, A, A, A.
  EXPECT_EQ(at_cell(tavrin::kQuarterPlainSprite, 0, 0).size(), 4u);
  EXPECT_TRUE(at_cell(tavrin::kQuarterSearchedSprite, 0, 0).empty());
  EXPECT_EQ(symbols_in(tavrin::kSymbolsSmallEntry, 0, 0), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_TRUE(symbols_in(tavrin::kSymbolsLargeEntry, 0, 0).empty());
  // Quarters only: the fabric tint, two quarters, searched marks on the bits.
  const auto base = at_cell(tavrin::kBlockCellSprite, 1, 0);
  ASSERT_EQ(base.size(), 2u);
  EXPECT_EQ(base[1].args[1], 2);
  EXPECT_EQ(base[1].args[7], fabric.bgr);
  EXPECT_EQ(at_cell(tavrin::kQuarterPlainSprite, 1, 0).size(), 2u);
  const auto marks = at_cell(tavrin::kQuarterSearchedSprite, 1, 0);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].args[1], 1);
  EXPECT_EQ(marks[1].args[1], 2);
  EXPECT_DOUBLE_EQ(marks[0].args[8], 0.3);
  // Bare fabric: tinted, no symbol.
  EXPECT_EQ(at_cell(tavrin::kBlockCellSprite, 2, 0).back().args[7], fabric.bgr);
  EXPECT_TRUE(symbols_in(tavrin::kSymbolsLargeEntry, 2, 0).empty());
  // Completed: the thread colour; searched: the flashing mark.
  ASSERT_EQ(at_cell(tavrin::kStitchColoredSprite, 3, 0).size(), 1u);
  EXPECT_EQ(at_cell(tavrin::kStitchColoredSprite, 3, 0)[0].args[7], kA);
  ASSERT_EQ(at_cell(tavrin::kStitchSearchedSprite, 4, 0).size(), 1u);
  EXPECT_DOUBLE_EQ(at_cell(tavrin::kStitchSearchedSprite, 4, 0)[0].args[8], 0.3);
  EXPECT_EQ(symbols_in(tavrin::kSymbolsLargeEntry, 5, 0), (std::vector<double>{1}));
  // The cell sprites cover the pitch and the bleed.
  const tavrin::InspectLayout l = layout();
  EXPECT_DOUBLE_EQ(base[0].args[4], (l.pitch + l.cellBleed) / 40);

  // Preview colours the open stitches; hidden stitches leave plain squares.
  t.buildPreviewColors = true;
  frame();
  EXPECT_EQ(at_cell(tavrin::kQuarterColoredSprite, 0, 0).size(), 4u);
  EXPECT_EQ(at_cell(tavrin::kStitchColoredSprite, 5, 0)[0].args[7], kB);
  t.buildToggleDisplayBlockMainStitches = false;
  frame();
  EXPECT_EQ(sprites(tavrin::kBlockCellSprite).size(), 100u);
  for (const auto& d : sprites(tavrin::kBlockCellSprite)) EXPECT_EQ(d.args[1], 2);
  EXPECT_TRUE(sprites(tavrin::kStitchColoredSprite).empty());
}

TEST_F(InspectWindow, ABlockPastTheChartEdge) {
  install_fixture();
  open_at(40, 25);
  frame();
  const tavrin::InspectLayout l = layout();
  EXPECT_EQ(l.colsShown, 7);
  EXPECT_EQ(l.rowsShown, 5);
  EXPECT_EQ(sprites(tavrin::kBlockCellSprite).size(), 35u);
  const auto lines = drawn("draw_line_width_colour");
  int horizontal = 0, vertical = 0;
  for (const auto& d : lines) {
    if (d.args[1] == d.args[3]) {
      ++horizontal;
      EXPECT_EQ(d.args[2], l.cellsLeft + 7 * l.pitch);
    } else {
      ++vertical;
      EXPECT_EQ(d.args[3], l.cellsTop + 5 * l.pitch);
    }
  }
  EXPECT_EQ(horizontal, 6);
  EXPECT_EQ(vertical, 8);
  std::vector<std::string> labels;
  for (const auto& d : drawn("draw_text_transformed_colour")) labels.push_back(d.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"40", "41", "42", "43", "44", "45", "46", "25", "26", "27", "28", "29"}));
}

TEST_F(InspectWindow, CentreLinesOnTheBlockEdges) {
  install_fixture();  // centre column 20, centre row 10
  struct Row {
    int ox, oy;
    int rowLine, colLine;  // block edge, -1 none
  };
  for (const Row& r : {Row{20, 10, 0, 0}, Row{10, 0, 10, 10}, Row{30, 20, -1, -1}, Row{20, 20, -1, 0}}) {
    open_at(r.ox, r.oy);
    frame();
    const tavrin::InspectLayout l = layout();
    std::vector<int> rows, cols;
    for (const auto& d : drawn("draw_line_width_colour")) {
      if (d.args[5] != 255) continue;
      EXPECT_EQ(d.args[4], l.centreLineWidth);
      if (d.args[1] == d.args[3]) rows.push_back(static_cast<int>((d.args[1] - l.cellsTop) / l.pitch));
      else cols.push_back(static_cast<int>((d.args[0] - l.cellsLeft) / l.pitch));
    }
    EXPECT_EQ(rows, r.rowLine < 0 ? std::vector<int>{} : std::vector<int>{r.rowLine}) << r.ox << "," << r.oy;
    EXPECT_EQ(cols, r.colLine < 0 ? std::vector<int>{} : std::vector<int>{r.colLine}) << r.ox << "," << r.oy;
  }
}

TEST_F(InspectWindow, PanelPillsAndButtons) {
  install_fixture();
  tavrin::BuildTab& t = open_at(0, 0);
  frame();
  // Pills stand 5 pixels further left while their state is true.
  EXPECT_EQ(text_at("Hide Preview"), (std::pair<double, double>{1285, 186}));
  EXPECT_EQ(text_at("Show Searched Stitches"), (std::pair<double, double>{1210, 230}));
  EXPECT_EQ(text_at("Show Main Stitch"), (std::pair<double, double>{1257, 274}));
  EXPECT_EQ(text_at("Show Back Stitch"), (std::pair<double, double>{1260, 318}));
  move(1285 + 3, 186 + 3);
  click();
  EXPECT_TRUE(t.buildPreviewColors);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[1][5], 1);
  frame();
  EXPECT_EQ(text_at("Show Preview"), (std::pair<double, double>{1280, 186}));

  // The check box beside the back-stitch pill.
  move(1221 + 3, 318 + 3);
  click();
  EXPECT_TRUE(t.buildToggleDisplayBlockRedBackStitches);

  // Help opens its dialog on the press.
  move(1303 + 5, 124 + 5);
  press();
  EXPECT_EQ(dialog_kind(), tavrin::messageBoxHelpInfo);
  release();
  // Under a dialog the pills and the close button take no click.
  move(1285 + 3, 186 + 3);
  click();
  EXPECT_TRUE(t.buildPreviewColors);
  move(1400 - 3, 124 + 3);
  click();
  EXPECT_TRUE(t.buildDisplayBlock);
  rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& m) { rt::instance_destroy(&m); });
  click();
  EXPECT_FALSE(t.buildDisplayBlock);
}

TEST_F(InspectWindow, DragNarrowsTheBlockAndResetReturns) {
  install_fixture();
  tavrin::BuildTab& t = open_at(10, 10);
  // The reset button is inert at 10 x 10.
  frame();
  ASSERT_FALSE(sprites(tavrin::kInspectResetSprite).empty());
  EXPECT_DOUBLE_EQ(sprites(tavrin::kInspectResetSprite)[0].args[8], 0.5);

  struct Drag {
    int c0, r0, c1, r1;
    double x, y, cols, rows;
  };
  for (const Drag& d : {Drag{2, 3, 6, 1, 12, 11, 5, 3}, Drag{6, 1, 2, 3, 12, 11, 5, 3}, Drag{4, 4, 4, 4, 14, 14, 1, 1}}) {
    open_at(10, 10);
    over_cell(d.c0, d.r0);
    press(2);
    over_cell((d.c0 + d.c1) / 2, (d.r0 + d.r1) / 2);
    frame();
    EXPECT_TRUE(t.buildBlockSelectDragging);
    EXPECT_EQ(drawn("draw_rectangle_colour").size(), 1u + 2 + 3);  // dim, two bands, the selection
    over_cell(d.c1, d.r1);
    release(2);
    EXPECT_EQ(t.buildRecTopLeftXArray, d.x);
    EXPECT_EQ(t.buildRecTopLeftYArray, d.y);
    EXPECT_EQ(t.buildBlockCols, d.cols);
    EXPECT_EQ(t.buildBlockRows, d.rows);
    EXPECT_FALSE(t.buildBlockSelectDragging);
  }
  // 1 x 1 now: the reset is live and goes back to the last chosen block.
  t.buildLastRecTopLeftXArray = 20;
  t.buildLastRecTopLeftYArray = 0;
  frame();
  EXPECT_DOUBLE_EQ(sprites(tavrin::kInspectResetSprite)[0].args[8], 1);
  move(1250 + 5, 124 + 5);
  click();
  EXPECT_EQ(t.buildRecTopLeftXArray, 20);
  EXPECT_EQ(t.buildRecTopLeftYArray, 0);
  EXPECT_EQ(t.buildBlockCols, 10);
  // Without a chosen block the reset keeps the origin.
  t.buildBlockCols = 3;
  t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = -1;
  click();
  EXPECT_EQ(t.buildRecTopLeftXArray, 20);
  EXPECT_EQ(t.buildBlockCols, 10);
}

TEST_F(InspectWindow, DragsThatSelectNothing) {
  install_fixture();
  tavrin::BuildTab& t = open_at(10, 10);
  // The right button held from outside the cells: the cursor only.
  move(5, 130);
  press(2);
  over_cell(3, 3);
  frame();
  release(2);
  EXPECT_FALSE(t.buildBlockSelectDragging);
  EXPECT_EQ(t.buildBlockCols, 10);
  // A drag released outside the cells is dropped.
  over_cell(1, 1);
  press(2);
  EXPECT_TRUE(t.buildBlockSelectDragging);
  move(5, 130);
  release(2);
  frame();
  EXPECT_FALSE(t.buildBlockSelectDragging);
  EXPECT_EQ(t.buildBlockCols, 10);
  EXPECT_EQ(t.buildRecTopLeftXArray, 10);
}

TEST_F(InspectWindow, HoverBoxes) {
  install_fixture();
  open_at(0, 0);
  over_cell(1, 0);  // quarters top-left and bottom-right only
  frame();
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  EXPECT_EQ(text_at(rt::string_hash_to_newline("TL: 2.) thread1#DMC DMC1")), (std::pair<double, double>{mx + 15, my + 15}));
  EXPECT_EQ(text_at(rt::string_hash_to_newline("BR: 2.) thread1#DMC DMC1")), (std::pair<double, double>{mx + 15, my + 165}));
  over_cell(5, 0);
  frame();
  EXPECT_EQ(text_at(rt::string_hash_to_newline("2.) thread1#DMC DMC1")),
            (std::pair<double, double>{rt::mouse_x() + 20, rt::mouse_y() + 15}));
  // Bare fabric: the outline only.
  over_cell(2, 0);
  frame();
  for (const std::string& text : texts_of("draw_text_colour")) EXPECT_EQ(text.find("DMC"), std::string::npos) << text;
}

TEST_F(InspectWindow, StrokesMarkWholeCellsAndRecordOneEntry) {
  // Row 0 of block (0, 2): cells 2 and 4 completed.
  Chart ch(20, 20);
  ch.completed = {{{2, 2}, 1}, {{4, 2}, 1}};
  ch.searched[{1, 2}] = 16;
  tavrin::BuildTab& t = install(ch);
  open_at(0, 2);
  const double progress = t.buildProgress;
  const std::size_t entries = t.listBuildCompressedUndoRedo.size();
  over_cell(0, 0);
  press();
  EXPECT_EQ(completed(0, 2), 1u);  // the press frame marks its cell
  for (int c = 1; c <= 5; ++c) {
    over_cell(c, 0);
    frame();
  }
  // Released outside the cells: still one entry.
  move(5, 130);
  release();
  for (int x = 0; x <= 5; ++x) EXPECT_EQ(completed(x, 2), 1u) << x;
  EXPECT_EQ(searched(1, 2), 0u);
  EXPECT_EQ(t.buildProgress, progress + 4);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), entries + 1);
  EXPECT_TRUE(repainted(BuildLayer::Completed).count({5, 2}));

  // Pressing on a completed cell un-completes; open cells passed keep their state.
  set_searched(7, 2, 16);
  over_cell(3, 0);
  press();
  for (int c = 4; c <= 7; ++c) {
    over_cell(c, 0);
    frame();
  }
  release();
  for (int x = 3; x <= 7; ++x) EXPECT_EQ(completed(x, 2), 0u) << x;
  EXPECT_EQ(searched(7, 2), 16u);
  EXPECT_EQ(t.buildProgress, progress + 1);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), entries + 2);

  // A click that changes nothing (preview on) records nothing.
  t.buildPreviewColors = true;
  over_cell(8, 0);
  click();
  EXPECT_EQ(completed(8, 2), 0u);
  EXPECT_EQ(t.listBuildCompressedUndoRedo.size(), entries + 2);
}

TEST_F(InspectWindow, QuarterCellsCompleteAsOneStitch) {
  install_fixture({});
  tavrin::BuildTab& t = open_at(0, 0);
  const double progress = t.buildProgress;
  over_cell(1, 0, 0.9, 0.9);
  click();
  EXPECT_EQ(completed(1, 0), 1u);
  EXPECT_EQ(t.buildProgress, progress + 1);
  EXPECT_EQ(repainted(BuildLayer::Completed), (Cells{{1, 0}}));
  // Bare fabric is never marked.
  over_cell(2, 0);
  click();
  EXPECT_EQ(completed(2, 0), 0u);
}

TEST_F(InspectWindow, ADialogMasksTheMouse) {
  install_fixture();
  tavrin::BuildTab& t = open_at(0, 0);
  tavrin::show_message_box(control.ui, "x", tavrin::messageBoxHelpInfo);
  over_cell(6, 0);
  click();
  EXPECT_EQ(completed(6, 0), 0u);
  EXPECT_FALSE(last.mouseLeftReleased);
  press(2);
  release(2);
  EXPECT_EQ(t.buildBlockCols, 10);
}

}  // namespace
