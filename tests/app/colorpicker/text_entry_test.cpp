// The value boxes and typing into them.
#include "picker_fixture.hpp"

namespace tavrin {
namespace {

class EntryTest : public PickerTest {
 protected:
  // Puts the text in box k with the caret at the position, nothing selected
  // unless asked.
  void set_box(o_messageBox* d, int k, const std::string& text, int caret, bool selectAll = false) {
    TextBoxModel& m = d->boxes;
    m.windowTextBox[static_cast<size_t>(k)] = text;
    text_box_focus_end(m, k, m.textBoxX[static_cast<size_t>(k)] + 3, m.textBoxY[static_cast<size_t>(k)]);
    m.highlighting = false;
    m.carrotLocIndex[static_cast<size_t>(k)] = caret;
    m.carrotLocX = m.listX[static_cast<size_t>(caret - 1)];
    if (selectAll) text_box_highlight_all(m);
  }
};

TEST_F(EntryTest, TypingTable) {
  enum : int { Ctrl = 17, Back = 8 };
  struct Case {
    const char* what;
    bool dmc;
    std::string text;
    int caret;
    bool selectAll;
    std::vector<std::vector<int>> frames;  // keys down together, one frame each
    std::string expect;
  };
  const Case cases[] = {
      {"0 refused in an empty box", false, "", 1, false, {{48}}, ""},
      {"3 over a selected 128", false, "128", 4, true, {{51}}, "3"},
      {"30", false, "128", 4, true, {{51}, {48}}, "30"},
      {"300 shows 255", false, "128", 4, true, {{51}, {48}, {48}}, "255"},
      {"0 selected refuses digits", false, "0", 2, true, {{55}}, "0"},
      {"105 without its 0", false, "105", 3, false, {{Back}}, "15"},
      {"105 after the 1", false, "105", 2, false, {{Back}}, "5"},
      {"emptied box reads 0", false, "7", 2, false, {{Back}}, "0"},
      {"digit in front of that 0", false, "7", 2, false, {{Back}, {55}}, "70"},
      {"BLANC", true, "", 1, false, {{66}, {76}, {65}, {78}, {67}}, "BLANC"},
      {"B5200", true, "", 1, false, {{66}, {53}, {50}, {48}, {48}}, "B5200"},
      {"ECRU cannot be typed", true, "", 1, false, {{69}, {67}, {82}, {85}}, "C"},
      {"letters not in colour-field mode", false, "", 1, false, {{66}}, ""},
      {"Ctrl: no letters, still digits", true, "", 1, false, {{Ctrl, 66}, {Ctrl, 53}}, "5"},
      {"first of two keys", false, "", 1, false, {{50, 49}}, "1"},
      {"digit before the letters", true, "", 1, false, {{66, 57}}, "9"},
      {"full DMC box", true, "B5200", 6, false, {{49}}, "B5200"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    o_messageBox* d = open_with(0x808080, k.dmc);
    set_box(d, 0, k.text, k.caret, k.selectAll);
    for (const auto& keys : k.frames) key_frame(keys);
    EXPECT_EQ(box(0), k.expect);
    message_box_destroy(c().ui);
  }
}

TEST_F(EntryTest, FullBoxTakesAKeyOnlyOverASelectedCharacter) {
  o_messageBox* d = open_with(0x808080, false);
  set_box(d, 0, "255", 4);
  // A selection of nothing: anchor and caret on the same boundary.
  d->boxes.highlighting = true;
  d->boxes.highlightIndex = 3;
  key_frame({49});
  EXPECT_EQ(box(0), "255");
  EXPECT_LE(box(0).size(), 3u);
  set_box(d, 0, "255", 4);
  d->boxes.highlighting = true;
  d->boxes.highlightIndex = 2;  // the last "5"
  key_frame({49});
  EXPECT_EQ(box(0), "251");
}

TEST_F(EntryTest, TypedValuesMoveTheColourLive) {
  o_messageBox* d = open_with(0x000000, false);
  set_box(d, 0, "", 1);
  set_box(d, 1, "0", 2);
  set_box(d, 2, "", 1);
  set_box(d, 0, "", 1);
  key_frame({50});
  key_frame({53});
  key_frame({53});  // red 255, the empty blue box counts as 0 and stays empty
  EXPECT_EQ(d->adjustedCol, 0x0000FF);
  EXPECT_EQ(box(2), "");
  EXPECT_DOUBLE_EQ(d->imageBrightness, 1);
  EXPECT_EQ(d->colorPickerX, 0);
  EXPECT_EQ(d->colorPickerY, 255);
  // A thread number in DMC mode selects its cell.
  message_box_destroy(c().ui);
  d = open_with(0x000000, true);
  set_box(d, 0, "", 1);
  for (int vk : {51, 49, 48}) key_frame({vk});
  const auto [col, row] = cell_of("310");
  EXPECT_EQ(d->colorPickerXDMC, col);
  EXPECT_EQ(d->colorPickerYDMC, row);
}

TEST_F(EntryTest, SelectAllAndTheCaretKeys) {
  o_messageBox* d = open_with(0x000000, true);
  set_box(d, 0, "310", 4);
  key_frame({17, 65});
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(box(0), "310");
  set_box(d, 0, "310", 4);
  rt::headless::key_down(16);
  key_frame({37});
  key_frame({37});
  rt::headless::key_up(16);
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.highlightIndex, 3);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 2);
  // Left without Shift drops the selection and moves from the caret.
  key_frame({37});
  EXPECT_FALSE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 1);
  key_frame({37});
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 1);
  // Right and Left together: Left wins.
  set_box(d, 0, "310", 2);
  key_frame({37, 39});
  EXPECT_EQ(d->boxes.carrotLocIndex[0], 1);
}

