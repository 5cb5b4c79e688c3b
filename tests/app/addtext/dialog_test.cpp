// The Add Text dialog's body: the first render, one render a frame, the
// refit rules, the status line, the panels and the colour hand-off.
#include "colorpicker/picker_body.hpp"
#include "shell/dialog_body.hpp"
#include "dialog_fixture.hpp"
#include "dialogs/actions.hpp"
#include "rt/window.hpp"
#include "shell/picker_actions.hpp"

namespace tavrin::test {
namespace {

using DialogBodyTest = AddTextDialogTest;

// The fixture binds counted_render in place of the library call, so calls and text can be checked
// while the real render still supplies the mask size. The status line is expected to be built from
// that same size.
TEST_F(DialogBodyTest, FirstFrameRendersAndFitsTheStoredText) {
  o_messageBox* d = open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(renders().calls, 1);
  EXPECT_EQ(renders().text, "Text");
  EXPECT_EQ(d->addTextResult, 1);
  ASSERT_GT(d->addTextMaskWidth, 0);
  EXPECT_TRUE(d->addTextViewFit);
  EXPECT_EQ(status(), "Size " + rt::string(d->addTextMaskWidth) + " x " + rt::string(d->addTextMaskHeight) +
                          " stitches");
  // The whole text is selected; no render while nothing changes.
  EXPECT_EQ(d->addTextAnchor, 0);
  // "Text" has four characters, so anchor 0 and caret 4 span all of it. This is why the first
  // character typed in the other tests replaces the text instead of adding to it.
  EXPECT_EQ(d->addTextCaret, 4);
  frames(3);
  EXPECT_EQ(renders().calls, 1);
}

TEST_F(DialogBodyTest, AKeyAndAFontPickInOneFrameRenderOnce) {
  o_messageBox* d = open();
  const AddTextFrame f = layout();
  d->addTextViewFit = false;  // as after a zoom
  renders().calls = 0;
  // Row 1 of the list, and a typed character, in the same frame.
  rt::headless::type_text("Q");
  // The sum walks down from the content's top: 86 to the list, 1 for its border, 42 past row 0 and
  // 21 to the middle of row 1. press_at steps a single frame, which takes in both the typed
  // character and the press.
  press_at(f.contentX + 60, f.contentY + 86 + 1 + 42 + 21);
  EXPECT_EQ(renders().calls, 1);
  EXPECT_EQ(c().addText.addTextFontIndex, 1);
  EXPECT_EQ(renders().text, "Q");
  EXPECT_TRUE(d->addTextViewFit);  // the edit refits
  release();
  // A font pick alone keeps the zoom.
  d->addTextViewFit = false;
  // 84 skips two rows of 42, so this is row 2. The count stood at 1 after the shared frame, so 2
  // below means the pick added exactly one render.
  click(f.contentX + 60, f.contentY + 86 + 1 + 84 + 21);
  EXPECT_EQ(c().addText.addTextFontIndex, 2);
  EXPECT_EQ(renders().calls, 2);
  EXPECT_FALSE(d->addTextViewFit);
  // The render got exactly the text the box shows.
  EXPECT_EQ(renders().text, c().addText.addTextString);
}

// Unlike a font pick, an option does not reach the render of its own frame: the press frame sets
// the flag with the count still at 0, and the release frame then renders once.
TEST_F(DialogBodyTest, AnOptionChangeRendersOnTheNextFrame) {
  open();
  const AddTextFrame f = layout();
  renders().calls = 0;
  const auto [x, y] = box_centre(f.optionsColumn4X, f.optionsRow1Y + 48);
  press_at(x, y);
  EXPECT_TRUE(c().addText.addTextItalic);
  EXPECT_EQ(renders().calls, 0);
  release();
  EXPECT_EQ(renders().calls, 1);
}

TEST_F(DialogBodyTest, StatusLineForEachResult) {
  const struct {
    double answer;
    const char* text;
  } cases[] = {{-1, "This font could not be loaded"}, {-2, "Too large"}};
  for (const auto& k : cases) {
    // An answer other than 0 makes counted_render return it without calling the library, so both
    // failures can be staged with a working font.
    renders().answer = k.answer;
    o_messageBox* d = open();
    EXPECT_EQ(status(), k.text);
    EXPECT_EQ(d->addTextMaskWidth, 0);
    // Each pass needs a newly opened dialog, so that the next answer meets a first render and not
    // a result already held.
    message_box_destroy(c().ui);
  }
  renders().answer = 0;
  // A font whose file is not there: the real library refuses it.
  c().addText.addTextFontIndex = 7;
  open();
  EXPECT_EQ(status(), "This font could not be loaded");
  message_box_destroy(c().ui);
  // Nothing to draw: 0 x 0.
  c().addText.addTextFontIndex = 0;
  // A space leaves no ink, so the render succeeds with an empty mask, and the line reports a size
  // instead of an error.
  c().addText.addTextString = " ";
  open();
  EXPECT_EQ(status(), "Size 0 x 0 stitches");
  // Okay then only closes.
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), nullptr);
}

