#pragma once
// A build tab installed through the project loader in slot 0 and run by the
// real controller, with the game data, the draw recorder and frames driven
// view by view with scripted input.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/build/build_fixture.hpp"
#include "build/tab/frame_input.hpp"
#include "build/view/cell_painter.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "shell/build/main_control_build.hpp"
#include "ui/button.hpp"
#include "ui/colour_schemes.hpp"

class BuildTabTest : public BuildModel {
 protected:
  void SetUp() override {
    BuildModel::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
    tavrin::build_tab_control() = {};
    tavrin::image_tab_control() = {};
    // Top panel, work area right of a 300-pixel left pane, the left pane.
    place_views({{0, 0, 1200, 124, true}, {300, 124, 900, 516, true}, {0, 124, 300, 516, true}});
    camera(1, 300, 124);
    camera(2, 0, 124);
    tavrin::set_colour_palette(control.schemes);
    control.projectState.targetFileTypeIndex = tavrin::kTabBuild;
    tavrin::program().cursorInWindow = 1;
    rt::gfx::recorder_set_enabled(true);
  }
  void TearDown() override {
    rt::gfx::recorder_set_enabled(false);
    BuildModel::TearDown();
  }
  static void camera(int view, double x, double y) { rt::camera_set_view_pos(rt::view_get_camera(view), x, y); }

  // The 40 x 30 chart: 36 x 26 stitches inside a margin of 2; colour A
  // everywhere but a bare cell at (5, 5) and quarters (A top-left, B
  // bottom-right) at (7, 5); (3, 3) completed. Drawn at 16 pixels a stitch
  // from the work area's (400, 200).
  tavrin::BuildTab& small_chart() {
    buildtest::Chart ch(36, 26, 2, 2, 2, 2);
    ch.cell(3, 3) = 0;
    ch.cell(5, 3) = 0;
    ch.quarters(5, 3, {buildtest::opaque(buildtest::kA), 0, 0, buildtest::opaque(buildtest::kB)});
    ch.completed[{3, 3}] = 1;
    tavrin::BuildTab& t = install(ch);
    place_chart(16, 4);
    return t;
  }
  void place_chart(double cell, double val) {
    tavrin::BuildTab& t = tab();
    t.buildCellSize = cell;
    t.buildCellSizeVal = val;
    t.buildMainStitchTopLeftX = kChartX;
    t.buildMainStitchTopLeftY = kChartY;
    t.buildMainStitchTotalWidth = t.buildMainStitchWidth * cell;
    t.buildMainStitchTotalHeight = t.buildMainStitchHeight * cell;
    t.buildLastRecTopLeftXArray = t.buildLastRecTopLeftYArray = -1;
  }
  // The room point of the centre of padded cell (x, y).
  std::pair<double, double> cell_point(int x, int y) {
    const double c = tab().buildCellSize;
    return {tab().buildMainStitchTopLeftX + (x + 0.5) * c, tab().buildMainStitchTopLeftY + (y + 0.5) * c};
  }
  // A work-area room point to the window pixel under it.
  static void move(double x, double y) {
    const rt::Camera cam = rt::view_get_camera(1);
    rt::headless::mouse_move(x - rt::camera_get_view_x(cam) + rt::view_get_xport(1),
                             y - rt::camera_get_view_y(cam) + rt::view_get_yport(1));
  }
  void move_to_cell(int x, int y) {
    const auto [px, py] = cell_point(x, y);
    move(px, py);
  }

  // One frame: input latched, then the controller's call for each view.
  void frame(std::initializer_list<int> views = {0, 1, 2}) {
    rt::game_step(1);
    rt::gfx::recorder_clear();
    for (int v : views) call(v);
  }
  static void call(int view) {
    rt::gfx::begin_view_pass(view);
    tavrin::main_control_build(*tavrin::program().control);
    rt::gfx::end_pass();
  }
  // A key down for one frame, then up for one.
  void tap(int vk) {
    rt::headless::key_down(vk);
    frame();
    rt::headless::key_up(vk);
    frame();
  }
  tavrin::o_button* button(tavrin::ButtonId id, double alpha) {
    auto* b = tavrin::instance_create<tavrin::o_button>(-500, -500);
    b->ID = tavrin::id_value(id);
    b->imageAlpha = alpha;
    return b;
  }

  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name, int view = 1) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name && (view < 0 || d.view == view)) out.push_back(d);
    return out;
  }
  static std::vector<std::string> texts(int view = 1) {
    std::vector<std::string> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (!d.text.empty() && (view < 0 || d.view == view)) out.push_back(d.text);
    return out;
  }
  static bool has_text(const std::string& s, int view = 1) {
    for (const std::string& t : texts(view))
      if (t == s) return true;
    return false;
  }
  size_t undo_steps() { return tab().listBuildCompressedUndoRedo.size(); }

  static constexpr double kChartX = 400, kChartY = 200;
};
