// The mode tab, the My Stash link and the read-outs.
#include "picker_fixture.hpp"
#include "rt/window.hpp"

namespace tavrin {
namespace {

// Drives the colour picker's two modes, thread numbers and the free colour field, and checks what
// a click on the mode tab changes and what each mode draws. A test opens the picker through the
// fixture, presses at a point worked out from the dialog's corner, then reads the dialog's fields,
// the clipboard or the recorded draw calls. Values written straight into the dialog need a stepped
// frame before the drawing shows them; press_at and release step one themselves.
class ModeTest : public PickerTest {
 protected:
  static double tab_x(const o_messageBox* d) { return d->topLeftX - 1 + 4; }
  static double tab_y(const o_messageBox* d) { return d->topLeftY + d->colorPickerDrawHeight + 47 + 4; }
};

TEST_F(ModeTest, CaptureTargetDimsTheModeTabButKeepsTheLink) {
  o_messageBox* d = open(kColourSourceCapture, false);
  ASSERT_NE(text_call("DMC colors"), nullptr);
  EXPECT_EQ(text_call("DMC colors")->args.back(), 0.5);
  press_at(tab_x(d), tab_y(d));
  release();
  EXPECT_TRUE(tab().imageToggleColorPickerDMC);
  // The link lies 26 pixels below the tab point, so the same x serves both.
  press_at(tab_x(d), tab_y(d) + 26);
  release();
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxMyStash);
}

TEST_F(ModeTest, SwitchToTheFieldSetsTheBrightnessFromTheColour) {
  o_messageBox* d = open_with(0x000000, true);
  d->boxes.carrotWindowIndex = -1;  // the focus on Okay
  d->boxes.tabSelectedIndex = 0;
  d->adjustedCol = 0xC8C8C8;  // value 200
  press_at(tab_x(d), tab_y(d));
  EXPECT_FALSE(tab().imageToggleColorPickerDMC);
  // 200 / 255 is 0.78431, so 0.784 means the brightness is rounded to three decimals. The checks
  // stand before release() because the switch comes with the press.
  EXPECT_DOUBLE_EQ(d->imageBrightness, 0.784);
  EXPECT_EQ(d->imageColorPickerSliderY, d->topLeftY + 112);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 4);
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.textBoxCharLimit[0], 3);
  release();
  // And back: the field's colour maps to its nearest thread.
  press_at(tab_x(d), tab_y(d));
  EXPECT_TRUE(tab().imageToggleColorPickerDMC);
  EXPECT_FALSE(d->setRawCol);
  release();
}

TEST_F(ModeTest, HexCodeIsDrawnCopiedAndToasted) {
  o_messageBox* d = open_with(0xFFFFFF, false);
  // Red is the low byte, so the code reverses the bytes: 0x0C0B0A reads $0A0B0C. Three different
  // channels make a swapped order show.
  d->adjustedCol = 0x0C0B0A;  // red 10, green 11, blue 12
  frames(1);
  EXPECT_NE(text_call("$0A0B0C"), nullptr);
  const double cx = d->topLeftX + d->colorPickerDrawWidth + 182, cy = d->topLeftY + 100 + 337;
  press_at(cx + 4, cy + 4);
  release();
  EXPECT_EQ(rt::clipboard_get_text(), "$0A0B0C");
  EXPECT_EQ(c().ui.toastMessage, "Copied $0A0B0C to clipboard");
}

TEST_F(ModeTest, ThreadNumberCheckMarksTheBoxAndHidesTheValues) {
  struct Case {
    const char* what;
    std::string text;
    int invalid;
    bool values;
  };
  const Case cases[] = {
      {"the selected thread", "", -1, true},  // filled in below
      {"no thread's number", "99999", 0, false},
      {"emptied", "", -1, false},
  };
  o_messageBox* d = open_with(0x000000, true);
  // Each case is copied because the first gets its text here. That one has to run first: it takes
  // the number the picker opened with, which later cases overwrite.
  for (Case k : cases) {
    SCOPED_TRACE(k.what);
    if (k.values) k.text = box(0);
    d->boxes.windowTextBox[0] = k.text;
    frames(1);
    EXPECT_EQ(d->textBoxInvalidIndex, k.invalid);
    // The label has to stay in all three cases; only the hex code disappears.
    EXPECT_EQ(text_call("Hue:") != nullptr, true);
    bool hex = false;
    for (const auto& r : rt::gfx::recorder_calls()) hex = hex || r.text.rfind("$", 0) == 0;
    EXPECT_EQ(hex, k.values);
  }
  // Colour-field mode never marks a box.
  tab().imageToggleColorPickerDMC = false;
  d->boxes.windowTextBox[0] = "99999";
  frames(1);
  EXPECT_EQ(d->textBoxInvalidIndex, -1);
}

TEST_F(ModeTest, LabelsOfEachMode) {
  open_with(0x000000, true);
  EXPECT_NE(text_call("DMC:"), nullptr);
  EXPECT_EQ(text_call("Red:"), nullptr);
  EXPECT_NE(text_call("My Stash"), nullptr);
  message_box_destroy(c().ui);
  o_messageBox* d = open_with(0x000000, false);
  ASSERT_NE(text_call("Blue:"), nullptr);
  EXPECT_EQ(text_call("Blue:")->args[1], d->topLeftY + 108);
  EXPECT_EQ(text_call("My Stash"), nullptr);
  EXPECT_EQ(text_call("DMC:"), nullptr);
}

}  // namespace
}  // namespace tavrin
