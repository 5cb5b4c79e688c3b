#pragma once
// The image tab's panels run by the real controller on small charts: the
// tab fixture with the panels' sprites, the real colour exports (counted),
// the work area right of a 300-pixel left pane (R = 1200, T = 124).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "api/colour.h"
#include "api/palette.h"
#include "app/image/tab/tab_fixture.hpp"
#include "ext/colour.hpp"
#include "ext/palette.hpp"
#include "palette/catalogue.hpp"
#include "palette/lookup_tables.hpp"
#include "palette/palette_tab.hpp"
#include "rt/headless.hpp"
#include "shell/controller.hpp"
#include "shell/project_dialogs.hpp"
#include "support/temp_dir.hpp"

inline int g_generateCalls = 0;
inline double counting_generate(void* params) {
  ++g_generateCalls;
  return GenerateCentroids(params);
}

// The tab fixture's game data and the sprites of the panels.
inline std::string panels_data_folder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tavrin-image-panels-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* sub : {"sprites", "fonts"}) {
      std::filesystem::remove(dir / sub);
      std::filesystem::create_directory_symlink(std::filesystem::path(TAVRIN_BIN_DIR) / sub, dir / sub);
    }
    std::ifstream in(std::string(TAVRIN_BIN_DIR) + "/gamedata.json");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    auto pick = [&](std::initializer_list<const char*> names) {
      std::string out;
      for (const char* n : names) {
        const size_t at = text.find(std::string("\"") + n + "\"");
        if (at == std::string::npos) continue;
        out += (out.empty() ? "" : ", ") + text.substr(at, text.find('}', at) + 1 - at);
      }
      return out;
    };
    std::ofstream(dir / "gamedata.json")
        << "{\"sprites\": {"
        << pick({"spr_corner_ornament", "spr_info_button", "spr_close_button", "spr_check_box", "spr_fabric_tile",
                 "spr_tool_palette", "spr_radio", "spr_remove_thread", "spr_slider_handle", "spr_stitch_whole",
                 "spr_stitch_tile", "spr_stitch_quarter_tl", "spr_stitch_quarter_tr", "spr_stitch_quarter_bl",
                 "spr_stitch_quarter_br"})
        << "}, \"fonts\": {" << pick({"fnt_ui", "fnt_title", "fnt_text"}) << "}}";
    return dir.string();
  }();
  return folder;
}

class PanelsTest : public TabTest {
 protected:
  void SetUp() override {
    // A save area of this process's own: the jobs' work files live there,
    // and test programs run side by side must not clear or read each
    // other's.
    ::setenv("TAVRIN_SAVE_AREA", saveArea.path().c_str(), 1);
    TabTest::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(panels_data_folder()));
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    tavrin::ext_adjust_brightness.bind(&AdjustBrightness);
    tavrin::ext_adjust_saturation.bind(&AdjustSaturation);
    tavrin::ext_adjust_sharpness.bind(&AdjustSharpness);
    tavrin::ext_generate_centroids.bind(&counting_generate);
    tavrin::ext_execute_centroids_lab.bind(&ExecuteCentroidsLab);
    g_generateCalls = 0;
    tavrin::register_project_dialog_actions();
    previous = std::filesystem::current_path();
    ASSERT_TRUE(tavrin::create_lab_lookup_table(dir.path().string() + "/"));
    tavrin::build_dmc_catalogue(control.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + tavrin::kSwatchSheetFile);
    tavrin::write_dmc_data_files(control.catalogue, dir.path().string() + "/");
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    tavrin::ext_count_unique_colors.bind(nullptr);
    tavrin::ext_adjust_brightness.bind(nullptr);
    tavrin::ext_adjust_saturation.bind(nullptr);
    tavrin::ext_adjust_sharpness.bind(nullptr);
    tavrin::ext_generate_centroids.bind(nullptr);
    tavrin::ext_execute_centroids_lab.bind(nullptr);
    TabTest::TearDown();
    ::unsetenv("TAVRIN_SAVE_AREA");
  }

  // A chart of w x h whose full stitches run through `colours` colours
  // (one per stitch in turn), opaque.
  void make_coloured(int w, int h, int colours, double z = 1) {
    make_tab(w, h, z);
    rt::SurfacePixels p = rt::surface_pixels(tab().surfImageMainStitch);
    for (int i = 0; i < w * h; ++i) {
      const uint32_t k = static_cast<uint32_t>(i % colours);
      const uint32_t v = rgba(20 + (k * 37) % 230, 40 + (k * 91) % 210, 60 + (k * 53) % 190);
      std::memcpy(p.data + int64_t{i} * 4, &v, 4);
    }
    tab().listImageCompressedUndoRedo.clear();
    tab().imageUndoRedoIndex = -1;
    tab().mapImageCurrentBuffs.reset();
    tavrin::image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  }

  // Presses at (x, y), drags along the points one frame each, releases at
  // the last.
  void drag(double x, double y, std::initializer_list<std::pair<double, double>> path) {
    move(x, y);
    rt::headless::mouse_down(1);
    frame();
    double lx = x, ly = y;
    for (const auto& [px, py] : path) {
      move(px, py);
      frame();
      lx = px;
      ly = py;
    }
    move(lx, ly);
    rt::headless::mouse_up(1);
    frame();
  }
  // The work area's room point (x, y) as a window point: its camera may have
  // moved off the port's place.
  static std::pair<double, double> window_of(double x, double y) {
    return {x + 300 - rt::camera_get_view_x(rt::view_get_camera(1)), y + 124 - rt::camera_get_view_y(rt::view_get_camera(1))};
  }
  void click_at(double x, double y) {
    move(x, y);
    click();
  }
  static size_t drawn_text(const std::string& s) {
    size_t n = 0;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.text == s) ++n;
    return n;
  }

  static constexpr double R = 1200, T = 124;
  static constexpr double kSliderX = 625, kSliderY = 139;  // floor(300 + 900 / 2 - 125), T + 15
  tavrin::test::TempDir dir;
  tavrin::test::TempDir saveArea;
  std::filesystem::path previous;
};