// Typing replaces the selected "Text" with "Hi", which puts the caret at 2. The same buffer handle
// and mask width after the re-layout show that the result was kept, while the Okay button must
// still be found.
TEST_F(DialogBodyTest, AReLayoutKeepsTextCaretBuffersAndRender) {
  o_messageBox* d = open();
  rt::headless::type_text("Hi");
  frames(1);
  const rt::Buffer out = d->addTextOutBuff.get();
  const double w = d->addTextMaskWidth;
  d->createChildButtonsTimer = 1;  // what a window resize does
  frames(3);
  EXPECT_EQ(c().addText.addTextString, "Hi");
  EXPECT_EQ(d->addTextCaret, 2);
  EXPECT_EQ(d->addTextOutBuff.get(), out);
  EXPECT_EQ(d->addTextMaskWidth, w);
  EXPECT_NE(button(ButtonId::Okay), nullptr);
}

TEST_F(DialogBodyTest, BackStitchControlsDimmedAndInertWhileOff) {
  c().addText.addTextShowBackOptions = true;
  open();
  const AddTextFrame f = layout();
  // text_at returns a pointer to one static copy, which the next successful lookup overwrites.
  // Read this result before calling text_at again.
  const auto* smooth = text_at("Smooth outline");
  ASSERT_NE(smooth, nullptr);
  EXPECT_EQ(smooth->args.back(), 0.4);
  // The three choices sit 26 pixels apart: 9 is "Outline" (mode 0), 35 is mode 1 and 61 is "Lines
  // only" (mode 2). This click aims at mode 1 and must leave mode 0 while back stitches are off.
  click(f.optionsColumn2X + 9, f.optionsRow1Y + 9 + 26);
  EXPECT_EQ(c().addText.addTextBackStitchMode, 0);
  // Ticking enables them from the next frame.
  press_at(box_centre(f.rightColumnX, f.optionsRow1Y).first, box_centre(f.rightColumnX, f.optionsRow1Y).second);
  EXPECT_TRUE(c().addText.addTextBackStitch);
  EXPECT_EQ(text_at("Smooth outline")->args.back(), 0.4);
  release();
  EXPECT_EQ(text_at("Smooth outline")->args.back(), 1);
  click(f.optionsColumn2X + 9, f.optionsRow1Y + 9 + 26);
  EXPECT_EQ(c().addText.addTextBackStitchMode, 1);
}

TEST_F(DialogBodyTest, PanelSwitchShowsTheOtherPanelNextFrame) {
  open();
  const AddTextFrame f = layout();
  EXPECT_NE(text_at("Format Text"), nullptr);
  EXPECT_NE(text_at("Align"), nullptr);
  press_at(f.rightColumnX + 12, f.contentY + 295);
  rt::headless::mouse_up(1);
  frames(1);
  // The click's frame still drew the old panel and label.
  EXPECT_TRUE(c().addText.addTextShowBackOptions);
  // text_at searches recorded draw calls, so the new panel can be looked for only after a frame
  // has drawn it.
  frames(1);
  EXPECT_NE(text_at("Back Stitches"), nullptr);
  EXPECT_NE(text_at("Toggle back stitches"), nullptr);
  EXPECT_EQ(text_at("Align"), nullptr);
}

