// The text-box model: inserting, leading zeros, caret placement by the
// pointer, double clicks and drags, and the live updates of kinds 1 and 38.
#include "dialogs/dialog_parts.hpp"
#include "kind_text.hpp"
#include "rt/ds.hpp"
#include "rt/time.hpp"
#include "ui/text_box.hpp"

namespace tavrin {
namespace {

class TextBoxTest : public DialogTest {
 protected:
  // A live crop-size dialog with box 0 holding the text, nothing selected.
  o_messageBox* crop(const std::string& text) {
    o_messageBox* d = show_message_box(c().ui, "", messageBoxCropSize);
    d->boxes.windowTextBox[0] = text;
    frames(17);
    d->boxes.highlighting = false;
    return d;
  }
  // Pointer at x of box 0's middle row, pressed in one frame.
  void press_at(o_messageBox* d, double x) {
    rt::headless::mouse_move(x, d->boxes.textBoxY[0] + 10);
    rt::headless::mouse_down(1);
    frames(1);
  }
  static void release() {
    rt::headless::mouse_up(1);
    frames(1);
  }
  // The active tab's image record, as the dialog's caller hands it over.
  ImageTab* active_image() {
    const int slot = c().projectState.tabIndex;
    return slot < 0 ? nullptr : &c().image[slot];
  }
};

TEST_F(TextBoxTest, LeadingZeros) {
  TextBoxModel m;
  m.carrotWindowIndex = 0;
  EXPECT_FALSE(text_box_add_number(m, "0"));
  EXPECT_TRUE(text_box_add_number(m, "5"));
  m.carrotLocIndex[0] = 1;
  EXPECT_TRUE(text_box_add_number(m, "0"));
  EXPECT_EQ(m.windowTextBox[0], "05");
  EXPECT_FALSE(text_box_add_number(m, "7"));
  EXPECT_EQ(m.windowTextBox[0], "05");
  // "0" selected refuses every digit.
  m.windowTextBox[0] = "0";
  text_box_highlight_all(m);
  EXPECT_FALSE(text_box_add_number(m, "3"));
  EXPECT_EQ(m.windowTextBox[0], "0");
  // Nothing focused: nothing happens.
  m.carrotWindowIndex = -1;
  EXPECT_FALSE(text_box_add_number(m, "3"));
  text_box_highlight_all(m);
  text_box_delete_highlighted(m);
}

TEST_F(TextBoxTest, NumberTextNeverThrows) {
  const std::pair<const char*, double> cases[] = {{"", 0}, {"12", 12}, {"BLANC", 0}, {"3.5", 3.5}, {"07", 7}};
  for (const auto& [text, want] : cases) EXPECT_EQ(text_box_number(text), want) << text;
}

TEST_F(TextBoxTest, PressPlacesTheCaretLeftOfTheCharacterUnderThePointer) {
  o_messageBox* d = crop("1234");
  const std::vector<double> x = d->boxes.listX;  // rebuilt by the opening press
  ASSERT_EQ(x.size(), 5u);
  struct Case {
    const char* what;
    double px;
    int caret;
  };
  const Case cases[] = {
      {"left half of the second character", x[1] + 1, 2},
      {"right half of the second character", x[2] - 1, 2},
      {"on a boundary", x[2], 3},
      {"before the text", x[0] - 2, 1},
      {"past the end", x[4] + 5, 5},
      {"on the last boundary", x[4], 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d->boxes.textBoxLastClickTime = -1000;  // no double click
    press_at(d, k.px);
    release();
    EXPECT_EQ(d->boxes.carrotLocIndex[0], k.caret);
    EXPECT_EQ(d->boxes.carrotLocX, x[static_cast<size_t>(k.caret - 1)]);
    EXPECT_FALSE(d->boxes.highlighting);
  }
}

TEST_F(TextBoxTest, DoubleClickSelectsAndAThirdPressStartsAfresh) {
  o_messageBox* d = crop("1234");
  const double mid = d->boxes.listX[1] + 1;
  d->boxes.textBoxLastClickTime = -1000;
  press_at(d, mid);
  release();
  press_at(d, mid);  // within 300 ms
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 5);
  EXPECT_TRUE(d->boxes.textBoxDoubleClickHeld);
  rt::headless::mouse_move(d->boxes.listX[0] + 1, d->boxes.textBoxY[0] + 10);
  frames(1);  // held after a double click: no drag
  EXPECT_EQ(d->boxes.highlightIndex, 0);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 5);
  release();
  press_at(d, mid);  // the third press is a single press
  EXPECT_FALSE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 2);
  release();
  // A second press long after the first is a single press too.
  d->boxes.textBoxLastClickTime = static_cast<double>(rt::current_time()) - 1000;
  press_at(d, mid);
  EXPECT_FALSE(d->boxes.highlighting);
  release();
}

