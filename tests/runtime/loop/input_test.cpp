// Keyboard and mouse snapshot, typed text and the SDL key mapping.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "rt/loop.hpp"

namespace {

// Feeds the runtime made-up keyboard, mouse, text and window events through rt::headless and
// checks what the game-side queries report. A key, button, wheel or text event queued by a test
// becomes visible to the queries after the next game_step, so each check follows a step. Window
// size, cursor and clipboard calls are read back with no step between. The fixture gives each of
// its tests a game of its own, while the key mapping is a plain function and is tested without
// one.
class Input : public ::testing::Test {
 protected:
  void SetUp() override { rt::game_start({}, {}); }
  void TearDown() override { rt::game_shutdown(); }
};

TEST(KeyMapping, SdlKeysBecomeVirtualKeyNumbers) {
  struct Case {
    int sdl;
    int vk;
  };
  // Letters map to the capital's code: SDLK_a is 97 and becomes 65. Both Enter keys share 13, but
  // keypad digits stay apart from the top row, so 0 is 48 there and 96 on the keypad. Left and
  // right modifiers keep separate numbers, and a key with no mapping gives 0.
  const Case cases[] = {
      {SDLK_a, 65},          {SDLK_z, 90},           {SDLK_0, 48},          {SDLK_9, 57},
      {SDLK_F1, 112},        {SDLK_F12, 123},        {SDLK_RETURN, 13},     {SDLK_KP_ENTER, 13},
      {SDLK_ESCAPE, 27},     {SDLK_SPACE, 32},       {SDLK_BACKSPACE, 8},   {SDLK_TAB, 9},
      {SDLK_DELETE, 46},     {SDLK_INSERT, 45},      {SDLK_HOME, 36},       {SDLK_END, 35},
      {SDLK_PAGEUP, 33},     {SDLK_PAGEDOWN, 34},    {SDLK_LEFT, 37},       {SDLK_UP, 38},
      {SDLK_RIGHT, 39},      {SDLK_DOWN, 40},        {SDLK_LSHIFT, 160},    {SDLK_RSHIFT, 161},
      {SDLK_LCTRL, 162},     {SDLK_RCTRL, 163},      {SDLK_LALT, 164},      {SDLK_RALT, 165},
      {SDLK_KP_0, 96},       {SDLK_KP_5, 101},       {SDLK_KP_9, 105},      {SDLK_KP_PLUS, 107},
      {SDLK_KP_MINUS, 109},  {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_DIVIDE, 111}, {SDLK_KP_PERIOD, 110},
      {SDLK_MINUS, 189},     {SDLK_EQUALS, 187},     {SDLK_COMMA, 188},     {SDLK_PERIOD, 190},
      {SDLK_SLASH, 191},     {SDLK_SEMICOLON, 186},  {SDLK_QUOTE, 222},     {SDLK_BACKQUOTE, 192},
      {SDLK_LEFTBRACKET, 219}, {SDLK_RIGHTBRACKET, 221}, {SDLK_BACKSLASH, 220}, {SDLK_CAPSLOCK, 20},
      {SDLK_APPLICATION, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::vk_from_sdl_keycode(c.sdl), c.vk) << "SDL key " << c.sdl;
}

TEST_F(Input, PressedHeldAndReleasedFollowTheFrames) {
  // The headless calls take virtual key numbers, so 'S' (83) goes in as it is, without the SDL
  // mapping.
  rt::headless::key_down('S');
  rt::game_step();
  EXPECT_TRUE(rt::keyboard_check_pressed('S'));
  EXPECT_TRUE(rt::keyboard_check('S'));
  EXPECT_TRUE(rt::keyboard_check(rt::vk_anykey));
  EXPECT_FALSE(rt::keyboard_check(rt::vk_nokey));
  EXPECT_EQ(rt::keyboard_key(), 'S');
  // With no new event the pressed edge lapses after its one frame, while the held state stays
  // until key_up.
  rt::game_step();
  EXPECT_FALSE(rt::keyboard_check_pressed('S'));
  EXPECT_TRUE(rt::keyboard_check('S'));
  rt::headless::key_up('S');
  rt::game_step();
  EXPECT_TRUE(rt::keyboard_check_released('S'));
  EXPECT_FALSE(rt::keyboard_check('S'));
  // keyboard_key falls back to 0 once nothing is held; keyboard_lastkey goes on naming the
  // released key.
  EXPECT_EQ(rt::keyboard_key(), 0);
  EXPECT_EQ(rt::keyboard_lastkey(), 'S');
  // Down and up inside one frame: both edges, not held.
  rt::headless::key_down('T');
  rt::headless::key_up('T');
  rt::game_step();
  EXPECT_TRUE(rt::keyboard_check_pressed('T'));
  EXPECT_TRUE(rt::keyboard_check_released('T'));
  EXPECT_FALSE(rt::keyboard_check('T'));
}

TEST_F(Input, SideKeysDriveTheGenericModifier) {
  rt::headless::key_down(rt::vk_lcontrol);
  rt::headless::key_down(rt::vk_rcontrol);
  rt::game_step();
  EXPECT_TRUE(rt::keyboard_check(rt::vk_control));
  EXPECT_TRUE(rt::keyboard_check_pressed(rt::vk_control));
  // Releasing one side gives no generic edge: vk_control counts as released only when the last
  // side goes up.
  rt::headless::key_up(rt::vk_lcontrol);
  rt::game_step();
  EXPECT_TRUE(rt::keyboard_check(rt::vk_control));  // the right one is still down
  EXPECT_FALSE(rt::keyboard_check_released(rt::vk_control));
  rt::headless::key_up(rt::vk_rcontrol);
  rt::game_step();
  EXPECT_FALSE(rt::keyboard_check(rt::vk_control));
  EXPECT_TRUE(rt::keyboard_check_released(rt::vk_control));
}

TEST_F(Input, KeyboardClearForgetsAKey) {
  rt::headless::key_down(rt::vk_escape);
  rt::game_step();
  // The clear acts at once, with no step between, and drops the pressed edge along with the held
  // state.
  rt::keyboard_clear(rt::vk_escape);
  EXPECT_FALSE(rt::keyboard_check(rt::vk_escape));
  EXPECT_FALSE(rt::keyboard_check_pressed(rt::vk_escape));
}

TEST_F(Input, TypedTextGathersInKeyboardString) {
  rt::headless::type_text("Grün");
  rt::game_step();
  EXPECT_EQ(rt::keyboard_string(), "Grün");
  EXPECT_EQ(rt::keyboard_lastchar(), "n");
  // Down, up, down makes two presses within one frame, and each takes one character: "Grün"
  // becomes "Grü", then "Gr".
  rt::headless::key_down(rt::vk_backspace);
  rt::headless::key_up(rt::vk_backspace);
  rt::headless::key_down(rt::vk_backspace);
  rt::game_step();
  EXPECT_EQ(rt::keyboard_string(), "Gr");  // the two-byte ü went whole
  rt::headless::type_text("€");
  rt::game_step();
  EXPECT_EQ(rt::keyboard_lastchar(), "€");
  // keyboard_string gives a reference that can be assigned, so "Gr€" is emptied here and the
  // length below counts only the new text.
  rt::keyboard_string() = "";
  rt::headless::type_text(std::string(1100, 'x'));
  rt::game_step();
  // The string is capped at 1024 bytes, so 76 of the 1100 are dropped. All are the same letter, so
  // this does not show which end is kept.
  EXPECT_EQ(rt::keyboard_string().size(), 1024u);
}

TEST_F(Input, MouseButtonsAndWheel) {
  rt::headless::mouse_down(rt::mb_right);
  rt::headless::mouse_wheel(-1);
  rt::game_step();
  EXPECT_TRUE(rt::mouse_check_button_pressed(rt::mb_right));
  EXPECT_TRUE(rt::mouse_check_button(rt::mb_any));
  EXPECT_FALSE(rt::mouse_check_button(rt::mb_left));
  EXPECT_TRUE(rt::mouse_wheel_down());
  EXPECT_FALSE(rt::mouse_wheel_up());
  rt::headless::mouse_up(rt::mb_right);
  rt::game_step();
  EXPECT_TRUE(rt::mouse_check_button_released(rt::mb_right));
  EXPECT_TRUE(rt::mouse_check_button(rt::mb_none));
  // Like a pressed edge, the wheel direction lasts one frame.
  EXPECT_FALSE(rt::mouse_wheel_down());
}

TEST_F(Input, WindowStateCursorAndClipboard) {
  rt::headless::set_window_size(1300, 700);
  EXPECT_EQ(rt::window_get_width(), 1300);
  EXPECT_EQ(rt::window_get_height(), 700);
  rt::window_set_min_width(1200);
  rt::window_set_size(800, 900);
  // The minimum width lifts the requested 800 to 1200, while the height of 900 goes through
  // unchanged.
  EXPECT_EQ(rt::window_get_width(), 1200);
  EXPECT_EQ(rt::window_get_height(), 900);
  rt::window_set_caption("Tavrin");
  EXPECT_EQ(rt::window_get_caption(), "Tavrin");
  EXPECT_EQ(rt::window_handle(), "0000000000000000");
  rt::headless::set_minimized(true);
  EXPECT_TRUE(rt::window_is_minimized());
  rt::window_set_cursor(rt::cr_handpoint);
  EXPECT_EQ(rt::window_get_cursor(), rt::cr_handpoint);
  EXPECT_FALSE(rt::clipboard_has_text());
  rt::clipboard_set_text("line\r\nnext");
  EXPECT_TRUE(rt::clipboard_has_text());
  EXPECT_EQ(rt::clipboard_get_text(), "line\r\nnext");
  // Whatever bytes another program left, the text read is well-formed.
  rt::clipboard_set_text("a\xFF" "b");
  // The byte FF cannot occur in UTF-8 and reads back as U+FFFD, the bytes EF BF BD. The literals
  // are split because b is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(rt::clipboard_get_text(), "a\xEF\xBF\xBD" "b");
}

}  // namespace
