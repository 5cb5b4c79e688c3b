// The dialog frame: the sort radios and order toggle under the pressed-key
// rule, their hit areas, the Owned/All radios, the search box's place and
// its select-all, the colour schemes and the sprite buttons.
#include "stash_fixture.hpp"

namespace tavrin {
namespace {

using FrameTest = StashTest;

// The radio centres of the sort options and the order toggle's corner.
std::pair<double, double> sort_option(const o_messageBox* d, int i) { return {d->topLeftX + 9 + 70 * i, d->topLeftY + 38 + 9}; }
std::pair<double, double> order_toggle(const o_messageBox* d) { return {d->topLeftX + 150, d->topLeftY + 38}; }

TEST_F(FrameTest, RadiosActOnlyOnPressAndReleaseOverTheSameOption) {
  o_messageBox* d = open_stash(true);
  press_at(sort_option(d, 0));
  EXPECT_EQ(d->myStashPressedButton, "sort 0");
  move(sort_option(d, 1));
  release();
  EXPECT_FALSE(d->myStashSortByColor);
  EXPECT_EQ(d->myStashPressedButton, "");
  // Off and back while held still acts.
  press_at(sort_option(d, 1));
  move({5, 5});
  move(sort_option(d, 1));
  release();
  EXPECT_TRUE(d->myStashSortByColor);
  // Press and release in one frame flip the order once.
  const auto [ox, oy] = order_toggle(d);
  rt::headless::mouse_move(ox + 5, oy + 5);
  rt::headless::mouse_down(1);
  rt::headless::mouse_up(1);
  frames(1);
  EXPECT_FALSE(d->myStashAscending);
}

TEST_F(FrameTest, HitAreas) {
  o_messageBox* d = open_stash(true);
  const auto [cx, cy] = sort_option(d, 1);
  const auto [ox, oy] = order_toggle(d);
  struct Case {
    const char* what;
    double x, y;
    std::string key;
  };
  const Case cases[] = {
      {"8.9 from the centre", cx + 8.9, cy, "sort 1"},
      {"9 from the centre", cx + 9, cy, ""},
      {"the label", cx + 20, cy, ""},
      {"toggle corner", ox + 18, oy + 18, "order"},
      {"past the toggle", ox + 19, oy + 18, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PickerTest::press_at(k.x, k.y);
    EXPECT_EQ(d->myStashPressedButton, k.key);
    release();
  }
  // The pointer outside the window hovers nothing.
  program().cursorInWindow = 0;
  PickerTest::press_at(ox + 5, oy + 5);
  EXPECT_EQ(d->myStashPressedButton, "");
  release();
  program().cursorInWindow = 1;
}

TEST_F(FrameTest, OwnedAllRadiosClearTheMatch) {
  o_messageBox* d = open_stash(true);
  const double right = d->topLeftX + 430 + 420;
  const double owned = right - rt::string_width("Owned") - 14;
  d->myStashSearchMatched = true;
  click(owned, d->topLeftY + 47);
  EXPECT_TRUE(d->myStashShowOwned);
  EXPECT_FALSE(d->myStashSearchMatched);
  d->myStashSearchMatched = true;
  click(owned, d->topLeftY + 47);  // already chosen
  EXPECT_FALSE(d->myStashSearchMatched);
  click(owned - 56, d->topLeftY + 47);
  EXPECT_FALSE(d->myStashShowOwned);
  // Absent in the list layout.
  d->myStashDrawGrid = false;
  d->myStashShowOwned = true;
  frames(1);
  EXPECT_FALSE(drew_text("Owned"));
  EXPECT_TRUE(d->myStashShowOwned);
}

TEST_F(FrameTest, LayoutSwitchMovesTheSearchBoxAndSelectsItsTextAgain) {
  o_messageBox* d = open_stash(true);
  EXPECT_EQ(d->boxes.textBoxX[0], d->topLeftX + 922);
  EXPECT_EQ(d->boxes.textBoxXLen[0], 80);
  EXPECT_TRUE(d->boxes.highlighting);
  const double caret = d->boxes.carrotLocX - d->boxes.textBoxX[0];
  d->myStashDrawGrid = false;
  d->textBoxHighlightOnOpen = true;
  d->boxes.highlighting = true;
  rt::headless::mouse_down(1);  // a held button postpones the select-all
  frames(1);
  EXPECT_EQ(d->boxes.textBoxX[0], d->topLeftX + 442);
  EXPECT_EQ(d->boxes.carrotLocX - d->boxes.textBoxX[0], caret);
  EXPECT_FALSE(d->boxes.highlighting);
  frames(2);
  EXPECT_TRUE(d->textBoxHighlightOnOpen);
  rt::headless::mouse_up(1);
  frames(1);  // the release frame postpones it too
  EXPECT_TRUE(d->textBoxHighlightOnOpen);
  frames(1);
  EXPECT_FALSE(d->textBoxHighlightOnOpen);
  EXPECT_TRUE(d->boxes.highlighting);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
}

TEST_F(FrameTest, SelectAllTimingByLayout) {
  for (bool grid : {true, false}) {
    SCOPED_TRACE(grid);
    o_messageBox* d = open_setup(grid, !grid);
    frames(1);
    EXPECT_EQ(d->textBoxHighlightOnOpen, !grid);  // the list layout's first frame picks the first row
    frames(1);
    EXPECT_FALSE(d->textBoxHighlightOnOpen);
    message_box_destroy(c().ui);
  }
}

TEST_F(FrameTest, RelayoutKeepsTheEditsSelectionSearchAndScroll) {
  own({"1", "2", "3", "4", "5", "6", "7", "8"}, 2);
  o_messageBox* d = open_stash(true);
  rt::ds_map_set(working(d), "9", 4);
  d->boxes.windowTextBox[0] = "5";
  frames(2);  // the search, then its centring
  d->myStashScrollY = 60;
  frames(1);
  const double x = d->myStashSelectedX, y = d->myStashSelectedY;
  // The window re-laid out: the buttons are made again and the set-up repeats.
  rt::with<o_button>([](o_button& b) { rt::instance_destroy(&b); });
  d->createChildButtonsTimer = 1;
  frames(4);
  EXPECT_EQ(d->createChildButtonsTimer, -1);
  EXPECT_NE(button(ButtonId::AddThread), nullptr);
  EXPECT_EQ(skeins_of(d, "9"), 4);
  EXPECT_EQ(box(0), "5");
  EXPECT_EQ(d->myStashSelectedX, x);
  EXPECT_EQ(d->myStashSelectedY, y);
  EXPECT_EQ(d->myStashScrollY, 60);
}

TEST_F(FrameTest, SchemesPickFramesAndTextColours) {
  for (int scheme : {0, 1}) {
    SCOPED_TRACE(scheme);
    c().settings.settingsToggleLightMode = scheme;
    open_stash(true);
    const rt::Sprite radio = rt::sprite_find(kSpriteRadio);
    std::vector<double> radioFrames;
    for (const auto& s : calls("draw_sprite"))
      if (s.args[0] == radio.id) radioFrames.push_back(s.args[1]);
    // DMC selected, Color not; All selected, Owned not.
    EXPECT_EQ(radioFrames, (std::vector<double>{2.0 * scheme + 1, 2.0 * scheme, 2.0 * scheme + 1, 2.0 * scheme}));
    const rt::gfx::DrawCall* label = text_call("Skeins (0)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->args[2], scheme == 1 ? 0xFFFFFF : 0);
    message_box_destroy(c().ui);
  }
}

TEST_F(FrameTest, DisabledButtonIsFadedWithoutOverlay) {
  o_messageBox* d = open_stash(true);
  const rt::Sprite s = rt::sprite_find(kSpriteSortOrder);
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    rt::gfx::recorder_clear();
    show_message_box_my_stash_draw_button(10, 10, s, 1, enabled, true, d->lightMode);
    const auto drawn = rt::gfx::recorder_calls();
    ASSERT_EQ(drawn.size(), enabled ? 2u : 1u);
    EXPECT_EQ(drawn[0].args.back(), enabled ? 1 : 0.35);
    if (enabled) {
      EXPECT_EQ(drawn[1].args[1], 4);  // the ascending overlay
    }
  }
}

}  // namespace
}  // namespace tavrin
