// The text box helpers: the caret index under a position and the editing
// keys' repeat.
#include "add_text_fixture.hpp"
#include "addtext/add_text_text_box_helpers.hpp"

namespace tavrin::test {
namespace {

class TextBoxHelpersTest : public AddTextTest {
 protected:
  TextBoxHelpersTest() { gameData = false; }
};

TEST_F(TextBoxHelpersTest, CaretIndexUnderAPosition) {
  rt::draw_set_font(rt::font_find("fnt_text"));
  const double a = rt::string_width("a"), b = rt::string_width("b");
  // The exact middle still belongs to the left half: x = middleOfB gives index 1, before the b,
  // and 0.01 more gives 2, after it.
  const double middleOfB = a + b / 2;
  using Lines = std::vector<std::string>;
  const Lines two = {"ab", "cd"}, gap = {"ab", "", "cd"}, empty = {""};
  const struct {
    const Lines* lines;
    double x, y, index;
  } cases[] = {
      {&two, 0, 25, 3},          {&two, 1000, 25, 5},          {&two, 0, 20, 3},       {&two, 0, -10, 0},
      {&two, 0, 1000, 3},        {&two, 1000, 1000, 5},        {&two, middleOfB, 5, 1}, {&two, middleOfB + 0.01, 5, 2},
      {&two, a / 2, 5, 0},       {&two, -40, 5, 0},            {&two, 1000, 5, 2},     {&gap, 0, 25, 3},
      {&gap, 500, 39, 3},        {&gap, 0, 40, 4},             {&empty, 300, 300, 0},  {&empty, -5, -5, 0},
  };
  for (const auto& k : cases)
    EXPECT_EQ(show_message_box_add_text_text_box_index(*k.lines, k.x, k.y, 20), k.index)
        << k.lines->size() << " lines at " << k.x << ", " << k.y;
}

TEST_F(TextBoxHelpersTest, KeyRepeatCountsFrames) {
  std::vector<int> hits;
  int frame = 0;
  run([&] {
    if (show_message_box_add_text_key_repeat(dlg().addTextKeyTimer, 8, 0)) hits.push_back(frame);
  });
  const auto step = [&](int n) {
    // The frame number rises after the frame has run, so the callback records the frame it is in.
    for (int i = 0; i < n; ++i, ++frame) frames();
  };
  // Pressed at 0 and held: 0, 26, 29, 32.
  rt::headless::key_down(8);
  // 33 frames are numbers 0 to 32, just enough to see the third repeat.
  step(33);
  EXPECT_EQ(hits, (std::vector<int>{0, 26, 29, 32}));
  rt::headless::key_up(8);
  step(5);
  // Pressed at 0, released at 10, pressed again at 12: the wait restarts.
  hits.clear();
  frame = 0;
  dlg().addTextKeyTimer = {};
  rt::headless::key_down(8);
  step(10);
  rt::headless::key_up(8);
  step(2);
  rt::headless::key_down(8);
  step(27);
  // The second press at 12 waits its own 26 frames and repeats at 38, the last of the 39 frames
  // run.
  EXPECT_EQ(hits, (std::vector<int>{0, 12, 38}));
  rt::headless::key_up(8);
  step(1);
}

TEST_F(TextBoxHelpersTest, KeysHeldTogetherRepeatApartAndAKeyHeldBeforeOpening) {
  std::vector<int> back, right;
  int frame = 0;
  bool asking = false;
  run([&] {
    // While false, the key goes down without the helper seeing it, as if it had been held before
    // the box opened.
    if (!asking) return;
    if (show_message_box_add_text_key_repeat(dlg().addTextKeyTimer, 8, 0)) back.push_back(frame);
    if (show_message_box_add_text_key_repeat(dlg().addTextKeyTimer, 39, 3)) right.push_back(frame);
  });
  // Right arrow held before the box asks: true at once, then every third frame.
  rt::headless::key_down(39);
  frames();
  asking = true;
  for (; frame < 5; ++frame) {
    // Backspace starts its own wait in frame 1, while the arrow is already repeating. Its next hit
    // would come at 27, outside the five frames.
    if (frame == 1) rt::headless::key_down(8);
    frames();
  }
  EXPECT_EQ(right, (std::vector<int>{0, 3}));
  EXPECT_EQ(back, (std::vector<int>{1}));
  // The two calls use slots 0 and 3, and the slots between must stay untouched.
  EXPECT_EQ(dlg().addTextKeyTimer[1], 0);
  EXPECT_EQ(dlg().addTextKeyTimer[2], 0);
  rt::headless::key_up(8);
  rt::headless::key_up(39);
  frames();
}

}  // namespace
}  // namespace tavrin::test