TEST_F(EntryTest, BackspaceRepeats) {
  struct Case {
    int held;
    size_t left;
  };
  // Deleted on the press, 31 frames later, then every second frame.
  for (const Case& k : {Case{1, 4}, Case{31, 4}, Case{32, 3}, Case{33, 3}, Case{34, 2}, Case{36, 1}}) {
    SCOPED_TRACE(k.held);
    o_messageBox* d = open_with(0x000000, true);
    set_box(d, 0, "12345", 6);
    hold(8, k.held);
    EXPECT_EQ(box(0).size(), k.left);
    frames(1);
    EXPECT_EQ(d->deleteTimer, 60);
    message_box_destroy(c().ui);
  }
  // Held before the picker opened: deletes at once, then every second frame.
  rt::headless::key_down(8);
  frames(2);
  o_messageBox* d = open_with(0x000000, true);
  set_box(d, 0, "12345", 6);
  d->deleteTimer = -1;
  frames(1);
  EXPECT_EQ(box(0), "1234");
  frames(1);
  EXPECT_EQ(box(0), "1234");
  frames(1);
  EXPECT_EQ(box(0), "123");
  rt::headless::key_up(8);
}

TEST_F(EntryTest, BoxesTabAndCaret) {
  o_messageBox* d = open_with(0x000000, false);
  // Tab into an empty box: the caret at its left edge.
  d->boxes.windowTextBox[1] = "";
  d->boxes.tabSelectedIndex = 4;
  key_frame({9});
  EXPECT_EQ(d->boxes.carrotWindowIndex, 1);
  EXPECT_EQ(d->boxes.carrotLocIndex[1], 1);
  EXPECT_EQ(d->boxes.listX.size(), 1u);
  EXPECT_EQ(d->boxes.carrotLocX, d->boxes.textBoxX[1] + 3);
  EXPECT_FALSE(d->boxes.highlighting);
  // The caret blinks in phases of 31 frames.
  int shown = 0, hidden = 0;
  auto caret_drawn = [] { return last_call("draw_line_colour") != nullptr; };
  for (int i = 0; i < 62; ++i) {
    frames(1);
    (caret_drawn() ? shown : hidden) += 1;
  }
  EXPECT_EQ(hidden, 31);
  // Outside the window a press over a box does nothing.
  program().cursorInWindow = 0;
  press_at(d->boxes.textBoxX[2] + 10, d->boxes.textBoxY[2] + 10);
  release();
  EXPECT_EQ(d->boxes.carrotWindowIndex, 1);
  program().cursorInWindow = 1;
  press_at(d->boxes.textBoxX[2] + 10, d->boxes.textBoxY[2] + 10);
  release();
  EXPECT_EQ(d->boxes.carrotWindowIndex, 2);
  EXPECT_EQ(d->boxes.tabSelectedIndex, 1);
}

TEST_F(EntryTest, InvalidBoxColours) {
  o_messageBox* d = open_with(0x000000, true);
  d->boxes.windowTextBox[0] = "99999";
  frames(2);
  const rt::gfx::DrawCall* t = text_call("99999");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->args[2], 0xFFFFFF);
  bool redFill = false;
  for (const auto& r : rt::gfx::recorder_calls())
    redFill = redFill || (r.name == "draw_roundrect_colour_ext" && r.args[0] == d->boxes.textBoxX[0] &&
                          r.args.size() > 6 && r.args[6] == 0x0000FF);
  EXPECT_TRUE(redFill);
}

TEST_F(EntryTest, OnlyKeyCodesReachTheBoxes) {
  for (bool dmc : {true, false}) {
    SCOPED_TRACE(dmc);
    o_messageBox* d = open_with(0x808080, dmc);
    set_box(d, 0, "1", 2);
    rt::headless::type_text("ä😀");
    rt::headless::type_text(std::string(300, '7'));
    frames(2);
    key_frame({17, 86});  // Ctrl+V
    EXPECT_EQ(box(0), "1");
    // Mashing keys of every kind keeps each box within its limit.
    uint32_t seed = 12345;
    for (int i = 0; i < 150; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int vk = 8 + static_cast<int>((seed >> 16) % 100);
      if (vk == 13) continue;  // Enter may confirm from a button stop
      key_frame({vk});
      if (message_box_current() == nullptr) break;
      for (int b = 0; b < 3; ++b) EXPECT_LE(d->boxes.windowTextBox[static_cast<size_t>(b)].size(), b == 0 && dmc ? 5u : 3u);
    }
    message_box_destroy(c().ui);
  }
}

}  // namespace
}  // namespace tavrin