TEST_F(DialogBodyTest, LinesOnlyEnteredAndLeftGivesTheEarlierValuesBack) {
  AddTextState& s = c().addText;
  s.addTextShowBackOptions = true;
  s.addTextBackStitch = true;
  s.addTextLetterHeight = 20;
  o_messageBox* d = open();
  const AddTextFrame f = layout();
  // Cleared by hand, so that a true value after the click can come only from the mode change.
  d->addTextViewFit = false;
  click(f.optionsColumn2X + 9, f.optionsRow1Y + 9 + 52);  // "Lines only"
  // Entering the mode keeps the height of 20 aside and forces 9. Leaving it puts 20 back, even
  // over the 30 set in between.
  EXPECT_EQ(s.addTextLetterHeight, 9);
  EXPECT_TRUE(s.addTextBackStitchOnly);
  EXPECT_TRUE(d->addTextViewFit);
  s.addTextLetterHeight = 30;  // the height slider stays usable meanwhile
  click(f.optionsColumn2X + 9, f.optionsRow1Y + 9);  // "Outline"
  EXPECT_EQ(s.addTextLetterHeight, 20);
  EXPECT_FALSE(s.addTextBackStitchOnly);
  message_box_destroy(c().ui);
  // Opening while already in lines-only mode forces nothing.
  s.addTextBackStitchMode = 2;
  s.addTextLetterHeight = 30;
  s.addTextBackStitchOnly = false;
  open();
  // The extra frames give a wrongly detected mode change time to show, as it would force the
  // height from 30 to 9.
  frames(2);
  EXPECT_EQ(s.addTextLetterHeight, 30);
  EXPECT_FALSE(s.addTextBackStitchOnly);
}

TEST_F(DialogBodyTest, ResetViewFitsAgain) {
  o_messageBox* d = open();
  const AddTextFrame f = layout();
  d->addTextViewFit = false;
  // string_width measures in the current font, so the label's font must be set first or the click
  // point, counted back from the right edge, would be off.
  rt::draw_set_font(rt::font_find("fnt_text"));
  click(f.bottomRightX - rt::string_width("Reset View") - 5, f.contentY + 295);
  EXPECT_TRUE(d->addTextViewFit);
}

TEST_F(DialogBodyTest, SlidersRoundHalvesToEven) {
  open();
  const AddTextFrame f = layout();
  AddTextState& s = c().addText;
  // For the weight, 50 pixels stands for 0 and 25 pixels make one step. The offsets 12.5, 37.5,
  // 62.5 and 87.5 are therefore -1.5, -0.5, 0.5 and 1.5, and rounding halves to even gives -2, 0,
  // 0 and 2.
  const struct {
    // A pointer to member lets one table and one loop drive both settings.
    double AddTextState::*setting;
    double start, trackX, trackY, knobOffset, pointerOffset, expected;
  } cases[] = {
      {&AddTextState::addTextLetterHeight, 9, f.rightColumnX, f.optionsRow1Y + 32, 7, 10, 10},
      {&AddTextState::addTextLetterHeight, 9, f.rightColumnX, f.optionsRow1Y + 32, 7, 50, 32},
      {&AddTextState::addTextWeight, 0, f.optionsColumn2X, f.optionsRow1Y + 32, 50, 12.5, -2},
      {&AddTextState::addTextWeight, 0, f.optionsColumn2X, f.optionsRow1Y + 32, 50, 37.5, 0},
      {&AddTextState::addTextWeight, 0, f.optionsColumn2X, f.optionsRow1Y + 32, 50, 62.5, 0},
      {&AddTextState::addTextWeight, 0, f.optionsColumn2X, f.optionsRow1Y + 32, 50, 87.5, 2},
  };
  for (const auto& k : cases) {
    // The frame after this write lets the dialog take in the start value, so that the press at
    // knobOffset meets the knob where that value puts it.
    s.*k.setting = k.start;
    frames(1);
    press_at(k.trackX + k.knobOffset, k.trackY);
    rt::headless::mouse_move(k.trackX + k.pointerOffset, k.trackY);
    frames(1);
    EXPECT_EQ(s.*k.setting, k.expected) << k.pointerOffset;
    release();
    // A latch left set would let the slider follow the pointer into the next case.
    EXPECT_EQ(message_box_current()->addTextLatchedSlider, "");
  }
}

