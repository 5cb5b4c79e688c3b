// The thread grid: pointing, picking, the nearest-thread match, the caption,
// the dimming and the marker.
#include <cmath>

#include "picker_fixture.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/math.hpp"

namespace tavrin {
namespace {

// Opens the picker in thread-grid mode and turns a column and row into window coordinates, so
// tests can point at a cell and then read the selection from the dialog and the picture from the
// recorded draw calls. Cells are 21 wide and 14 high, counted from the grid's top left corner. A
// colour of -1 marks a cell without a thread.
class GridTest : public PickerTest {
 protected:
  o_messageBox* open_grid(double colour = 0x000000) {
    o_messageBox* d = open_with(colour, true);
    frames(1);  // the grid surface shows from the second frame
    return d;
  }
  double cell_x(const o_messageBox* d, int col) { return d->colorPickerTopLeftX + col * 21; }
  double cell_y(const o_messageBox* d, int row) { return d->colorPickerTopLeftY + row * 14; }
  // Searches row by row and returns the first cell without a thread, or {-1, -1} when each cell
  // has one; the caller must check for that before using it as a position.
  std::pair<int, int> empty_cell() {
    for (int y = 0; y < kGridRows; ++y)
      for (int x = 0; x < kGridColumns; ++x)
        if (colour_at(x, y) == -1) return {x, y};
    return {-1, -1};
  }
};

// Column 19 starts at 19 * 21 = 399 and is 21 wide, so 419 is its last pixel and 420 is already
// outside the grid.
TEST_F(GridTest, PointerAreaEndsAtTheLastCell) {
  // The search below has no bound of its own: it needs at least one named thread in column 19.
  int row = 0;
  while (c().catalogue.colorPickerDMCNames[19][static_cast<size_t>(row)].empty()) ++row;
  const std::string name = c().catalogue.colorPickerDMCNames[19][static_cast<size_t>(row)];
  o_messageBox* d = open_grid();
  rt::headless::mouse_move(d->colorPickerTopLeftX + 419, cell_y(d, row) + 3);
  frames(1);
  EXPECT_NE(info_call("DMC " + name), nullptr);
  rt::headless::mouse_move(d->colorPickerTopLeftX + 420, cell_y(d, row) + 3);
  frames(1);
  EXPECT_EQ(info_call("DMC " + name), nullptr);
}

TEST_F(GridTest, EmptyCellIsInert) {
  const auto [ex, ey] = empty_cell();
  ASSERT_GE(ex, 0);
  o_messageBox* d = open_grid();
  // Kept to show that the press leaves the selection where opening put it, rather than at some
  // fixed cell.
  const double sx = d->colorPickerXDMC, sy = d->colorPickerYDMC;
  press_at(cell_x(d, ex) + 4, cell_y(d, ey) + 4);
  EXPECT_EQ(d->colorPickerXDMC, sx);
  EXPECT_EQ(d->colorPickerYDMC, sy);
  // The line break tells the thread information box from other texts that begin with "DMC ", such
  // as the "DMC colors" label.
  for (const auto& r : rt::gfx::recorder_calls())
    EXPECT_FALSE(r.text.rfind("DMC ", 0) == 0 && r.text.find('\n') != std::string::npos) << r.text;
  release();
}

// A click selects the cell, writes its number into box 0 and takes its colour. If a button had the
// focus, the caret and the Tab stop must stay as they were.
TEST_F(GridTest, ClickPicksTheThreadAndLeavesAButtonFocusAlone) {
  const auto [col, row] = cell_of("310");
  for (bool buttonFocus : {false, true}) {
    SCOPED_TRACE(buttonFocus);
    // White as the start colour keeps 310 from being selected before the click.
    o_messageBox* d = open_grid(0xFFFFFF);
    if (buttonFocus) {
      // No box with the caret and stop 0 together mean that Okay has the focus in this mode.
      d->boxes.carrotWindowIndex = -1;
      d->boxes.tabSelectedIndex = 0;
    }
    const auto carets = d->boxes.carrotLocIndex;
    press_at(cell_x(d, col) + 5, cell_y(d, row) + 5);
    EXPECT_EQ(d->colorPickerXDMC, col);
    EXPECT_EQ(d->colorPickerYDMC, row);
    EXPECT_EQ(box(0), "310");
    EXPECT_EQ(d->adjustedCol, colour_at(col, row));
    // The dimming belongs to a typed number; a click must not count as such a match.
    EXPECT_FALSE(d->colorPickerSearchMatched);
    if (buttonFocus) {
      EXPECT_EQ(d->boxes.carrotWindowIndex, -1);
      EXPECT_EQ(d->boxes.tabSelectedIndex, 0);
      EXPECT_EQ(d->boxes.carrotLocIndex, carets);
    } else {
      EXPECT_EQ(d->boxes.carrotLocIndex[0], 1);
    }
    release();
    message_box_destroy(c().ui);
  }
}

TEST_F(GridTest, NearestThreadMatch) {
  const double first = colour_at(0, 0);
  o_messageBox* d = open_grid(first);
  EXPECT_EQ(d->colorPickerXDMC, 0);
  EXPECT_EQ(d->colorPickerYDMC, 0);
  EXPECT_EQ(box(0), "3713");
  EXPECT_TRUE(d->boxes.highlighting);
  message_box_destroy(c().ui);
  // The two lowest bits of each channel do not count.
  const rt::Colour base = picker_colour(first);
  // One colour has the two lowest bits set in each channel and the other has them cleared, the
  // widest gap those bits allow, and both must find the same thread.
  const rt::Colour low{base.bgr | 0x030303u}, cleared{base.bgr & 0xFCFCFCu};
  EXPECT_EQ(picker_nearest_thread(c().colourTable, c().catalogue, low),
            picker_nearest_thread(c().colourTable, c().catalogue, cleared));
  // Of equal threads the first in list order, of equal cells the first in
  // row order.
  rt::DsList list = c().catalogue.listDmcColors;
  // The handle is the catalogue's own list, so this changes what the matcher searches.
  rt::ds_list_clear(list);
  for (double v : {0x102030, 0x0000FF, 0x0000FF}) rt::ds_list_add(list, v);
  // 0x0000FE differs from 0x0000FF in the lowest bit alone, so entries 1 and 2 match equally well
  // and the earlier index wins.
  EXPECT_EQ(picker_nearest_thread(c().colourTable, c().catalogue, rt::Colour(0x0000FE)), 1);
  // The array is indexed by column, then row. A scan by rows meets row 5 before row 6 and returns
  // column 3; a scan by columns would return column 1.
  c().catalogue.colorPickerDMC[3][5] = 0x0000FF;
  c().catalogue.colorPickerDMC[1][6] = 0x0000FF;
  int col = -1, row = -1;
  ASSERT_TRUE(picker_thread_cell(c().catalogue, 0x0000FF, col, row));
  EXPECT_EQ(col, 3);
  EXPECT_EQ(row, 5);
}

// With no thread to compare against, the selection falls back to cell (0, 0), and box 0 must show
// that cell's name so that both agree.
TEST_F(GridTest, EmptyCatalogueListSelectsTheFirstCellWithAToast) {
  rt::ds_list_clear(c().catalogue.listDmcColors);
  o_messageBox* d = open_grid(0x4080C0);
  EXPECT_EQ(d->colorPickerXDMC, 0);
  EXPECT_EQ(d->colorPickerYDMC, 0);
  EXPECT_EQ(box(0), c().catalogue.colorPickerDMCNames[0][0]);
  EXPECT_EQ(c().ui.toastMessage, "Failed to find similar DMC color");
  // A lower bound and not an exact value, since frames run between the toast and this check.
  EXPECT_GT(c().ui.toastTimer, 170);
}

// The space before the first dash becomes a line break and the dash stays: "Rose - Dark - Old"
// shows as "Rose", then "- Dark - Old". Later separators are left alone, and a text without one is
// unchanged.
TEST_F(GridTest, CaptionBreaksAtTheFirstSeparator) {
  struct Case {
    const char* descr;
    const char* shown;
  };
  const Case cases[] = {{"Salmon - Very Light", "Salmon\n- Very Light"},
                        {"Ecru", "Ecru"},
                        {"Rose - Dark - Old", "Rose\n- Dark - Old"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.descr);
    // Changed before opening, and the start colour is that of the same cell, so the caption drawn
    // is this description.
    c().catalogue.colorPickerDMCDescr[0][0] = k.descr;
    open_grid(colour_at(0, 0));
    EXPECT_NE(text_call(k.shown), nullptr);
    message_box_destroy(c().ui);
  }
}

TEST_F(GridTest, TypedThreadDimsTheOthersWhileMatched) {
  o_messageBox* d = open_grid(colour_at(0, 0));
  // Counts the cells that hold a thread. With a match each of them but the matched one is dimmed,
  // so filled - 1 rectangles are expected.
  int filled = 0;
  for (int x = 0; x < kGridColumns; ++x)
    for (int y = 0; y < kGridRows; ++y) filled += colour_at(x, y) != -1;
  const rt::Colour dim{static_cast<uint32_t>(c().schemes.colorPalette[static_cast<size_t>(d->lightMode)][1])};
  // Other rectangles go through the same draw call, so a dimming one is told by its alpha of 0.82
  // together with the palette colour.
  auto dimmed = [&] {
    int n = 0;
    for (const auto& r : rt::gfx::recorder_calls())
      if (r.name == "draw_rectangle_colour" && r.alpha == 0.82 && r.args[4] == dim.bgr) ++n;
    return n;
  };
  // Opening selects a cell as well, but not by typing, so nothing is dimmed yet.
  EXPECT_EQ(dimmed(), 0);
  key_frame({51});  // "3": no thread of that number... yet the text changed
  key_frame({49});  // "31"
  key_frame({48});  // "310"
  const auto [col, row] = cell_of("310");
  EXPECT_EQ(d->colorPickerXDMC, col);
  EXPECT_EQ(d->colorPickerYDMC, row);
  frames(1);
  EXPECT_TRUE(d->colorPickerSearchMatched);
  EXPECT_EQ(dimmed(), filled - 1);
  // The dimming must restore the alpha, or whatever is drawn next would be translucent too.
  EXPECT_EQ(rt::draw_get_alpha(), 1);
  // A click ends the dimming.
  press_at(cell_x(d, 0) + 3, cell_y(d, 0) + 3);
  release();
  EXPECT_EQ(dimmed(), 0);
}

TEST_F(GridTest, ArrowBouncesOverTheSelectedCell) {
  o_messageBox* d = open_with(colour_at(2, 3), true);
  // First frame: mapped, no marker yet.
  EXPECT_EQ(d->colorPickerArrowTimer, 0);
  frames(1);
  EXPECT_EQ(d->colorPickerArrowTimer, 4);
  // Taken from the dialog, since the marker belongs over whichever cell the nearest match
  // selected.
  const int sx = static_cast<int>(d->colorPickerXDMC), sy = static_cast<int>(d->colorPickerYDMC);
  const double ay = cell_y(d, sy) - 1;
  const rt::gfx::DrawCall* tri = last_call("draw_triangle_colour");
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->args[4], cell_x(d, sx) - 1 + 10);
  EXPECT_EQ(tri->args[5], ay + 3);
  // Each frame adds 4 before it draws, so the timer is set one step short of the value under test.
  // The offset is 3 at a timer of 4, 0 at 60 and 6 at 240.
  d->colorPickerArrowTimer = 56;  // next: 60
  frames(1);
  EXPECT_EQ(last_call("draw_triangle_colour")->args[5], ay);
  d->colorPickerArrowTimer = 236;  // next: 240
  frames(1);
  EXPECT_EQ(last_call("draw_triangle_colour")->args[5], ay + 6);
}

// One press on the switch must leave the selection, box 0, the colour and the text limit all in
// DMC mode; a mixed state would show a channel value as a thread number.
TEST_F(GridTest, SwitchToDmcMapsInTheSameFrame) {
  o_messageBox* d = open_with(colour_at(4, 4), false);
  const double tx = d->topLeftX - 1, ty = d->topLeftY + d->colorPickerDrawHeight + 47;
  press_at(tx + 4, ty + 4);
  EXPECT_TRUE(tab().imageToggleColorPickerDMC);
  EXPECT_FALSE(d->setRawCol);
  const auto sx = static_cast<size_t>(d->colorPickerXDMC), sy = static_cast<size_t>(d->colorPickerYDMC);
  EXPECT_EQ(box(0), c().catalogue.colorPickerDMCNames[sx][sy]);
  EXPECT_EQ(d->adjustedCol, c().catalogue.colorPickerDMC[sx][sy]);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
  EXPECT_TRUE(d->boxes.highlighting);
  // A channel value needs three digits, a thread number such as 3713 needs more, so the limit must
  // change along with the mode.
  EXPECT_EQ(d->boxes.textBoxCharLimit[0], 5);
  release();
}

}  // namespace
}  // namespace tavrin
