/*
 * Checks how key presses become text, by driving a headless game one frame at a time. A key set
 * down or up through rt::headless counts from the next step(), so each test changes the keys,
 * steps, and only then calls the function under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.hpp"
#include "lib/keys.hpp"

using namespace tavrin;

namespace {

class Keys : public HeadlessGame {
 protected:
  // Presses the keys together in one frame and reads the typed character.
  std::string typed(const std::vector<int>& keys, bool shift) {
    if (shift) rt::headless::key_down(rt::vk_shift);
    for (int k : keys) rt::headless::key_down(k);
    step();
    std::string c = get_valid_key_pressed();
    for (int k : keys) rt::headless::key_up(k);
    if (shift) rt::headless::key_up(rt::vk_shift);
    // The extra frame lets the releases take effect, so the next case sees fresh presses and not
    // held keys.
    step();
    return c;
  }
};

}  // namespace

TEST_F(Keys, OneCharacterPerFrameInTestOrder) {
  struct Case {
    std::vector<int> keys;
    bool shift;
    std::string result;
  };
  // With several keys down the order of testing decides, not the order of pressing: B and A give
  // "a", and 5 with space gives "5". Shift changes letters and key 189, but 7 stays "7".
  const Case cases[] = {
      {{'B', 'A'}, false, "a"}, {{'Q'}, true, "Q"},     {{'Z'}, false, "z"},      {{'5', rt::vk_space}, false, "5"},
      {{'7'}, true, "7"},      {{189}, true, "_"},     {{189}, false, "-"},      {{rt::vk_space}, true, " "},
      {{rt::vk_f1}, false, ""}, {{rt::vk_numpad0 + 3}, false, ""}, {{}, false, ""}, {{'0', 189}, false, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(typed(c.keys, c.shift), c.result) << c.keys.size() << " keys";
}

TEST_F(Keys, HoldingAKeyDoesNotRepeatIt) {
  rt::headless::key_down('K');
  step();
  EXPECT_EQ(get_valid_key_pressed(), "k");
  step();
  EXPECT_EQ(get_valid_key_pressed(), "");
  rt::headless::key_up('K');
}

TEST_F(Keys, IdentifyKeyboardKeyEditsTheCallersText) {
  std::string text;
  double timer = 0;
  rt::headless::key_down(rt::vk_backspace);
  step();
  identify_keyboard_key(text, timer, true);
  EXPECT_EQ(text, "");
  // Backspace sets the timer to 35 even when there is nothing to delete.
  EXPECT_EQ(timer, 35);
  rt::headless::key_up(rt::vk_backspace);

  rt::headless::type_text("é");
  rt::headless::key_down('E');
  step();
  // The timer still holds 35 from the backspace, so it is cleared to show that typing leaves it
  // alone.
  timer = 0;
  identify_keyboard_key(text, timer, false);
  EXPECT_EQ(text, "é");
  EXPECT_EQ(timer, 0);
  rt::headless::key_up('E');

  rt::headless::key_down(rt::vk_enter);
  step();
  identify_keyboard_key(text, timer, true);
  EXPECT_EQ(text, "é");
  EXPECT_EQ(timer, 0);
  rt::headless::key_up(rt::vk_enter);

  rt::headless::key_down(rt::vk_backspace);
  step();
  identify_keyboard_key(text, timer, true);
  EXPECT_EQ(text, "");  // one character, not one byte
  rt::headless::key_up(rt::vk_backspace);
}
