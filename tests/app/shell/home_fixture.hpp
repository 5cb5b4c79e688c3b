#pragma once
// A headless game showing the home screen: the controller with its palette,
// the five views laid out by hand (the work area's camera away from the room
// origin, so that positions must follow it), one drawing pass per view with
// the draw recorder on, and the pointer placed in room coordinates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "rt/loop.hpp"
#include "save_area.hpp"
#include "shell/home_screen.hpp"
#include "support/headless_program.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

namespace tavrin::test {

class HomeFixture : public SaveAreaTest {
 protected:
  static constexpr int W = 1200, H = 700;
  // The work area: port below the top panel, camera at (kCamX, kCamY).
  static constexpr double kTop = 124, kCamX = 500, kCamY = 300;

  void SetUp() override {
    SaveAreaTest::SetUp();
    ::setenv("XDG_DATA_HOME", (std::filesystem::path(dir.path()) / "data").c_str(), 1);
    ASSERT_TRUE(game.start({.width = W, .height = H, .gameData = true}));
    c = &game.controller();
    program().windowWidth = W;
    program().windowHeight = H;
    program().cursorInWindow = kViewWorkArea;
    set_colour_palette(c->schemes);
    mirror_global_button_states(c->schemes, c->settings);
    c->projectState.listTabs = rt::ds_list_create();
    c->projectState.listTabIndicesFree = rt::ds_list_create();
    c->projectState.tabIndex = -1;
    c->home.listExtractPdfImages = rt::ds_list_create();
    place(kViewTopPanel, 0, 0, W, kTop, 0, 0);
    place(kViewWorkArea, 0, kTop, W, H - kTop, kCamX, kCamY);
    place(kViewInfoPage, 0, 0, W, H, 0, 0);
    place(kViewSettingsPage, 0, 0, W, H, 0, 0);
    rt::view_set_visible(kViewTopPanel, true);
    rt::view_set_visible(kViewWorkArea, true);
    rt::gfx::recorder_set_enabled(true);
    messages0 = rt::headless::messages().size();
  }
  void TearDown() override {
    rt::gfx::recorder_set_enabled(false);
    game.stop();
    ::unsetenv("XDG_DATA_HOME");
    SaveAreaTest::TearDown();
  }

  static void place(int view, double x, double y, double w, double h, double cx, double cy) {
    rt::view_set_xport(view, static_cast<int>(x));
    rt::view_set_yport(view, static_cast<int>(y));
    rt::view_set_wport(view, static_cast<int>(w));
    rt::view_set_hport(view, static_cast<int>(h));
    rt::Camera cam = rt::camera_create();
    rt::camera_set_view_pos(cam, cx, cy);
    rt::camera_set_view_size(cam, w, h);
    rt::view_set_camera(view, cam);
  }

  // One home-screen call for the view; the calls it drew.
  std::vector<rt::gfx::DrawCall> pass(int view) {
    rt::gfx::recorder_clear();
    rt::gfx::begin_view_pass(view);
    main_control_none(*c);
    rt::gfx::end_pass();
    return rt::gfx::recorder_calls();
  }

  // The pointer over a room point of the work area (or of a view at the
  // room origin), noticed by the next frame.
  static void point_at(double rx, double ry, bool work_area = true) {
    if (work_area)
      rt::headless::mouse_move(rx - kCamX, ry - kCamY + kTop);
    else
      rt::headless::mouse_move(rx, ry);
    rt::game_step(1);
  }
  // A left click at the pointer: pressed, then released in the last frame.
  static void click() {
    rt::headless::mouse_down(rt::mb_left);
    rt::game_step(1);
    rt::headless::mouse_up(rt::mb_left);
    rt::game_step(1);
  }
  // Steps one frame so that a press or release seen earlier is over.
  static void settle() { rt::game_step(1); }

  std::vector<std::string> new_messages() const {
    const auto& all = rt::headless::messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(messages0), all.end()};
  }

  static std::vector<rt::gfx::DrawCall> named(const std::vector<rt::gfx::DrawCall>& calls, const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& k : calls)
      if (k.name == name) out.push_back(k);
    return out;
  }
  static std::vector<rt::gfx::DrawCall> sprites(const std::vector<rt::gfx::DrawCall>& calls, const char* sprite) {
    std::vector<rt::gfx::DrawCall> out;
    const double id = rt::sprite_find(sprite).id;
    for (const auto& k : named(calls, "draw_sprite_ext"))
      if (k.args[0] == id) out.push_back(k);
    return out;
  }
  static bool has_text(const std::vector<rt::gfx::DrawCall>& calls, const std::string& text) {
    for (const auto& k : calls)
      if (k.text == text) return true;
    return false;
  }

  // Work-area geometry in room coordinates.
  static constexpr double X1 = kCamX, Y1 = kCamY, W1 = W, H1 = H - kTop, R1 = X1 + W1, B1 = Y1 + H1;

  HeadlessProgram game;
  Controller* c = nullptr;
  std::size_t messages0 = 0;
};

}  // namespace tavrin::test
