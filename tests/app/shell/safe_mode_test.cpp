// The safe-mode screen: word wrap of the crash log and its corner ornaments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "rt/game.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/graphics.hpp"
#include "rt/headless.hpp"
#include "rt/http.hpp"
#include "rt/loop.hpp"
#include "rt/window.hpp"
#include "save_area.hpp"
#include "shell/safe_mode_screen.hpp"
#include "shell/update_check.hpp"
#include "support/headless_program.hpp"

namespace tavrin {
namespace {

// Every character 10 pixels wide.
double ten_per_char(const std::string& s) { return 10.0 * static_cast<double>(rt::string_length(s)); }

TEST(SafeModeWrap, LinesBreakAtTheWidthAndStopAtFive) {
  struct Case { std::string text; double width; std::vector<std::string> want; };
  // At 10 pixels a character, a width of 30 holds three characters. A break at a space leaves the
  // space at the end of the line, as in "ab ". Fifteen characters fill five lines exactly;
  // eighteen would need a sixth, so the fifth becomes "...". At width 40 the dots take 30 pixels
  // and leave room for one letter, "e...". The accented row has four characters of two bytes each
  // and must be cut between characters. Empty text still gives one empty line.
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
  // The recorder is on only around this one call, so the list holds nothing but what the screen
  // itself drew.
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  main_control_safe_mode(c);
  rt::gfx::recorder_set_enabled(false);
  const double vw = rt::window_get_width(), vh = rt::window_get_height();
  std::vector<std::vector<double>> drawn;
  for (const auto& call : rt::gfx::recorder_calls())
    if (call.name == "draw_sprite_ext") drawn.push_back(call.args);
  const double id = ornament.id;
  // The arguments are sprite, frame, x, y, the two scales, rotation, colour and alpha. The second
  // ornament is the first one turned by 180 degrees, so both sit 15 pixels in from opposite
  // corners.
  const std::vector<std::vector<double>> want = {
      {id, 0, 15, 15, 0.25, 0.25, 0, 0xFFFFFF, 1},
      {id, 0, vw - 15, vh - 15, 0.25, 0.25, 180, 0xFFFFFF, 1},
  };
  EXPECT_EQ(drawn, want);
  // Texture filtering must be off again when the screen is done, or later drawing would inherit
  // it.
  EXPECT_FALSE(rt::gpu_get_texfilter());
}

// The update check of safe mode finds a newer version: the screen offers it
// by name, and the hand over its buttons goes once the pointer leaves them.
class SafeModeOffer : public SaveAreaTest {
 protected:
  void SetUp() override {
    // The base class comes first: the game must find TAVRIN_SAVE_AREA already set when it starts.
    SaveAreaTest::SetUp();
    ::setenv("TAVRIN_UPDATE_MANIFEST_URL", "https://updates.invalid/version.json", 1);
    std::filesystem::create_directories(install / "Updater/Version");
    ASSERT_TRUE(game.start({.graphics = false, .gameData = true}));
    c = &game.controller();
    // As text, 2.10.0 sorts before 2.9.9, so the offer appears only if the parts are compared as
    // numbers (10 against 9).
    program().tavrin_version = "2.9.9";
    program().tavrin_safe_mode = true;
    // The manifest is put in place by hand. A host under .invalid never resolves, so the check can
    // only learn of the new version from this local copy.
    std::ofstream(update_manifest_path(*c), std::ios::binary)
        << R"({"download_url": "https://updates.invalid/Tavrin.zip", "version": "2.10.0", "release_notes": ""})";
  }
  void TearDown() override {
    // The game stops while the save area variable is still set; the base class clears it
    // afterwards.
    game.stop();
    ::unsetenv("TAVRIN_UPDATE_MANIFEST_URL");
    SaveAreaTest::TearDown();
  }
  // One frame of the controller with the pointer at (x, y).
  void frame_at(double x, double y) {
    // The pointer moves before the step, so that the step and the drawing after it both work with
    // the new position.
    rt::headless::mouse_move(x, y);
    rt::game_step();
    c->draw();
  }
  // Members are initialised in the order they are declared, so install must stay above game, which
  // takes its path.
  const std::filesystem::path install = std::filesystem::path(dir.path()) / "install/";
  test::HeadlessProgram game{install.string()};
  Controller* c = nullptr;
};

TEST_F(SafeModeOffer, NamesTheVersionAndTheHandGoesWithThePointer) {
  update_check(*c);
  ASSERT_TRUE(c->safeMode.safeModeUpdateAvailable);
  frame_at(0, 300);  // the first frame fits the views to the window
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  frame_at(0, 300);
  rt::gfx::recorder_set_enabled(false);
  bool named = false;
  std::map<std::string, std::pair<double, double>> at;  // where each label was drawn
  for (const auto& call : rt::gfx::recorder_calls()) {
    if (call.name != "draw_text") continue;
    named = named || call.text == "Version 2.10.0 available!";
    // The recorded text positions serve as pointer targets below, which saves the test from
    // repeating the layout. A label drawn twice would keep its last position.
    at[call.text] = {call.args[0], call.args[1]};
  }
  EXPECT_TRUE(named) << "no version line";

  for (const std::string what : {"Update", "Clear Error"}) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(at.count(what));
    frame_at(at[what].first, at[what].second);
    EXPECT_EQ(rt::window_get_cursor(), rt::cr_drag);
    // The pointer rests away from the buttons for eight frames before the cursor is checked, so
    // the hand need not vanish in the very next frame.
    for (int i = 0; i < 8; ++i) frame_at(at["Update"].first, 300);
    EXPECT_EQ(rt::window_get_cursor(), rt::cr_default);
  }
}

}  // namespace
}  // namespace tavrin