TEST_F(TextBoxTest, DragSelectsFromTheCaret) {
  o_messageBox* d = crop("1234");
  d->boxes.textBoxLastClickTime = -1000;
  press_at(d, d->boxes.listX[1] + 1);  // caret at 2
  rt::headless::mouse_move(d->boxes.listX[4] + 30, d->boxes.textBoxY[0] + 10);
  frames(1);  // past the end
  rt::headless::mouse_move(d->boxes.listX[3] + 1, d->boxes.textBoxY[0] + 10);
  frames(1);
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.highlightIndex, 3);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 2);
  rt::headless::mouse_move(d->boxes.listX[4] + 2, d->boxes.textBoxY[0] + 10);
  frames(1);
  EXPECT_EQ(d->boxes.highlightIndex, 4);  // to the end
  release();
  text_box_delete_highlighted(d->boxes);
  EXPECT_EQ(d->boxes.windowTextBox[0], "1");
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 2);
}

TEST_F(TextBoxTest, ResizeImageKeepsTheProportionsWhileTyping) {
  c().image[0].imageMainStitchWidth = 200;
  c().image[0].imageMainStitchHeight = 100;
  o_messageBox* d = show_message_box(c().ui, "", messageBoxResizeImageSize);
  frames(17);
  tap('8');
  EXPECT_EQ(d->boxes.windowTextBox[1], "4");
  tap(9);  // box 1
  tap('3');
  EXPECT_EQ(d->boxes.windowTextBox[1], "43");
  EXPECT_EQ(d->boxes.windowTextBox[0], "86");
}

TEST_F(TextBoxTest, ColourPickerLiveUpdates) {
  o_messageBox* d = show_message_box(c().ui, "", messageBoxColorPicker);
  frames(17);
  // RGB: a box over 255 is written back as 255; an empty box counts as 0.
  d->boxes.windowTextBox = {"30", "", "12", "", "", ""};
  d->boxes.carrotWindowIndex = 0;
  d->boxes.carrotLocIndex[0] = 3;
  ASSERT_TRUE(text_box_add_number(d->boxes, "0"));
  dialog_live_update(*d, active_image(), c().catalogue, 0);
  EXPECT_EQ(d->boxes.windowTextBox[0], "255");
  EXPECT_EQ(d->boxes.windowTextBox[1], "");
  EXPECT_EQ(d->adjustedCol, static_cast<double>(rt::make_colour_rgb(255, 0, 12).bgr));
  // DMC: a whole thread number selects its cell; a prefix changes nothing.
  c().image[0].imageToggleColorPickerDMC = true;
  c().catalogue.listDmcColorsNames = rt::ds_list_create();
  c().catalogue.listDmcColors = rt::ds_list_create();
  rt::ds_list_add(c().catalogue.listDmcColorsNames, "310");
  rt::ds_list_add(c().catalogue.listDmcColors, 0x010203);
  c().catalogue.colorPickerDMC[4][7] = 0x010203;
  d->colorPickerXDMC = d->colorPickerYDMC = 0;
  d->boxes.windowTextBox[0] = "31";
  dialog_live_update(*d, active_image(), c().catalogue, 0);
  EXPECT_EQ(d->colorPickerXDMC, 0);
  d->boxes.windowTextBox[0] = "310";
  dialog_live_update(*d, active_image(), c().catalogue, 0);
  EXPECT_EQ(d->colorPickerXDMC, 4);
  EXPECT_EQ(d->colorPickerYDMC, 7);
  EXPECT_EQ(d->adjustedCol, 0x010203);
}

}  // namespace
}  // namespace tavrin
