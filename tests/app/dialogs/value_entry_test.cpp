// The value-entry dialogs driven by scripted keys and clicks.
#include "dialogs/catalogue.hpp"
#include "dialogs/value_entry.hpp"
#include "rt/gfx_text.hpp"
#include "kind_text.hpp"
#include "shell/dialog_body.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {
namespace {

// Opens value-entry dialogs, feeds them scripted keys and clicks, runs frames, and then checks the
// box texts, the caret, the Tab position and the recorded drawing. A key that must be seen as held
// is put down, stepped with frames and let go by hand, while tap serves for a single press. Boxes
// count from 0 but caret positions from 1, so position 1 is in front of the first character. Tab
// positions are 0 for box 1, 1 for Continue, 2 for Cancel and 3 for box 0.
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kShift = 16, kCtrl = 17, kEscape = 27, kLeft = 37;

class ValueEntryTest : public DialogTest {
 protected:
  // A size entry for an image tab of w x h stitches, showing the texts.
  o_messageBox* size_entry(int kind, double w, double h, const std::string& a, const std::string& b) {
    // The size dialogs open on an image tab, whose router dims Continue while
    // a box is empty.
    c().projectState.tabIndex = 0;
    c().projectState.targetFileTypeIndex = kTabImage;
    // The resize dialog derives one box from the other by this ratio, so each test picks w and h
    // to suit the numbers it expects.
    c().image[0].imageMainStitchWidth = w;
    c().image[0].imageMainStitchHeight = h;
    o_messageBox* d = show_message_box(c().ui, kind_text(kind), static_cast<DialogKind>(kind));
    d->boxes.windowTextBox[0] = a;
    d->boxes.windowTextBox[1] = b;
    // The texts are in place before these frames run, so box 0 opens with its given text selected
    // and the first typed digit replaces it.
    frames(17);
    return d;
  }
  // Taps one key per character, so no two digits meet in the same frame. Digits and capital
  // letters equal their key codes; small letters do not, so pass capitals.
  static void type(const std::string& digits) {
    for (char ch : digits) tap(ch);
  }
  static std::pair<std::string, std::string> texts(const o_messageBox* d) {
    return {d->boxes.windowTextBox[0], d->boxes.windowTextBox[1]};
  }
  using Pair = std::pair<std::string, std::string>;
};

// The height is the typed width times 80 / 120, so 9 gives 6 and 90 gives 60. The first 9 replaces
// the selected 120, and deleting the last digit empties the derived box too, rather than leaving a
// 0 there.
TEST_F(ValueEntryTest, ResizeKeepsTheProportions) {
  o_messageBox* d = size_entry(messageBoxResizeImageSize, 120, 80, "120", "80");
  EXPECT_TRUE(d->boxes.highlighting);  // box 0 opens selected
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
  const std::pair<const char*, Pair> steps[] = {
      {"9", {"9", "6"}}, {"0", {"90", "60"}}, {"\b", {"9", "6"}}, {"\b", {"", ""}}};
  for (const auto& [key, want] : steps) {
    tap(key[0] == '\b' ? kBackspace : key[0]);
    EXPECT_EQ(texts(d), want) << key;
  }
}

// A 3 x 1 image makes the width three times the height: 9999 typed into box 1 puts 29997 into box
// 0. The limit on typed characters does not cut a derived value.
TEST_F(ValueEntryTest, DerivedWidthMayPassTheLimit) {
  o_messageBox* d = size_entry(messageBoxResizeImageSize, 3, 1, "", "");
  tap(kTab);  // box 1
  ASSERT_EQ(d->boxes.carrotWindowIndex, 1);
  type("9999");
  EXPECT_EQ(texts(d), (Pair{"29997", "9999"}));
}

TEST_F(ValueEntryTest, CharacterLimitsAndReplacingASelection) {
  struct Case {
    int kind;
    std::string typed, want;
  };
  const Case cases[] = {
      {messageBoxCropSize, "12345", "1234"},
      {messageBoxResizeCanvasSize, "98765", "9876"},
      {messageBoxGridCellSize, "123456", "12345"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    o_messageBox* d = size_entry(k.kind, 100, 100, "", "");
    type(k.typed);
    EXPECT_EQ(d->boxes.windowTextBox[0], k.want);
    // Ctrl has to stay down across the tap, or the A would not select the box.
    rt::headless::key_down(kCtrl);
    tap('A');
    rt::headless::key_up(kCtrl);
    tap('7');  // a full box takes a digit over its selection
    EXPECT_EQ(d->boxes.windowTextBox[0], "7");
    // Closes this dialog before the next case opens one of another kind.
    message_box_destroy(c().ui);
  }
}

// A zero is refused in an empty box but may be put in front of a digit. Once the text starts with
// 0, digits behind it are refused, so 03 survives both the 4 and the keypad digit.
TEST_F(ValueEntryTest, LeadingZerosAndOneDigitAFrame) {
  o_messageBox* d = size_entry(messageBoxCropSize, 100, 100, "", "");
  tap('0');
  EXPECT_EQ(d->boxes.windowTextBox[0], "");
  // Both keys go down before the same frame, which takes one digit: the 3 wins although it was
  // pressed second.
  rt::headless::key_down('5');
  rt::headless::key_down('3');
  frames(1);
  rt::headless::key_up('5');
  rt::headless::key_up('3');
  frames(1);
  EXPECT_EQ(d->boxes.windowTextBox[0], "3");  // the lower digit
  // Moves the caret from behind the 3 to in front of it, so the zero lands first.
  tap(kLeft);
  tap('0');
  EXPECT_EQ(d->boxes.windowTextBox[0], "03");
  tap('4');  // nothing behind a leading zero
  EXPECT_EQ(d->boxes.windowTextBox[0], "03");
  tap(96 + 2);  // the keypad
  EXPECT_EQ(d->boxes.windowTextBox[0], "03");
  tap(190);  // no point in whole numbers
  EXPECT_EQ(d->boxes.windowTextBox[0], "03");
}

// The press deletes in its first frame, then 30 frames pass without a change. Frame 32 deletes
// again, and from there every second frame does: 123, 12, 1.
TEST_F(ValueEntryTest, HeldBackspaceRepeats) {
  o_messageBox* d = size_entry(messageBoxCropSize, 100, 100, "", "");
  type("1234");
  rt::headless::key_down(kBackspace);
  frames(1);
  EXPECT_EQ(d->boxes.windowTextBox[0], "123");
  frames(30);
  EXPECT_EQ(d->boxes.windowTextBox[0], "123");
  frames(1);
  EXPECT_EQ(d->boxes.windowTextBox[0], "12");
  frames(1);
  EXPECT_EQ(d->boxes.windowTextBox[0], "12");
  frames(1);
  EXPECT_EQ(d->boxes.windowTextBox[0], "1");
  rt::headless::key_up(kBackspace);
  frames(1);
  // Letting go puts the timer back to 60, so the next press deletes at once and waits afresh.
  EXPECT_EQ(d->deleteTimer, 60);
  tap(kBackspace);
  EXPECT_EQ(d->boxes.windowTextBox[0], "");
  EXPECT_EQ(d->deleteTimer, 60);  // released again after the press set 30
}

TEST_F(ValueEntryTest, TabCycleAndEnterOnAButton) {
  std::vector<std::string> confirmed;
  // The handler holds a reference to the local list, so it must be unregistered before the test
  // returns. It also closes the dialog itself, which is why no dialog is left after Enter.
  register_confirm_handler(messageBoxCropSize, [&](Controller& ctl, o_messageBox& d) {
    confirmed.push_back(d.boxes.windowTextBox[0] + "x" + d.boxes.windowTextBox[1]);
    message_box_destroy(ctl.ui);
  });
  o_messageBox* d = size_entry(messageBoxCropSize, 100, 100, "10", "20");
  tap(kEnter);  // a box has the focus: nothing
  EXPECT_TRUE(confirmed.empty());
  tap(kEscape);
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 1);
  tap(kTab);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 1);
  EXPECT_EQ(d->boxes.carrotLocIndex[1], 3);  // at the end, not selected
  EXPECT_FALSE(d->boxes.highlighting);
  tap(kTab);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 1);
  EXPECT_EQ(d->boxes.carrotWindowIndex, -1);
  frames(1);
  const o_button* go = button(ButtonId::Continue);
  bool outlined = false;
  // Other rectangles may be drawn in the same frame, so one with the button's corners is enough.
  for (const auto& r : calls("draw_rectangle_colour"))
    outlined = outlined || (r.args[0] == go->x && r.args[1] == go->y && r.args[2] == go->x + 83 && r.args[3] == go->y + 20);
  EXPECT_TRUE(outlined);
  tap(kTab);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 2);
  rt::headless::key_down(kShift);
  tap(kTab);
  rt::headless::key_up(kShift);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 1);
  tap(kEnter);
  EXPECT_EQ(confirmed, std::vector<std::string>{"10x20"});
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  register_confirm_handler(messageBoxCropSize, nullptr);

  // Enter on Cancel.
  size_entry(messageBoxCropSize, 100, 100, "10", "20");
  // From box 0 the three steps are box 1, Continue and Cancel.
  for (int i = 0; i < 3; ++i) tap(kTab);
  tap(kEnter);
  EXPECT_EQ(rt::instance_number<o_messageBox>(), 0);
  EXPECT_TRUE(confirmed.size() == 1);
}

