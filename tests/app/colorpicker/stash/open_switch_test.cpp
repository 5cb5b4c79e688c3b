// Opening the colour picker or My Stash in its place, switching between
// them and between My Stash's layouts, the information box and the end of
// the frame.
#include "colorpicker/ui_router_pending.hpp"
#include "stash_fixture.hpp"

namespace tavrin {
namespace {

using OpenSwitchTest = StashTest;

// The colour choice leads to the stash only when the use-my-stash flag is on and the source is
// neither the drawing nor the added text. The DMC toggle decides nothing here: with the flag on, a
// capture without it and a background with it both give the stash.
TEST_F(OpenSwitchTest, ColourChoiceOpensThePickerOrTheStash) {
  struct Case {
    bool flag, dmc;
    double source;
    int kind;
  };
  const Case cases[] = {
      {false, false, kColourSourceCapture, messageBoxColorPicker},
      {false, true, kColourSourceDrawing, messageBoxColorPicker},
      {true, false, kColourSourceDrawing, messageBoxColorPicker},
      {true, false, kColourSourceAddText, messageBoxColorPicker},
      {true, false, kColourSourceCapture, messageBoxMyStash},
      {true, true, kColourSourceBackground, messageBoxMyStash},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.flag << k.dmc << k.source);
    c().colorPicker.colorPickerUseMyStash = k.flag;
    tab().imageToggleColorPickerDMC = k.dmc;
    open_colour_picker(c().colorPicker, c().ui, tab().imageToggleColorPickerDMC, 1, k.source);
    o_messageBox* d = message_box_current();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->messageBoxIndex, k.kind);
    EXPECT_EQ(c().colorPicker.imageColorPickerIndex, 1);
    EXPECT_EQ(c().colorPicker.imageColorPickerColorSource, k.source);
    // Reached this way the stash opens in its slim list layout and remembers the picker as its
    // origin.
    if (k.kind == messageBoxMyStash) {
      EXPECT_FALSE(d->myStashDrawGrid);
      EXPECT_TRUE(d->myStashFromColorPicker);
    }
    // Closed before the next case, so that message_box_current() cannot hand back this case's
    // dialog.
    message_box_destroy(c().ui);
  }
}

// The check box switches on the press, so the mouse button is still down when the picker appears
// in the same place. The picker must not take that same press or its release as a click of its own
// and switch back.
TEST_F(OpenSwitchTest, CheckBoxReturnsToThePickerOnThePressWithoutBouncing) {
  own({"310"}, 2);
  c().colorPicker.colorPickerUseMyStash = true;
  tab().imageToggleColorPickerDMC = true;
  // The added-text source gives the picker even with the flag on. This call stores the source that
  // must survive the detour through the stash.
  open_colour_picker(c().colorPicker, c().ui, tab().imageToggleColorPickerDMC, 0, kColourSourceAddText);
  o_messageBox* d = open_stash(false, true);
  ASSERT_EQ(d->messageBoxIndex, messageBoxMyStash);
  const auto [bx, by] = cell_of("BLANC");
  show_message_box_my_stash_select_cell(c().catalogue, *d, bx, by, true);
  my_stash_add_thread(c().catalogue);
  // The working map holds 310 and the new BLANC, while the saved map still has 310 alone.
  ASSERT_EQ(rt::ds_map_size(working(d)), 2);
  // The 3 centres the icon in the button's height: (22 - 16) / 2.
  const double B = d->bottomRightY - 25 + 3;  // command button 22, copy icon 16
  PickerTest::press_at(d->topLeftX + 4, B + 4);
  o_messageBox* picker = message_box_current();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->messageBoxIndex, messageBoxColorPicker);
  EXPECT_FALSE(c().colorPicker.colorPickerUseMyStash);
  EXPECT_EQ(c().colorPicker.imageColorPickerColorSource, kColourSourceAddText);
  release();
  // Twenty more frames with the cursor still on the spot would show a late bounce.
  frames(20);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxColorPicker);
  // Back to My Stash: the saved stash, without the addition.
  message_box_destroy(c().ui);
  o_messageBox* again = open_stash(false, true);
  EXPECT_EQ(rt::ds_map_size(working(again)), 1);
}

// A layout button needs only the release over it, wherever the press began. Holding the mouse
// button over it for a frame changes nothing.
TEST_F(OpenSwitchTest, LayoutButtonsActOnAReleaseAfterAPressElsewhere) {
  own({"310"}, 2);
  o_messageBox* d = open_stash(false, true);
  ASSERT_FALSE(d->myStashDrawGrid);
  const double manageX = d->topLeftX + 415 + 10, buttonY = d->topLeftY + 40 + 5;
  PickerTest::press_at(d->topLeftX + 5, d->topLeftY + 5);
  rt::headless::mouse_move(manageX, buttonY);
  frames(1);
  EXPECT_FALSE(d->myStashDrawGrid);
  release();
  EXPECT_TRUE(d->myStashDrawGrid);
  EXPECT_TRUE(d->textBoxHighlightOnOpen);
  frames(2);
  EXPECT_FALSE(drew_text("My Stash"));  // no check box in the grid layout
  const double backX = d->topLeftX + 963 + 5;
  click(backX, d->topLeftY + 45);
  EXPECT_FALSE(d->myStashDrawGrid);
  // From the settings page: no switching controls at all.
  message_box_destroy(c().ui);
  open_stash(true, false);
  EXPECT_FALSE(drew_text("Back"));
  EXPECT_FALSE(drew_text("My Stash"));
}

// Each move() also runs a frame, so the recorded calls belong to the new cursor position.
TEST_F(OpenSwitchTest, InfoBoxOnlyOverAFilledGridCell) {
  o_messageBox* d = open_stash(true);
  const auto [x, y] = cell_of("310");
  move(cell_point(d, x, y));
  EXPECT_NE(info_call("DMC 310"), nullptr);
  move(cell_point(d, 0, 25));  // an empty cell
  EXPECT_EQ(info_call("DMC "), nullptr);
  move({d->topLeftX + 60, list_top(d) + 30});  // the list
  EXPECT_EQ(info_call("DMC "), nullptr);
}

// The pressed name follows the mouse button and not the cursor: it outlasts leaving the control
// and is cleared by the release. The toggle itself needs the release over the control, so the
// order stays ascending.
TEST_F(OpenSwitchTest, PressedKeyLastsWhileTheButtonIsHeld) {
  o_messageBox* d = open_stash(true);
  PickerTest::press_at(d->topLeftX + 150 + 5, d->topLeftY + 38 + 5);  // the order toggle
  EXPECT_EQ(d->myStashPressedButton, "order");
  rt::headless::mouse_move(5, 5);
  frames(3);
  EXPECT_EQ(d->myStashPressedButton, "order");
  release();
  EXPECT_EQ(d->myStashPressedButton, "");
  EXPECT_TRUE(d->myStashAscending);  // released elsewhere
}

}  // namespace
}  // namespace tavrin
