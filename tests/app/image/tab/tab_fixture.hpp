#pragma once
// A headless game with an image tab in slot 0 run by the real controller:
// the buffer compression bound, the draw recorder on, and frames driven view
// by view with scripted input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/compress.h"
#include "app/lib/game_fixture.hpp"
#include "ext/compress.hpp"
#include "image/image_state.hpp"
#include "image/tab/frame_input.hpp"
#include "shell/main_control_image.hpp"
#include "image/undo_history.hpp"
#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "ui/colour_schemes.hpp"

// Layer pixel from its bytes.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// The game data the image tab draws with, without the install folder's
// large sheets: a folder of its own that links to the install folder's art.
inline std::string game_data_folder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tavrin-image-tab-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* sub : {"sprites", "fonts"}) {
      std::filesystem::remove(dir / sub);
      std::filesystem::create_directory_symlink(std::filesystem::path(TAVRIN_BIN_DIR) / sub, dir / sub);
    }
    const char* names[] = {"spr_corner_ornament", "spr_flip_button",   "spr_rotate_button", "spr_collapse_button",
                           "spr_title_tab",       "spr_info_button",   "spr_close_button",  "spr_check_box",
                           "spr_layer_eye",       "spr_fabric_tile",   "spr_tool_palette",  "spr_toggle_switch"};
    std::ifstream in(std::string(TAVRIN_BIN_DIR) + "/gamedata.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::string out = "{\"sprites\": {";
    bool first = true;
    for (const char* n : names) {
      const size_t at = text.find(std::string("\"") + n + "\"");
      if (at == std::string::npos) continue;
      out += (first ? "" : ", ") + text.substr(at, text.find('}', at) + 1 - at);
      first = false;
    }
    out += "}, \"fonts\": {";
    first = true;
    for (const char* n : {"fnt_ui", "fnt_title", "fnt_text"}) {
      const size_t at = text.find(std::string("\"") + n + "\"");
      if (at == std::string::npos) continue;
      out += (first ? "" : ", ") + text.substr(at, text.find('}', at) + 1 - at);
      first = false;
    }
    out += "}}";
    std::ofstream(dir / "gamedata.json") << out;
    return dir.string();
  }();
  return folder;
}

class TabTest : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(game_data_folder()));
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::image_tab_control() = {};
    // Top strip, work area right of a 300-pixel left pane, the left pane.
    place_views({{0, 0, 1200, 124, true}, {300, 124, 900, 516, true}, {0, 124, 300, 516, true}});
    camera(1, 300, 124);
    camera(2, 0, 124);
    tavrin::set_colour_palette(control.schemes);
    control.projectState.tabIndex = 0;
    control.projectState.targetFileTypeIndex = tavrin::kTabImage;
    tavrin::program().cursorInWindow = 1;
    rt::gfx::recorder_set_enabled(true);
  }
  void TearDown() override {
    rt::gfx::recorder_set_enabled(false);
    tavrin::ext_compress_buffers.bind(nullptr);
    HeadlessGame::TearDown();
  }
  static void camera(int view, double x, double y) { rt::camera_set_view_pos(rt::view_get_camera(view), x, y); }

  tavrin::ImageTab& tab() { return control.image[0]; }

  static rt::Surface filled(int w, int h, uint32_t v) {
    rt::Surface s = rt::surface_create(w, h);
    rt::SurfacePixels p = rt::surface_pixels(s);
    for (int64_t i = 0; i < int64_t{w} * h; ++i) std::memcpy(p.data + i * 4, &v, 4);
    return s;
  }
  static uint32_t pixel(rt::Surface s, int x, int y) { return rt::surface_getpixel_ext(s, x, y); }

  // Layers of w x h stitches (the sub-layers only up to 500), each of one
  // value, recorded as the first undo step; the chart at zoom z with its
  // top-left stitch at the work area's (x0, y0).
  void make_tab(int w, int h, double z = 1, uint32_t main = 0, uint32_t part = 0, uint32_t back = 0) {
    auto& t = tab();
    t.imageMainStitchWidth = w;
    t.imageMainStitchHeight = h;
    t.surfImageMainStitch = filled(w, h, main);
    if (w <= 500 && h <= 500) {
      t.imagePartialStitchWidth = 2 * w;
      t.imagePartialStitchHeight = 2 * h;
      t.imageBackStitchWidth = 8 * w;
      t.imageBackStitchHeight = 8 * h;
      t.surfImagePartialStitch = filled(2 * w, 2 * h, part);
      t.surfImageBackStitch = filled(8 * w, 8 * h, back);
    }
    t.imageZoomVal = z;
    t.imageInitialZoomVal = 0.5;
    t.imageMainStitchTopLeftX = kChartX;
    t.imageMainStitchTopLeftY = kChartY;
    t.listDropperColors = rt::ds_list_create();
    for (int i = 0; i < 20; ++i) rt::ds_list_add(t.listDropperColors, 0x000010 * i);
    tavrin::image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  }

  // The room point of the centre of stitch (x, y) at the tab's zoom.
  std::pair<double, double> stitch_point(double x, double y) {
    const double c = 4 * tab().imageZoomVal;
    return {tab().imageMainStitchTopLeftX + (x + 0.5) * c, tab().imageMainStitchTopLeftY + (y + 0.5) * c};
  }
  // Work-area room point to window pixels (the camera is at the port's place).
  static void move(double x, double y) { rt::headless::mouse_move(x, y); }
  void move_to_stitch(double x, double y) {
    const auto [px, py] = stitch_point(x, y);
    move(px, py);
  }

  // One frame: input latched, then the controller's call for each view.
  void frame(std::initializer_list<int> views = {0, 1, 2}) {
    rt::game_step(1);
    rt::gfx::recorder_clear();
    for (int v : views) call(v);
  }
  void call(int view) {
    rt::gfx::begin_view_pass(view);
    tavrin::main_control_image(control);
    rt::gfx::end_pass();
  }
  void frames(int n, std::initializer_list<int> views = {0, 1, 2}) {
    for (int i = 0; i < n; ++i) frame(views);
  }
  // A frame with the key tapped: down, then up in the next frame.
  void tap(int vk) {
    rt::headless::key_down(vk);
    frame();
    rt::headless::key_up(vk);
    frame();
  }
  void click() {
    rt::headless::mouse_down(1);
    frame();
    rt::headless::mouse_up(1);
    frame();
  }

  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name) out.push_back(d);
    return out;
  }
  static void clear_drawn() { rt::gfx::recorder_clear(); }

  static constexpr double kChartX = 400, kChartY = 200;
};