TEST_F(DialogBodyTest, StrokeAndBoldDisabledInLinesOnly) {
  AddTextState& s = c().addText;
  // Lines-only mode needs both settings: the back stitch box ticked and mode 2.
  s.addTextBackStitch = true;
  s.addTextBackStitchMode = 2;
  open();
  const AddTextFrame f = layout();
  EXPECT_EQ(text_at("Stroke: Normal")->args.back(), 0.4);
  click_box(f.optionsColumn4X, f.optionsRow1Y + 22);
  EXPECT_FALSE(s.addTextBold);
  press_at(f.optionsColumn2X + 50, f.optionsRow1Y + 32);
  // On a live slider this drag from the middle to 100 would raise the weight above 0, so the 0
  // checked below shows that it was ignored.
  rt::headless::mouse_move(f.optionsColumn2X + 100, f.optionsRow1Y + 32);
  frames(1);
  release();
  EXPECT_EQ(s.addTextWeight, 0);
  // Italic shares a column with bold, 26 pixels further down, and must still work: just the
  // options that have no use for lines are disabled.
  click_box(f.optionsColumn4X, f.optionsRow1Y + 48);
  EXPECT_TRUE(s.addTextItalic);
}

TEST_F(DialogBodyTest, PressLatchClearedOnReleaseElsewhere) {
  o_messageBox* d = open();
  const AddTextFrame f = layout();
  press_at(f.contentX + 50, f.bottomRightY - 20);  // on the text colour's "Change Color"
  EXPECT_EQ(d->addTextPressed, "changeColor");
  // Moving 350 pixels aside takes the pointer off the button. The release must then clear the
  // latch without acting, so the same dialog is still open.
  rt::headless::mouse_move(f.contentX + 400, f.bottomRightY - 20);
  release();
  EXPECT_EQ(d->addTextPressed, "");
  EXPECT_EQ(message_box_current(), d);
}

class ColourHandOffTest : public AddTextDialogTest {
 protected:
  // The hand-off needs the picker's own dialogs and its Okay and Cancel actions, which the base
  // fixture does not register.
  void SetUp() override {
    AddTextDialogTest::SetUp();
    register_colour_picker_dialogs();
    register_picker_actions();
  }
};

TEST_F(ColourHandOffTest, ChangeColorClosesAndThePickerReopensTheDialog) {
  AddTextState& s = c().addText;
  s.addTextShowBackOptions = true;
  s.addTextBackStitch = true;
  s.addTextString = "Ab";
  for (bool okay : {true, false}) {
    SCOPED_TRACE(okay ? "Okay" : "Cancel");
    // Set again on each pass, or the Cancel pass would start from the green that the Okay pass
    // stored.
    s.addTextBackStitchColor = 255;
    open();
    const AddTextFrame f = layout();
    rt::draw_set_font(rt::font_find("fnt_text"));
    // The colour button follows the "Smooth outline" label, so its left edge depends on the
    // label's measured width, and the font has to be set before this line.
    const double sx = f.optionsColumn2X + 29 + rt::string_width("Smooth outline") + 22, sy = f.optionsRow1Y - 6;
    click(sx + 50, sy + 10);
    // The frame of the click closed the dialog and opened the picker.
    o_messageBox* picker = message_box_current();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->messageBoxIndex, messageBoxColorPicker);
    EXPECT_EQ(c().colorPicker.imageColorPickerColorSource, kColourSourceAddTextBackStitch);
    picker->adjustedCol = 0x00FF00;
    if (okay)
      show_message_box_continue_okay(c());
    else
      show_message_box_cancel(c());
    // No frame is stepped between the answer and this read, so the dialog must be reopened within
    // the Okay or Cancel call itself.
    o_messageBox* again = message_box_current();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->messageBoxIndex, messageBoxAddText);
    EXPECT_EQ(s.addTextBackStitchColor, okay ? 0x00FF00 : 255);
    EXPECT_TRUE(s.addTextShowBackOptions);
    EXPECT_EQ(s.addTextString, "Ab");
    // The reopened dialog has not had a frame yet, so its render must still be marked as due.
    EXPECT_TRUE(again->addTextDirty);
    message_box_destroy(c().ui);
  }
  // The text colour's button hands off with source 5.
  open();
  // The layout is taken again because it is worked out from the corners of the dialog that is open
  // now.
  const AddTextFrame f = layout();
  click(f.contentX + 50, f.bottomRightY - 20);
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxColorPicker);
  EXPECT_EQ(c().colorPicker.imageColorPickerColorSource, kColourSourceAddText);
}

}  // namespace
}  // namespace tavrin::test
