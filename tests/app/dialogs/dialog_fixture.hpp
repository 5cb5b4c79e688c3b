#pragma once
// A headless game with the work-area view, a controller whose colour schemes
// are set, and helpers to step frames, press keys and click.
#include <gtest/gtest.h>

#include "app/shell/save_area.hpp"
#include "dialogs/actions.hpp"
#include "dialogs/message_box.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "support/headless_program.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/button.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

class DialogTest : public SaveAreaTest {
 protected:
  void SetUp() override {
    SaveAreaTest::SetUp();
    game.start({.width = 1280, .height = 720});
    camera = rt::camera_create();
    rt::view_set_camera(kViewWorkArea, camera);
    rt::view_set_visible(kViewWorkArea, true);
    rt::view_set_wport(kViewWorkArea, 1280);
    rt::view_set_hport(kViewWorkArea, 720);
    move_camera(0, 0, 1280, 720);
    program().cursorInWindow = 1;
    set_colour_palette(c().schemes);
    rt::gfx::recorder_set_enabled(true);
  }
  void TearDown() override {
    message_box_destroy(c().ui);
    game.stop();
    SaveAreaTest::TearDown();
  }
  void move_camera(double x, double y, double w, double h) {
    rt::camera_set_view_pos(camera, x, y);
    rt::camera_set_view_size(camera, w, h);
  }
  Controller& c() { return game.controller(); }
  // Steps n frames; the recorder then holds the calls of the last one.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) {
      rt::gfx::recorder_clear();
      rt::game_step(1);
    }
  }
  // Opens the dialog and steps until its body has run once.
  o_messageBox* open_live(const std::string& text, int kind) {
    o_messageBox* d = show_message_box(c().ui, text, static_cast<DialogKind>(kind));
    frames(17);
    return d;
  }
  // A key pressed in one frame and released in the next.
  static void tap(int vk) {
    rt::headless::key_down(vk);
    frames(1);
    rt::headless::key_up(vk);
    frames(1);
  }
  // The pointer moved to (x, y) of view 1 (the camera at the origin, the
  // port at the window's top-left) and the left button pressed and released.
  static void click(double x, double y) {
    rt::headless::mouse_move(x, y);
    rt::headless::mouse_down(1);
    frames(1);
    rt::headless::mouse_up(1);
    frames(1);
  }
  static int count_buttons() { return rt::instance_number<o_button>(); }
  static o_button* button(ButtonId id) {
    o_button* found = nullptr;
    rt::with<o_button>([&](o_button& b) {
      if (b.ID == id_value(id)) found = &b;
    });
    return found;
  }
  // Calls of the last frame's work-area pass with that name.
  static std::vector<rt::gfx::DrawCall> calls(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name && d.view == kViewWorkArea) out.push_back(d);
    return out;
  }
  static bool drew_text(const std::string& text) {
    for (const auto& d : calls("draw_text_colour"))
      if (d.text == text) return true;
    return false;
  }

  test::HeadlessProgram game;
  rt::Camera camera;
};

}  // namespace tavrin
