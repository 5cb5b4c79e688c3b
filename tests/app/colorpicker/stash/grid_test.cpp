// The thread grid: the picture, the fade and owned marks, hover and click,
// the arrow keys and the owned-count label.
#include "rt/gfx_surface.hpp"
#include "stash_fixture.hpp"

namespace tavrin {
namespace {

// Whether the last frame covered the cell (the fade) or drew its X.
struct CellLook {
  // Both stay false unless a matching rectangle is found, so a plain unowned cell reads as
  // neither.
  bool faded = false, marked = false;
};

class GridTest : public StashTest {
 protected:
  static CellLook look(const o_messageBox* d, int x, int y);
};

// Reads a cell's look back from the recorded rectangles by exact position. Cells step 21 by 14
// pixels from a point 430 right of and 70 below the dialog's corner, so cell 19, 24 starts at 829,
// 406 from that corner.
CellLook GridTest::look(const o_messageBox* d, int x, int y) {
  const double cx = d->topLeftX + 430 + x * 21, cy = d->topLeftY + 70 + y * 14;
  CellLook l;
  for (const auto& r : calls("draw_rectangle_colour")) {
    // The comparison is exact: if the layout moves, a faded cell reads as plain, and only the
    // cases that expect true will notice.
    if (r.args[0] == cx && r.args[1] == cy && r.args[2] == cx + 20 && r.args[3] == cy + 13 && r.alpha == 0.82)
      l.faded = true;
    // One white piece of the X, 7 right and 4 down in the cell, stands for the whole mark.
    if (r.args[0] == cx + 7 && r.args[1] == cy + 4 && r.args[2] == cx + 8 && r.args[4] == 0xFFFFFF) l.marked = true;
  }
  return l;
}

TEST_F(GridTest, FadeAndMarkByOwnershipToggleAndSearch) {
  own({"310", "321"});
  o_messageBox* d = open_stash(true);
  const auto owned = cell_of("310"), other = cell_of("321"), unowned = cell_of("3713");
  struct Case {
    bool showOwned, matched;
    std::pair<int, int> selected;
    CellLook ownedCell, unownedCell;
  };
  // Together the cases give the rule: Owned fades the unowned cells, a match fades the cells other
  // than the selected one, and a faded cell loses its X. In the last case both apply, so 3713 is
  // faded although it is selected.
  const Case cases[] = {
      {false, false, owned, {false, true}, {false, false}},
      {true, false, owned, {false, true}, {true, false}},
      {false, true, other, {true, false}, {true, false}},
      {false, true, owned, {false, true}, {true, false}},
      {true, true, unowned, {true, false}, {true, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.showOwned << k.matched << k.selected.first);
    d->myStashShowOwned = k.showOwned;
    d->myStashSearchMatched = k.matched;
    d->myStashSelectedX = k.selected.first;
    d->myStashSelectedY = k.selected.second;
    frames(1);
    const CellLook a = look(d, owned.first, owned.second);
    EXPECT_EQ(a.faded, k.ownedCell.faded);
    EXPECT_EQ(a.marked, k.ownedCell.marked);
    const CellLook b = look(d, unowned.first, unowned.second);
    EXPECT_EQ(b.faded, k.unownedCell.faded);
    EXPECT_EQ(b.marked, k.unownedCell.marked);
  }
}

TEST_F(GridTest, PictureShowsFromTheSecondFrame) {
  o_messageBox* d = open_setup(true);
  // The first frame makes the surface but does not draw it yet; the next one draws it once.
  frames(1);
  EXPECT_TRUE(calls("draw_surface_ext").empty());
  EXPECT_TRUE(rt::surface_exists(d->surfColorPickerDMC));
  frames(1);
  const auto pic = calls("draw_surface_ext");
  ASSERT_EQ(pic.size(), 1u);
  EXPECT_EQ(pic[0].args[1], d->topLeftX + 430);
  EXPECT_DOUBLE_EQ(pic[0].args[3], 1.4);
  // A list-layout dialog never makes it.
  message_box_destroy(c().ui);
  o_messageBox* list = open_stash(false, true);
  EXPECT_FALSE(rt::surface_exists(list->surfColorPickerDMC));
}

TEST_F(GridTest, GridEdgesAndClicks) {
  o_messageBox* d = open_stash(true);
  const double X0 = d->topLeftX + 430, Y0 = d->topLeftY + 70;
  const auto black = cell_of("310");  // column 19, row 24
  // The click points below are written out for row 24, so a changed catalogue layout has to stop
  // the test here.
  ASSERT_EQ(black, (std::pair<int, int>{19, 24}));
  // Twenty columns of 21 pixels make 420: x 419 falls in column 19 (419 / 21 = 19.95), while 420
  // is already outside.
  press_at({X0 + 419, Y0 + 24 * 14 + 3});
  EXPECT_EQ(d->myStashSelectedX, 19);
  EXPECT_EQ(d->myStashSelectedY, 24);
  EXPECT_EQ(box(0), "310");
  release();
  // Cleared so that the -1 after the next press proves that the press selected nothing.
  d->myStashSelectedX = d->myStashSelectedY = -1;
  press_at({X0 + 420, Y0 + 24 * 14 + 3});
  EXPECT_EQ(d->myStashSelectedX, -1);
  release();
  press_at(cell_point(d, 0, 25));  // empty
  EXPECT_EQ(d->myStashSelectedX, -1);
  release();
}

TEST_F(GridTest, ArrowKeysStepOverEmptyCellsAndStopAtTheEdge) {
  o_messageBox* d = open_stash(true);
  // The caret has to leave the search box first, or the arrow keys would be blocked as in the last
  // check.
  d->boxes.carrotWindowIndex = -1;
  struct Case {
    std::pair<int, int> from;
    int key;
    std::pair<int, int> to;
  };
  const Case cases[] = {
      {{1, 23}, 39, {2, 23}},   // right
      {{1, 24}, 40, {1, 25}},   // down (column 1 is full)
      {{0, 23}, 40, {0, 23}},   // rows 24-25 of column 0 are empty up to the edge
      {{4, 23}, 39, {7, 23}},   // over the empty cells of columns 5 and 6
      {{19, 0}, 39, {19, 0}},   // the right edge
      {{0, 0}, 38, {0, 0}},     // the top edge
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from.first << "," << k.from.second << " key " << k.key);
    // Each case sets its own start, so no case depends on where the one before ended.
    show_message_box_my_stash_select_cell(c().catalogue, *d, k.from.first, k.from.second, true);
    rt::headless::key_down(k.key);
    frames(1);
    rt::headless::key_up(k.key);
    EXPECT_EQ(d->myStashSelectedX, k.to.first);
    EXPECT_EQ(d->myStashSelectedY, k.to.second);
  }
  // Blocked while the search box has the caret.
  show_message_box_my_stash_select_cell(c().catalogue, *d, 1, 1, true);
  d->boxes.carrotWindowIndex = 0;
  tap(40);
  // Column 1 is full, so the row below could be selected; staying on row 1 is due to the caret and
  // not to an empty cell or an edge.
  EXPECT_EQ(d->myStashSelectedY, 1);
}

TEST_F(GridTest, RowActionShowsInTheCountAndMarksAtOnce) {
  own({"310", "321"}, 1);
  o_messageBox* d = open_stash(true);
  EXPECT_TRUE(drew_text("2/482 colors"));
  const auto cell = cell_of("310");
  // A point 5 pixels inside the remove button of the first row, which is 310 because the list
  // sorts by number.
  rt::headless::mouse_move(d->topLeftX + 1 + (409 - 66) + 5, d->topLeftY + 71 + 14);
  rt::headless::mouse_down(1);
  rt::headless::mouse_up(1);
  frames(1);
  EXPECT_TRUE(drew_text("1/482 colors"));
  // The count and the mark are read from the same single frame that took the click, so neither may
  // lag a frame behind the removal.
  EXPECT_FALSE(look(d, cell.first, cell.second).marked);
}

}  // namespace
}  // namespace tavrin