TEST_F(ValueEntryTest, TabPassesOverADimmedContinue) {
  o_messageBox* d = size_entry(messageBoxResizeImageSize, 100, 100, "10", "");
  button(ButtonId::Continue)->imageAlpha = 0.25;  // as the router shows it with a box empty
  tap(kTab);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 1);
  tap(kTab);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 2);  // Cancel
  rt::headless::key_down(kShift);
  // Going back skips Continue as well, from 2 straight to 0, and the caret returns to box 1.
  tap(kTab);
  rt::headless::key_up(kShift);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 0);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 1);
}

TEST_F(ValueEntryTest, ClickOutsideTheBoxesKeepsTheFocus) {
  o_messageBox* d = size_entry(messageBoxCropSize, 100, 100, "12", "34");
  tap(kTab);
  // The caret's pixel position in box 1, kept to show that the click moves neither focus nor
  // caret.
  const double x = d->boxes.carrotLocX;
  click(d->topLeftX + 300, d->topLeftY + 5);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 1);
  EXPECT_EQ(d->boxes.carrotLocX, x);
  // A click into box 0 of the crop entry puts the Tab cycle on box 0.
  click(d->boxes.textBoxX[0] + 5, d->boxes.textBoxY[0] + 5);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 3);
}

TEST_F(ValueEntryTest, DrawOrder) {
  o_messageBox* d = size_entry(messageBoxCropSize, 100, 100, "12", "34");
  tap(kLeft);  // caret shown, no selection
  // Cleared after the key press, so that the order below comes from a single frame.
  rt::gfx::recorder_clear();
  frames(1);
  std::vector<std::string> order;
  for (const auto& r : rt::gfx::recorder_calls()) {
    if (r.view != kViewWorkArea) continue;
    // Texts are matched by content, which leaves out the title and the labels.
    if (r.name == "draw_roundrect_colour_ext" || r.name == "draw_line_colour" ||
        (r.name == "draw_text_colour" && (r.text == "12" || r.text == "34"))) {
      // The boxes' fills and thick outlines are runs of rounded rectangles.
      if (r.name == "draw_roundrect_colour_ext" && !order.empty() && order.back() == r.name) continue;
      order.push_back(r.name);
    }
  }
  // The boxes, then the texts, then the caret.
  const std::vector<std::string> want = {"draw_roundrect_colour_ext", "draw_text_colour", "draw_text_colour",
                                         "draw_line_colour"};
  EXPECT_EQ(order, want);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 2);
}

