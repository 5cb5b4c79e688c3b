// The safe-mode screen: word wrap of the crash log and its corner ornaments.
#include <gtest/gtest.h>

#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/graphics.hpp"
#include "rt/loop.hpp"
#include "shell/safe_mode_screen.hpp"

namespace tavrin {
namespace {

// Every character 10 pixels wide.
double ten_per_char(const std::string& s) { return 10.0 * static_cast<double>(rt::string_length(s)); }

TEST(SafeModeWrap, LinesBreakAtTheWidthAndStopAtFive) {
  struct Case { std::string text; double width; std::vector<std::string> want; };
  const Case cases[] = {
      {"abc", 30, {"abc"}},
      {"abcd", 30, {"abc", "d"}},
      {"ab cd ef", 30, {"ab ", "cd ", "ef"}},
      {"aaabbbcccdddeee", 30, {"aaa", "bbb", "ccc", "ddd", "eee"}},
      {"aaabbbcccdddeeefff", 30, {"aaa", "bbb", "ccc", "ddd", "..."}},
      {"aaaabbbbccccddddeeeeffff", 40, {"aaaa", "bbbb", "cccc", "dddd", "e..."}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 30, {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
      {"", 30, {""}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(wrap_error_log(k.text, k.width, ten_per_char), k.want);
  }
}

TEST(SafeModeScreen, DrawsTheCornerOrnamentsOfTheGameData) {
  ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
  const rt::Sprite ornament = rt::sprite_find(kCornerOrnamentSprite);
  ASSERT_TRUE(rt::sprite_exists(ornament));
  Controller c;
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  main_control_safe_mode(c);
  rt::gfx::recorder_set_enabled(false);
  const double vw = rt::window_get_width(), vh = rt::window_get_height();
  std::vector<std::vector<double>> drawn;
  for (const auto& call : rt::gfx::recorder_calls())
    if (call.name == "draw_sprite_ext") drawn.push_back(call.args);
  const double id = ornament.id;
  const std::vector<std::vector<double>> want = {
      {id, 0, 15, 15, 0.25, 0.25, 0, 0xFFFFFF, 1},
      {id, 0, vw - 15, vh - 15, 0.25, 0.25, 180, 0xFFFFFF, 1},
  };
  EXPECT_EQ(drawn, want);
  EXPECT_FALSE(rt::gpu_get_texfilter());
}

}  // namespace
}  // namespace tavrin
