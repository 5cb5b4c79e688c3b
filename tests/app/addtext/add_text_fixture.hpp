#pragma once
// A headless game with the work-area view (camera at the origin, 1280 x 720),
// the game data loaded, a controller with its colour schemes and the font
// catalogue, a dialog state, and a host instance that runs a test's body in
// every work-area pass: the controls read the pointer as the dialog does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_state.hpp"
#include "app/shell/save_area.hpp"
#include "dialogs/message_box.hpp"
#include "rt/files.hpp"
#include "rt/game.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "rt/loop.hpp"
#include "support/headless_program.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

namespace tavrin::test {

class AddTextHost : public rt::Instance {
 public:
  static constexpr const char* object_name = "test_add_text_host";
  std::function<void()> body;
  void on_draw() override {
    if (rt::loop_view_current() == kViewWorkArea && body) body();
  }
};

// The fonts folder of the test program's install folder: the catalogue faces
// the tests draw with, linked from the real install folder, and the damaged
// files the tests write.
inline std::string test_fonts_dir() { return rt::working_directory() + "fonts/"; }
inline void link_test_font(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(test_fonts_dir(), ec);
  const fs::path from = fs::path(TAVRIN_BIN_DIR) / "fonts" / file, to = fs::path(test_fonts_dir()) / file;
  if (fs::exists(from) && !fs::exists(to)) fs::create_symlink(from, to, ec);
}
inline bool catalogue_font_installed(const std::string& file) {
  return std::filesystem::exists(std::filesystem::path(TAVRIN_BIN_DIR) / "fonts" / file);
}

class AddTextTest : public SaveAreaTest {
 protected:
  void SetUp() override {
    SaveAreaTest::SetUp();
    ASSERT_TRUE(game.start({.width = 1280, .height = 720, .gameData = gameData}));
    camera = rt::camera_create();
    rt::view_set_camera(kViewWorkArea, camera);
    rt::view_set_visible(kViewWorkArea, true);
    rt::view_set_wport(kViewWorkArea, 1280);
    rt::view_set_hport(kViewWorkArea, 720);
    rt::camera_set_view_pos(camera, 0, 0);
    rt::camera_set_view_size(camera, 1280, 720);
    program().cursorInWindow = 1;
    set_colour_palette(c().schemes);
    add_text_set_fonts(c().addText);
    for (const char* f : {"Silkscreen.ttf", "DejaVuSans.ttf", "PressStart2P.ttf"}) link_test_font(f);
    host = rt::instance_create_depth<AddTextHost>(0, 0, 0);
    rt::gfx::recorder_set_enabled(true);
  }
  void TearDown() override {
    for (int b : {1, 3})
      if (rt::mouse_check_button(b)) rt::headless::mouse_up(b);
    rt::gfx::recorder_set_enabled(false);
    d.reset();
    game.stop();
    SaveAreaTest::TearDown();
  }
  Controller& c() { return game.controller(); }
  AddTextState& s() { return c().addText; }
  MessageBoxState& dlg() { return *d; }
  // The body run in every work-area pass, with the interface font current.
  void run(std::function<void()> body) {
    host->body = [body = std::move(body)] {
      rt::draw_set_font(rt::font_find("fnt_text"));
      rt::draw_set_halign(rt::fa_left);
      rt::draw_set_valign(rt::fa_top);
      body();
    };
  }
  // Steps n frames; the recorder then holds the last frame's calls.
  static void frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      rt::gfx::recorder_clear();
      rt::game_step(1);
    }
  }
  static void move(double x, double y) { rt::headless::mouse_move(x, y); }
  static void down() { rt::headless::mouse_down(1); }
  static void up() { rt::headless::mouse_up(1); }
  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& call : rt::gfx::recorder_calls())
      if (call.name == name) out.push_back(call);
    return out;
  }
  // The recorded calls of the name drawn into the surface.
  static std::vector<rt::gfx::DrawCall> drawn_into(const std::string& name, rt::Surface target) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& call : drawn(name))
      if (call.target == target) out.push_back(call);
    return out;
  }
  static const rt::gfx::DrawCall* text_call(const std::string& text) {
    for (const auto& call : rt::gfx::recorder_calls())
      if (call.name.rfind("draw_text", 0) == 0 && call.text == text) return &call;
    return nullptr;
  }

  // The sprites and fonts of the game data (slow to load under the
  // sanitizers); tests that draw none of them go without.
  bool gameData = true;
  HeadlessProgram game;
  rt::Camera camera;
  std::unique_ptr<MessageBoxState> d = std::make_unique<MessageBoxState>();
  AddTextHost* host = nullptr;
};

}  // namespace tavrin::test