TEST_F(ValueEntryTest, OneStringFitsTheBoxAndArrowsRepeat) {
  o_messageBox* d = show_message_box(c().ui, "", messageBoxRenameProject);
  frames(17);
  for (int i = 0; i < 60; ++i) tap('W');
  // A reference to the box's own text, so the later checks see whatever the keys have done to it.
  // Typing stops when one more W would reach 250 pixels.
  const std::string& t = d->boxes.windowTextBox[0];
  ASSERT_FALSE(t.empty());
  EXPECT_LT(rt::string_width(t), 250);
  EXPECT_GE(rt::string_width(t + "W"), 250);
  const int end = static_cast<int>(t.size()) + 1;
  EXPECT_EQ(d->boxes.carrotLocIndex[0], end);
  // The caret repeats in the same rhythm as Backspace: one step at once, the next in frame 32,
  // then one every second frame.
  rt::headless::key_down(kLeft);
  frames(1);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], end - 1);
  frames(30);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], end - 1);
  frames(1);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], end - 2);
  frames(2);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], end - 3);
  rt::headless::key_up(kLeft);
  frames(1);
  rt::headless::key_down(kCtrl);
  tap('Q');  // no letters while Ctrl is held
  rt::headless::key_up(kCtrl);
  EXPECT_EQ(static_cast<int>(t.size()) + 1, end);
}

