// The picker's frame: opening, the input snapshot, the limits, the first
// selection, the Tab stops with Enter on the buttons, the thread information
// box, the colour scheme and the closing stages.
#include "picker_fixture.hpp"

namespace tavrin {
namespace {

using PickerFrameTest = PickerTest;

// The target decides the start colour: drawing takes the left rectangle's value, while background
// and capture start at 0xFCFCFC here. Capture also turns DMC mode on although it was off before.
TEST_F(PickerFrameTest, OpensCentredWithItsStartColour) {
  struct Case {
    const char* what;
    double source;
    bool dmcBefore;
    double expectIncoming;
    bool expectDmc;
  };
  tab().imageColorRectangleLeft = 0x123456;
  const Case cases[] = {
      {"drawing colour", kColourSourceDrawing, false, 0x123456, false},
      {"background", kColourSourceBackground, false, 0xFCFCFC, false},
      {"capture cell forces DMC mode", kColourSourceCapture, false, 0xFCFCFC, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    o_messageBox* d = open(k.source, k.dmcBefore);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->topLeftX, 352);
    EXPECT_EQ(d->topLeftY, 124);
    EXPECT_EQ(d->incomingCol, k.expectIncoming);
    EXPECT_EQ(tab().imageToggleColorPickerDMC, k.expectDmc);
    message_box_destroy(c().ui);
  }
}

TEST_F(PickerFrameTest, DigitsOfBothRowsTypeAndLimitsHoldEveryFrame) {
  o_messageBox* d = open_with(0xFFFFFF, false);
  // 55 is the key code of 7 in the main row, 103 that of 7 on the number pad.
  for (int vk : {55, 103}) {
    SCOPED_TRACE(vk);
    // Box 0 is selected on opening: the digit replaces it.
    text_box_highlight_all(d->boxes);
    key_frame({vk});
    EXPECT_EQ(box(0), "7");
    EXPECT_EQ(d->boxes.textBoxCharLimit[0], 3);
  }
  // A wrong limit is planted on purpose; a single frame must bring back 3 for a colour channel,
  // and further down 5 for a thread number.
  d->boxes.textBoxCharLimit[0] = 9;
  frames(1);
  EXPECT_EQ(d->boxes.textBoxCharLimit[0], 3);
  EXPECT_EQ(d->boxes.textBoxCharLimit[1], 3);
  message_box_destroy(c().ui);
  d = open_with(0x000000, true);
  d->boxes.textBoxCharLimit[0] = -1;
  frames(1);
  EXPECT_EQ(d->boxes.textBoxCharLimit[0], 5);
  // Holding the key types once.
  text_box_highlight_all(d->boxes);
  // The key stays down over several frames, yet one digit must appear and not "7777".
  hold(55, 4);
  EXPECT_EQ(box(0), "7");
}

TEST_F(PickerFrameTest, FirstSelectionWaitsForTheButtonUpOnce) {
  rt::headless::mouse_move(5, 5);
  // The button is down before the picker opens and stays down, as when the click that opened it
  // has not ended yet.
  rt::headless::mouse_down(1);
  tab().imageToggleColorPickerDMC = false;
  open_colour_picker(c().colorPicker, c().ui, tab().imageToggleColorPickerDMC, 0, kColourSourceDrawing);
  frames(20);
  o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->textBoxHighlightOnOpen);
  rt::headless::mouse_up(1);
  frames(1);  // the release frame still waits
  EXPECT_TRUE(d->textBoxHighlightOnOpen);
  frames(1);
  EXPECT_FALSE(d->textBoxHighlightOnOpen);
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
  // Switched off by hand to prove that the selection on opening happens once: three more frames
  // must not bring it back.
  d->boxes.highlighting = false;
  frames(3);
  EXPECT_FALSE(d->boxes.highlighting);
}

// DMC mode has three stops: 0 Okay, 1 Cancel, 2 the box. Field mode has five, among them 0 green,
// 2 Okay, 3 Cancel and 4 red. Tab wraps at the end, so three Tabs from red go 4, 0, 1, 2 and land
// on Okay.
TEST_F(PickerFrameTest, TabStopsOutlineButtonsAndEnterRunsThem) {
  struct Case {
    const char* what;
    bool dmc;
    bool shift;
    int tabs;
    int stop;
    ButtonId button;  // Unset: none outlined
    bool closes;
  };
  const Case cases[] = {
      {"DMC: box to Okay", true, false, 1, 0, ButtonId::Okay, true},
      {"DMC: Shift+Tab to Cancel", true, true, 1, 1, ButtonId::Cancel, true},
      {"field: green box", false, false, 1, 0, ButtonId::Unset, false},
      {"field: Okay", false, false, 3, 2, ButtonId::Okay, true},
      {"field: Cancel", false, false, 4, 3, ButtonId::Cancel, true},
      {"field: back to red", false, false, 5, 4, ButtonId::Unset, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    o_messageBox* d = open_with(0x3344FF, k.dmc);
    // Start from the stop of box 0 as a press leaves it.
    d->boxes.tabSelectedIndex = k.dmc ? 2 : 4;
    // Key 16 is Shift, held across all the Tabs of the case; from stop 2 one step back gives 1.
    if (k.shift) rt::headless::key_down(16);
    for (int i = 0; i < k.tabs; ++i) key_frame({9});
    if (k.shift) rt::headless::key_up(16);
    EXPECT_EQ(d->boxes.tabSelectedIndex, k.stop);
    // The focus outline is told from other rectangles by its colour 0x0000FF, which is red because
    // blue comes first in the number. It stays null when a box has the focus.
    const rt::gfx::DrawCall* outline = nullptr;
    for (const auto& r : rt::gfx::recorder_calls())
      if (r.name == "draw_rectangle_colour" && r.args.size() > 4 && r.args[4] == 0x0000FF) outline = &r;
    if (k.button == ButtonId::Unset) {
      EXPECT_EQ(outline, nullptr);
      EXPECT_GE(d->boxes.carrotWindowIndex, 0);
    } else {
      ASSERT_NE(outline, nullptr);
      o_button* b = button(k.button);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(outline->args[0], b->x);
      EXPECT_EQ(outline->args[2], b->x + 83);
      EXPECT_EQ(outline->args[3], b->y + 20);
      // The outline follows its button.
      b->x += 7;
      frames(1);
      // Takes the last rectangle of the frame, so it counts on the outline being drawn after the
      // others.
      EXPECT_EQ(last_call("draw_rectangle_colour")->args[0], b->x);
      EXPECT_EQ(d->boxes.carrotWindowIndex, -1);
    }
    // Read before Enter, because the dialog may be gone afterwards and d must not be used then.
    const double picked = d->adjustedCol;
    // No pick gives a negative colour, so -5 is still there after Cancel and is replaced after
    // Okay.
    tab().imageColorRectangleLeft = -5;
    key_frame({13});
    EXPECT_EQ(message_box_current() == nullptr, k.closes);
    if (k.closes) {
      EXPECT_EQ(tab().imageColorRectangleLeft, k.button == ButtonId::Okay ? picked : -5);
    }
    message_box_destroy(c().ui);
  }
}

// Stop 3 exists in field mode but not among the three stops of DMC mode. Enter must then close
// nothing, and the next Tab brings the number back into range.
TEST_F(PickerFrameTest, LeftoverStopFocusesNoButtonUntilTheNextTab) {
  o_messageBox* d = open_with(0x3344FF, true);
  d->boxes.tabSelectedIndex = 3;  // Cancel of colour-field mode
  d->boxes.carrotWindowIndex = -1;
  frames(1);
  key_frame({13});
  EXPECT_NE(message_box_current(), nullptr);
  key_frame({9});
  EXPECT_EQ(d->boxes.tabSelectedIndex, 1);  // (3 + 1) mod 3: Cancel
}

TEST_F(PickerFrameTest, ThreadInformationBoxInDmcModeOverAThreadInTheWindow) {
  o_messageBox* d = open_with(0x000000, true);
  frames(2);
  const auto [col, row] = cell_of("310");
  ASSERT_GE(col, 0);
  const double x = d->colorPickerTopLeftX + col * 21 + 5, y = d->colorPickerTopLeftY + row * 14 + 5;
  rt::headless::mouse_move(x, y);
  frames(1);
  const auto& calls = rt::gfx::recorder_calls();
  const rt::gfx::DrawCall* info = info_call("DMC 310");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->args[0], x + 16);
  // Drawn last of the picker.
  EXPECT_EQ(calls.back().view, kViewWorkArea);
  // The pointer stays over the cell, so the flag alone must hide the box.
  program().cursorInWindow = 0;
  frames(1);
  EXPECT_EQ(info_call("DMC 310"), nullptr);
  // Put back first, so that the mode change is the one reason left for the box to be missing.
  program().cursorInWindow = 1;
  tab().imageToggleColorPickerDMC = false;
  frames(1);
  EXPECT_EQ(info_call("DMC 310"), nullptr);
}

// Scheme 0 draws the label "Hue:" in 0x2C3033 and "DMC colors" in black, so a mix-up of the two
// colours shows there; scheme 1 draws both in white.
TEST_F(PickerFrameTest, SchemeColoursOfLabelsAndValues) {
  struct Case {
    double scheme;
    uint32_t value, label;
  };
  for (const Case& k : {Case{0, 0x000000, 0x2C3033}, Case{1, 0xFFFFFF, 0xFFFFFF}}) {
    SCOPED_TRACE(k.scheme);
    c().settings.settingsToggleLightMode = k.scheme;
    open_with(0x20A0F0, false);
    frames(1);
    ASSERT_NE(text_call("Hue:"), nullptr);
    EXPECT_EQ(text_call("Hue:")->args[2], k.label);
    ASSERT_NE(text_call("DMC colors"), nullptr);
    EXPECT_EQ(text_call("DMC colors")->args[2], k.value);
    message_box_destroy(c().ui);
  }
}

TEST_F(PickerFrameTest, ClosingStagesEndTheFrame) {
  // Enter on Okay, Enter on Cancel and the My Stash link each close the
  // picker mid-frame; under the sanitizers nothing freed is touched after.
  for (int stop : {0, 1}) {
    o_messageBox* d = open_with(0x3344FF, true);
    // With no box holding the caret, stop 0 makes Enter run Okay and stop 1 makes it run Cancel.
    d->boxes.tabSelectedIndex = stop;
    d->boxes.carrotWindowIndex = -1;
    // The pointer rests over the grid, so a frame that went on after the close would have a cell
    // to work on through the dialog that is gone.
    rt::headless::mouse_move(d->colorPickerTopLeftX + 30, d->colorPickerTopLeftY + 30);
    key_frame({13});
    EXPECT_EQ(message_box_current(), nullptr);
  }
  o_messageBox* d = open_with(0x3344FF, true);
  press_at(d->topLeftX + 3, d->topLeftY + d->colorPickerDrawHeight + 73 + 5);
  release();
  // The checks below read through the current dialog, so the test must end here if there is none.
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxMyStash);
  EXPECT_TRUE(message_box_current()->myStashFromColorPicker);
  // The stash opens as a list and marked as coming from the picker, the combination in which its
  // Okay can hand a thread back.
  EXPECT_FALSE(message_box_current()->myStashDrawGrid);
  EXPECT_TRUE(c().colorPicker.colorPickerUseMyStash);
}

}  // namespace
}  // namespace tavrin
