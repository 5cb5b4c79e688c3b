#pragma once
// The export fixture's game (the program's whole game data with the real
// fonts, the DMC catalogue, a chart in slot 0) with the image tab's views,
// run by the real controller frame by frame with scripted input and the draw
// recorder on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/compress.h"
#include "app/export/export_fixture.hpp"
#include "dialogs/message_box.hpp"
#include "export/chart_export.hpp"
#include "ext/compress.hpp"
#include "image/image_state.hpp"
#include "image/tab/frame_input.hpp"
#include "shell/main_control_image.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/headless.hpp"
#include "rt/instance.hpp"
#include "rt/input.hpp"
#include "rt/value.hpp"
#include "ui/colour_schemes.hpp"
#include "support/temp_dir.hpp"

class ChartTest : public ExportTest {
 protected:
  void SetUp() override {
    ::setenv("TAVRIN_SAVE_AREA", saveArea.path().c_str(), 1);
    ExportTest::SetUp();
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
    rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& d) { rt::instance_destroy(&d); });
    tavrin::ext_compress_buffers.bind(nullptr);
    ExportTest::TearDown();
    ::unsetenv("TAVRIN_SAVE_AREA");
  }
  static void camera(int view, double x, double y) { rt::camera_set_view_pos(rt::view_get_camera(view), x, y); }

  // The export fixture's chart at zoom z with its top-left stitch at
  // (kChartX, kChartY).
  void make_chart(int w, int h, double z = 1) {
    ExportTest::make_chart(w, h);
    tavrin::ImageTab& t = tab();
    t.imageZoomVal = z;
    t.imageInitialZoomVal = z;
    t.imageSetInitialZoomVal = false;
    t.imageMainStitchTopLeftX = kChartX;
    t.imageMainStitchTopLeftY = kChartY;
  }
  // n catalogue threads in the chart: thread i fills column i (wrapping).
  void use_threads(int n) {
    for (int i = 0; i < n; ++i) add_colour(thread(i), i, 1);
    for (int y = 0; y < tab().imageMainStitchHeight; ++y)
      for (int x = 0; x < tab().imageMainStitchWidth; ++x) set_full(x, y, opaque(thread(x % n)));
    tab().imageTotalUniqueColors = {double(n), double(n), 0, 0};
    tab().imageTotalUniqueColorsUnknown = false;
  }

  static void move(double x, double y) { rt::headless::mouse_move(x, y); }
  void frame(std::initializer_list<int> views = {1}) {
    rt::game_step(1);
    rt::gfx::recorder_clear();
    for (int v : views) {
      rt::gfx::begin_view_pass(v);
      tavrin::main_control_image(control);
      rt::gfx::end_pass();
    }
  }
  void click() {
    rt::headless::mouse_down(1);
    frame();
    rt::headless::mouse_up(1);
    frame();
  }
  void click_at(double x, double y) {
    move(x, y);
    frame();
    click();
  }
  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name) out.push_back(d);
    return out;
  }
  // The texts drawn in the last frame (an info box draws its two lines as
  // one text).
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (!d.text.empty()) out.push_back(d.text);
    return out;
  }
  static bool drew_text(const std::string& s) {
    for (const std::string& t : texts())
      if (t.find(s) != std::string::npos) return true;
    return false;
  }
  tavrin::o_messageBox* dialog() { return tavrin::message_box_current(); }
  void close_dialogs() { rt::with<tavrin::o_messageBox>([](tavrin::o_messageBox& d) { rt::instance_destroy(&d); }); }

  // The work area's right and top edges in room coordinates.
  tavrin::test::TempDir saveArea;
  static constexpr double R = 1200, T = 124, B = 124 + 516;
  static constexpr double kChartX = 400, kChartY = 200;
};