TEST_F(ValueEntryTest, OneNumberTypesBlancAndMarksAnInvalidBox) {
  // This body replaces the dialog's normal check: box 0 is marked invalid until it reads exactly
  // BLANC.
  register_dialog_body(messageBoxMyStash, [](Controller& ctl, o_messageBox& d) {
    d.textBoxInvalidIndex = d.boxes.windowTextBox[0] == "BLANC" ? -1 : 0;
    return show_message_box_set_one_number(d, nullptr, ctl.catalogue);
  });
  o_messageBox* d = show_message_box(c().ui, "", messageBoxMyStash);
  frames(17);
  EXPECT_EQ(d->boxes.windowTextBox[0], "BLANC");  // the set-up's search
  d->boxes.windowTextBox[0].clear();
  // The text was cleared directly, so the caret's index and pixel position have to be set back to
  // the start by hand to match it.
  d->boxes.carrotLocIndex[0] = 1;
  d->boxes.carrotWindowIndex = 0;
  d->boxes.carrotLocX = d->boxes.carrotLocXInitial;
  type("BLA");
  rt::gfx::recorder_clear();
  frames(1);
  bool red = false;
  // Colours are in blue-green-red order, so 0x0000FF is red; a 0 in argument 8 means filled, not
  // outlined.
  for (const auto& r : calls("draw_roundrect_colour_ext")) red = red || (r.args[6] == 0x0000FF && r.args[8] == 0);  // a red fill
  EXPECT_TRUE(red);  // "BLA" names no thread
  type("NC");
  EXPECT_EQ(d->boxes.windowTextBox[0], "BLANC");
  rt::gfx::recorder_clear();
  frames(1);
  red = false;
  for (const auto& r : calls("draw_roundrect_colour_ext")) red = red || (r.args[6] == 0x0000FF && r.args[8] == 0);  // a red fill
  EXPECT_FALSE(red);
  rt::headless::key_down(kCtrl);
  tap('A');
  rt::headless::key_up(kCtrl);
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.windowTextBox[0], "BLANC");  // Ctrl+A selects, types no "A"
  // The body was registered for the kind, not for this one dialog, so it is removed at the end.
  register_dialog_body(messageBoxMyStash, nullptr);
}

}  // namespace
}  // namespace tavrin
