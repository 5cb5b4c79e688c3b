// The thread list: its order, the first-row selection and centring, the
// rows on the list surface, the row buttons and the row click, scrolling.
#include "rt/gfx_surface.hpp"
#include "stash_fixture.hpp"

namespace tavrin {
namespace {

using ListTest = StashTest;

using Names = std::vector<std::string>;

TEST_F(ListTest, OrderBySortAndDirection) {
  // Added out of order, so that none of the expected lists can come from the order of insertion.
  // Five rows also fit the window, so listed() sees them all.
  own({"ECRU", "310", "BLANC", "5", "B5200"});
  struct Case {
    bool byColour, ascending;
    Names order;
  };
  // Letter names come before numbers, and numbers go by value, so 5 precedes 310. Descending is
  // the exact reverse of ascending for both sorts.
  const Case cases[] = {
      {false, true, {"B5200", "BLANC", "ECRU", "5", "310"}},
      {false, false, {"310", "5", "ECRU", "BLANC", "B5200"}},
      {true, true, {"ECRU", "5", "B5200", "BLANC", "310"}},
      {true, false, {"310", "BLANC", "B5200", "5", "ECRU"}},
  };
  o_messageBox* d = open_stash(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.byColour << k.ascending);
    d->myStashSortByColor = k.byColour;
    d->myStashAscending = k.ascending;
    frames(1);
    EXPECT_EQ(listed(d), k.order);
  }
}

TEST_F(ListTest, ThreadNumbersCompareAsNumbersThenBytes) {
  // The pairs tell the rules apart: by bytes 310 would come before 35, B5200 precedes BLANC
  // because '5' is a lower byte than 'L', and a name without a number goes before 1.
  const std::pair<const char*, const char*> before[] = {{"5", "35"}, {"35", "310"}, {"B5200", "BLANC"}, {"ECRU", "1"}};
  for (const auto& [a, b] : before) {
    SCOPED_TRACE(std::string(a) + " < " + b);
    const auto ca = cell_of(a), cb = cell_of(b);
    EXPECT_LT(my_stash_compare_dmc_names(c().catalogue, {ca.first, ca.second}, {cb.first, cb.second}), 0);
    // The swapped call has to change sign, as a sort needs a consistent order.
    EXPECT_GT(my_stash_compare_dmc_names(c().catalogue, {cb.first, cb.second}, {ca.first, ca.second}), 0);
  }
}

TEST_F(ListTest, ListLayoutSelectsTheFirstRowOfItsOrder) {
  struct Case {
    Names owned;
    bool byColour, ascending;
    const char* first;
  };
  const Case cases[] = {
      {{"310", "ECRU", "5"}, false, true, "ECRU"},
      {{"310", "321", "5"}, false, true, "5"},
      {{"310", "ECRU", "5"}, false, false, "310"},
      {{"310", "ECRU", "5"}, true, true, "ECRU"},
      {{}, false, true, "BLANC"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    // The saved stash outlives the dialog, so threads from the case before would otherwise join
    // this one.
    rt::ds_map_clear(saved());
    own(k.owned);
    // Created directly and not through open_stash, so that the sort fields can be set before the
    // set-up picks the first row.
    show_message_box_create_my_stash(c().ui, false, true);
    o_messageBox* d = message_box_current();
    d->myStashSortByColor = k.byColour;
    d->myStashAscending = k.ascending;
    // The working map appears when the set-up is done. The limit of 40 frames keeps a failed
    // set-up from looping for ever; the extra frame after it makes the selection.
    for (int i = 0; i < 40 && !rt::ds_exists(d->mapMyStashWorking.get()); ++i) frames(1);
    frames(1);
    EXPECT_EQ(box(0), k.first);
    EXPECT_FALSE(d->myStashSelectFirstRow);
    const auto [x, y] = cell_of(k.first);
    EXPECT_EQ(d->myStashSelectedX, x);
    EXPECT_EQ(d->myStashSelectedY, y);
    message_box_destroy(c().ui);
  }
}

TEST_F(ListTest, CentringAndClampOfTenRows) {
  own({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  o_messageBox* d = open_stash(true);
  // Rows are 60 high and the window 360, so ten rows scroll by at most 600 - 360 = 240. Row 6 has
  // its middle at 330, and 330 - 180 gives 150; row 1 would give -150 and row 10 gives 390, both
  // clamped. The unknown name comes last because it has to leave the 240 of the case before.
  const std::pair<const char*, double> cases[] = {{"6", 150}, {"1", 0}, {"10", 240}, {"NOPE", 240}};
  for (const auto& [name, scroll] : cases) {
    SCOPED_TRACE(name);
    d->myStashCenterOnName = name;
    frames(1);
    EXPECT_EQ(d->myStashScrollY, scroll);
    EXPECT_EQ(d->myStashCenterOnName, "");
  }
  // A shorter list pulls the scroll back.
  for (const char* t : {"1", "2", "3", "4", "5", "6"}) rt::ds_map_delete(working(d), t);
  // Four rows are left, 240 pixels in all, which fit the window, so the scroll has to fall to 0.
  frames(1);
  EXPECT_EQ(d->myStashScrollY, 0);
}

TEST_F(ListTest, OnlyRowsNearTheWindowAreDrawn) {
  own({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  o_messageBox* d = open_stash(true);
  // Row 7 starts at 360, one line past the surface, and is still drawn: the test for nearness
  // includes the edge.
  EXPECT_EQ(listed(d), (Names{"1", "2", "3", "4", "5", "6", "7"}));
  d->myStashScrollY = 90;
  frames(1);
  // At scroll 90 row 1 covers -90 to -31 and is skipped, row 2 shows its lower half, and row 8
  // starts at 330. Row 9 would start at 390, beyond the edge.
  EXPECT_EQ(listed(d), (Names{"2", "3", "4", "5", "6", "7", "8"}));
  // Row 6 at scroll 0 ends on the surface's last line: no separator, and
  // its outline reaches line 359.
  d->myStashScrollY = 0;
  const auto [x, y] = cell_of("6");
  show_message_box_my_stash_select_cell(c().catalogue, *d, x, y, true);
  frames(1);
  EXPECT_EQ(list_calls(d, "draw_line_colour").size(), 5u);
  bool outlined = false;
  for (const auto& r : list_calls(d, "draw_rectangle_colour"))
    if (r.args[1] == 300 && r.args[3] == 359 && r.args.size() > 4 && r.args[4] == 220) outlined = true;
  EXPECT_TRUE(outlined);
}

TEST_F(ListTest, SkeinBoxWidensAndMinusDimsAtOne) {
  own({"310"}, 1);
  own({"321"}, 1000);
  o_messageBox* d = open_stash(true);
  // The box grows with its number but is at least 22 wide, which pushes the minus button to the
  // left while the plus stays put.
  const double boxW = std::max(22.0, rt::string_width("1000") + 10);
  const double minus1000 = plus_x(d) - 6 - boxW - 1 - 25, minus1 = plus_x(d) - 6 - 22 - 1 - 25;
  std::vector<double> minusXs, minusAlpha;
  const rt::Sprite step = rt::sprite_find(kSpriteSkeinStep);
  // Only the even frames below 4 of the step sprite count as the minus. The cast is needed because
  // the recorded arguments are doubles and % takes integers.
  for (const auto& s : list_calls(d, "draw_sprite_ext"))
    if (s.args[0] == step.id && static_cast<int>(s.args[1]) % 2 == 0 && s.args[1] < 4) {
      minusXs.push_back(s.args[2]);
      minusAlpha.push_back(s.args.back());
    }
  ASSERT_EQ(minusXs.size(), 2u);
  EXPECT_EQ(minusXs[0], minus1);  // 310 first
  // With one skein left the minus is dim: the count can't go below 1 this way, and a thread leaves
  // the stash by the remove button.
  EXPECT_EQ(minusAlpha[0], 0.35);
  EXPECT_EQ(minusXs[1], minus1000);
  EXPECT_EQ(minusAlpha[1], 1);
  // A press and release over the dim minus changes nothing.
  click_at(row_button(d, 0, minus1 + 5, 15));
  EXPECT_EQ(skeins_of(d, "310"), 1);
}

TEST_F(ListTest, RowButtonsNeedPressAndReleaseOverTheSameButton) {
  own({"310", "321"}, 2);
  o_messageBox* d = open_stash(true);
  const auto plus0 = row_button(d, 0, plus_x(d) + 5, 15), plus1 = row_button(d, 1, plus_x(d) + 5, 15);
  press_at(plus0);
  // The key names both the action and the thread, so releasing over the plus of another row does
  // not match it.
  EXPECT_EQ(d->myStashPressedButton, "plus 310");
  move(plus1);
  release();
  EXPECT_EQ(skeins_of(d, "310"), 2);
  EXPECT_EQ(skeins_of(d, "321"), 2);
  click_at(plus0);
  EXPECT_EQ(skeins_of(d, "310"), 3);
  click_at(row_button(d, 1, remove_x(d) + 5, 14));
  // Removal deletes the key from the working map and does not leave a count of zero.
  EXPECT_FALSE(rt::ds_map_exists(working(d), "321"));
  // A row button never selects the row; the row itself does, on the press.
  const auto [bx, by] = cell_of("BLANC");
  EXPECT_EQ(d->myStashSelectedX, bx);
  // Set to true so that the press on the row has to switch it back; the checks run before the
  // release.
  d->myStashShowOwned = true;
  press_at(row_point(d, 0));
  const auto [x, y] = cell_of("310");
  EXPECT_EQ(d->myStashSelectedX, x);
  EXPECT_EQ(d->myStashSelectedY, y);
  EXPECT_EQ(box(0), "310");
  EXPECT_FALSE(d->myStashShowOwned);
  release();
}

TEST_F(ListTest, ListLayoutHasNoRowButtons) {
  own({"310"}, 2);
  o_messageBox* d = open_stash(false, true);
  EXPECT_TRUE(list_calls(d, "draw_sprite_ext").empty());
  EXPECT_EQ(rt::surface_get_width(d->surfMyStashList), 369);
  d->myStashDrawGrid = true;
  // A frame is needed after the switch, since drawing makes the list surface anew at the grid
  // layout's width.
  frames(1);
  EXPECT_EQ(rt::surface_get_width(d->surfMyStashList), 409);
}

TEST_F(ListTest, WheelAndThumbScroll) {
  Names seven{"1", "2", "3", "4", "5", "6", "7"};
  // Seven rows are 420 pixels high in a window of 360, so the scroll runs from 0 to 60.
  own(seven);
  o_messageBox* d = open_stash(true);
  const double top = list_top(d);
  // Finds the thumb's upper end from its last drawing, or gives -1 if none was drawn. The static
  // copy may hold an older call, so t alone tells whether this search found one.
  auto thumb_top = [&] {
    const rt::gfx::DrawCall* t = nullptr;
    static rt::gfx::DrawCall found;
    for (const auto& s : calls("draw_sprite_ext"))
      if (s.args[0] == rt::sprite_find(kSpriteScrollThumb).id && s.args[1] < 2) found = s, t = &found;
    return t == nullptr ? -1 : t->args[3] - 79;
  };
  EXPECT_EQ(thumb_top(), top + 1);
  // The wheel outside the list does nothing; inside, down wins.
  rt::headless::mouse_move(d->topLeftX + 600, top + 30);
  rt::headless::mouse_wheel(-1);
  frames(1);
  EXPECT_EQ(d->myStashScrollY, 0);
  rt::headless::mouse_move(d->topLeftX + 60, top + 30);
  rt::headless::mouse_wheel(-1);
  frames(1);
  EXPECT_EQ(d->myStashScrollY, 60);
  // The thumb went from top + 1 to top + 282, so 281 pixels of travel stand for the 60 of scroll.
  EXPECT_EQ(thumb_top(), top + 282);
  rt::headless::mouse_wheel(-1);
  frames(1);
  // The list is already at its end, so another notch is clamped.
  EXPECT_EQ(d->myStashScrollY, 60);
  rt::headless::mouse_wheel(1);
  frames(1);
  EXPECT_EQ(d->myStashScrollY, 0);
  // A half pixel rounds to the even neighbour.
  for (const auto& [from, to] : {std::pair{2.5, 2.0}, std::pair{3.5, 4.0}}) {
    d->myStashScrollY = from;
    frames(1);
    EXPECT_EQ(d->myStashScrollY, to);
  }
  d->myStashScrollY = 0;
  frames(1);
  // Drag: the thumb follows the pointer.
  const double tx = d->topLeftX + 409 - 16 + 5;
  press_at({tx, top + 11});
  EXPECT_TRUE(d->myStashLatchedV);
  move({tx, top + 11 + 140.5});  // 140.5 / 281 of 60: 30
  EXPECT_EQ(d->myStashScrollY, 30);
  // The distance counts from the press and not from the last move: 44.2 / 281 * 60 is 9.44.
  move({tx, top + 11 + 44.2});  // 9.44 to 9
  EXPECT_EQ(d->myStashScrollY, 9);
  release();
  EXPECT_FALSE(d->myStashLatchedV);
  // Six rows never scroll.
  rt::ds_map_delete(working(d), "7");
  // Six rows fill the 360 pixels exactly, so the range is 0 and neither the drag nor the wheel can
  // move the list.
  press_at({tx, top + 11});
  move({tx, top + 200});
  rt::headless::mouse_wheel(-1);
  frames(1);
  EXPECT_EQ(d->myStashScrollY, 0);
  release();
}

}  // namespace
}  // namespace tavrin
