#pragma once
// A headless game with the program's first views: 0 the top panel, 1 the
// work area, 2 the left pane, each with a camera the size of its port, and
// the controller bound as control.
#include <gtest/gtest.h>

#include "rt/gfx_view.hpp"
#include "support/headless_program.hpp"

class HeadlessGame : public ::testing::Test {
 protected:
  struct Port {
    int x, y, w, h;
    bool visible;
  };
  void SetUp() override {
    game.start({.width = window_width, .height = window_height});
    place_views({{0, 0, 1200, 40, true}, {300, 40, 900, 600, true}, {0, 40, 300, 600, true}});
  }
  void TearDown() override { game.stop(); }
  void place_views(std::initializer_list<Port> ports) {
    int v = 0;
    for (const Port& p : ports) {
      rt::view_set_visible(v, p.visible);
      rt::view_set_xport(v, p.x);
      rt::view_set_yport(v, p.y);
      rt::view_set_wport(v, p.w);
      rt::view_set_hport(v, p.h);
      if (!rt::camera_exists(rt::view_get_camera(v))) rt::view_set_camera(v, rt::camera_create());
      rt::camera_set_view_pos(rt::view_get_camera(v), 0, 0);
      rt::camera_set_view_size(rt::view_get_camera(v), p.w, p.h);
      ++v;
    }
  }
  // One frame with the keys held down in it (they go down at its start and
  // stay down until released).
  static void step() { rt::game_step(); }

  int window_width = 1200;
  int window_height = 640;
  tavrin::test::HeadlessProgram game;
  tavrin::Controller& control = game.controller();
};
