// The text-box set-up by kind, and what a repeat after a re-layout keeps.
#include <cmath>

#include "kind_text.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/input.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {
namespace {

// Adds a repeat of the layout pass to the dialog fixture, so that the tests can tell what the
// second set-up computes again and what it keeps.
class SetupTest : public DialogTest {
 protected:
  // The layout pass: the dialog buttons go and the timer restarts at 1.
  void relayout(o_messageBox* d) {
    rt::with<o_button>([](o_button& b) { rt::instance_destroy(&b); });
    d->createChildButtonsTimer = 1;
    // A new camera position makes every stored coordinate out of date.
    move_camera(-40, 30, 1280, 720);
    // The buttons are back by the second frame; the third lets the body run on the new layout.
    frames(3);
  }
};

TEST_F(SetupTest, BoxesByKind) {
  struct Case {
    int kind;
    double x0, y0, x1, y1;
    int limit, loopLim, caret;
  };
  // Offsets are from the dialog's top-left corner. The crop dialog has box 0 at (74, 52) and box 1
  // at (79, 88). The second pair is ignored where loopLim is 0.
  const Case cases[] = {
      {messageBoxCropSize, 74, 52, 79, 88, 4, 1, 0},
      {messageBoxResizeCanvasSize, 74, 52, 79, 88, 4, 1, 0},
      {messageBoxGridCellSize, 53, 34, 58, 70, 5, 1, 0},
      {messageBoxRenameProject, 10, 65, 0, 0, -1, 0, 0},
      {messageBoxMyStash, 0, 0, 0, 0, 5, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    // The frame of the buttons and the set-up, before the body moves anything.
    o_messageBox* d = show_message_box(c().ui, "", static_cast<DialogKind>(k.kind));
    while (!d->setupRan) frames(1);
    const TextBoxModel& m = d->boxes;
    EXPECT_EQ(m.textBoxX[0], d->topLeftX + k.x0);
    EXPECT_EQ(m.textBoxY[0], d->topLeftY + k.y0);
    // loopLim is the index of the last box and not a count, so 1 means two boxes.
    if (k.loopLim == 1) {
      EXPECT_EQ(m.textBoxX[1], d->topLeftX + k.x1);
      EXPECT_EQ(m.textBoxY[1], d->topLeftY + k.y1);
    }
    EXPECT_EQ(m.textBoxCharLimit[0], k.limit);
    EXPECT_EQ(m.loopLim, k.loopLim);
    EXPECT_EQ(m.carrotWindowIndex, k.caret);
    // With the caret in box 0 its start is one pixel below the box's top; with no box chosen,
    // index -1, it equals the top.
    EXPECT_EQ(m.carrotLocYInitial, m.textBoxY[0] + (k.caret == 0 ? 1 : 0));
    message_box_destroy(c().ui);
  }
}

TEST_F(SetupTest, MyStashRepeatKeepsTheWorkingCopy) {
  c().colorPicker.mapMyStash = rt::ds_map_create();
  rt::ds_map_set(c().colorPicker.mapMyStash, "310", 2);
  // The first selection is the cell that holds BLANC, so placing the name at [3][5] gives the 3
  // and 5 expected below.
  c().catalogue.colorPickerDMCNames[3][5] = "BLANC";
  o_messageBox* d = open_live("", messageBoxMyStash);
  EXPECT_EQ(d->myStashSelectedX, 3);
  EXPECT_EQ(d->myStashSelectedY, 5);
  EXPECT_EQ(d->myStashSearchText, "BLANC");
  ASSERT_TRUE(rt::ds_exists(d->mapMyStashWorking));
  // Edits the working copy, the text box and the search text, all of which a set-up starting from
  // scratch would replace.
  rt::ds_map_set(d->mapMyStashWorking, "ECRU", 1);
  d->boxes.windowTextBox[0] = "ECRU";
  d->myStashSearchText = "ECRU";
  relayout(d);
  EXPECT_TRUE(rt::ds_map_exists(d->mapMyStashWorking, "ECRU"));
  EXPECT_EQ(d->boxes.windowTextBox[0], "ECRU");
  EXPECT_EQ(d->myStashSearchText, "ECRU");
  EXPECT_FALSE(rt::ds_map_exists(c().colorPicker.mapMyStash, "ECRU"));  // only Okay commits
}

TEST_F(SetupTest, AddTextRepeatKeepsBuffersAndCaret) {
  c().addText.addTextString = "Rose";
  // Left-over keyboard input has to be dropped on opening, or it would end up in the new text.
  rt::keyboard_string() = "typed before";
  o_messageBox* d = open_live("", messageBoxAddText);
  // The caret starts after the last character of "Rose", which has four.
  EXPECT_EQ(d->addTextCaret, 4);
  EXPECT_TRUE(rt::keyboard_string().empty());
  EXPECT_EQ(rt::buffer_get_size(d->addTextOutBuff), 16777216);
  EXPECT_EQ(rt::buffer_get_size(d->addTextSettingsBuff), 104);
  const rt::Buffer out = d->addTextOutBuff;
  // Moved off its starting value of 4, so that a reset by the repeated set-up would show.
  d->addTextCaret = 2;
  relayout(d);
  // The same handle after the repeat means the 16 MiB buffer was kept and not allocated a second
  // time.
  EXPECT_EQ(d->addTextOutBuff.get(), out);
  EXPECT_EQ(d->addTextCaret, 2);
}

TEST_F(SetupTest, PickerStartColourBySource) {
  c().image[0].listDropperColors = rt::ds_list_create();
  rt::ds_list_add(c().image[0].listDropperColors, 0x00FF00);
  c().image[0].imageColorRectangleRight = 0x123456;
  c().addText.addTextBackStitchColor = 0x0000FF;
  struct Case {
    const char* what;
    double source, index, want;
  };
  // Index 5 is beyond the one-entry dropper list and falls back to 0xFCFCFC, as does a palette row
  // with no palette.
  const Case cases[] = {
      {"right mouse colour", 0, 1, 0x123456},
      {"dropper slot", 2, 0, 0x00FF00},
      {"dropper slot outside the list", 2, 5, 0xFCFCFC},
      {"palette row without a palette", 1, 0, 0xFCFCFC},
      {"background", 3, 0, 0xFCFCFC},
      {"add-text back stitch", 6, 0, 0x0000FF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c().colorPicker.imageColorPickerColorSource = k.source;
    c().colorPicker.imageColorPickerIndex = k.index;
    o_messageBox* d = open_live("", messageBoxColorPicker);
    EXPECT_EQ(d->incomingCol, k.want);
    EXPECT_TRUE(d->setRawCol);
    message_box_destroy(c().ui);
  }
  c().colorPicker.imageColorPickerColorSource = 3;
  o_messageBox* d = open_live("", messageBoxColorPicker);
  // Each channel of 0xFCFCFC is 252, and 252 / 255 = 0.98823..., kept to three decimals as 0.988.
  // The slider then lies floor(0.012 * 356) = 4 pixels below its top, at topLeftY + 40.
  EXPECT_DOUBLE_EQ(d->imageBrightness, 0.988);
  EXPECT_EQ(d->imageColorPickerSliderY, d->topLeftY + 36 + std::floor((1 - d->imageBrightness) * 356));
  d->incomingCol = 0x111111;  // as if the body had moved on
  relayout(d);
  // The colour being edited survives the repeat, while the text box position is worked out again
  // from the new corner.
  EXPECT_EQ(d->incomingCol, 0x111111);
  EXPECT_EQ(d->boxes.textBoxX[0], d->topLeftX + 375 + 116);
}

}  // namespace
}  // namespace tavrin
