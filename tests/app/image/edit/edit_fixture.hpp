/*
 * Gives the image editing tests a headless game whose current tab has layers they can paint and
 * read pixel by pixel. Set-up binds the native pixel functions and a message hook, and tear-down
 * takes both away again, so a test may unbind a function without affecting the next one. A test
 * usually calls make_layers, changes single pixels with set_pixel, and calls record() when the
 * change should be part of the undo history.
 */
#pragma once
// A headless game with an image tab in slot 0, the library's pixel exports
// bound to the static library, a private save area and the debug output
// captured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/colour.h"
#include "api/compress.h"
#include "api/fill.h"
#include "app/lib/game_fixture.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/fill.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"
#include "support/temp_dir.hpp"

// A stitch layer pixel from its bytes.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  // Red is the lowest byte and alpha the highest: rgba(255, 0, 0) is 0xFF0000FF. A channel above
  // 255 would spill into the next one.
  return r | (g << 8) | (b << 16) | (a << 24);
}

class EditTest : public HeadlessGame {
 public:
  static void set_pixel(rt::Surface s, int x, int y, uint32_t v) {
    // Writes straight to the surface's memory with no bounds check, so x and y must lie inside it.
    rt::SurfacePixels p = rt::surface_pixels(s);
    std::memcpy(p.data + (int64_t{y} * p.width + x) * 4, &v, 4);
  }

 protected:
  void SetUp() override {
    ::setenv("TAVRIN_SAVE_AREA", save.path().c_str(), 1);
    // The save area is set before the base set-up runs, so whatever that reads already points to
    // the private folder.
    HeadlessGame::SetUp();
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    tavrin::ext_flood_fill_color.bind(&FloodFillColor);
    tavrin::ext_magic_wand_flood_fill_to_grid.bind(&MagicWandFloodFillToGrid);
    tavrin::ext_magic_wand_draw_surfaces.bind(&MagicWandDrawSurfaces);
    tavrin::ext_adjust_brightness.bind(&AdjustBrightness);
    tavrin::ext_adjust_saturation.bind(&AdjustSaturation);
    tavrin::ext_adjust_sharpness.bind(&AdjustSharpness);
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
  }
  void TearDown() override {
    // The hook captures this fixture and must be gone before the fixture is destroyed.
    rt::set_debug_message_hook({});
    for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
    HeadlessGame::TearDown();
    ::unsetenv("TAVRIN_SAVE_AREA");
  }

 public:
  tavrin::ImageTab& tab() { return control.image[control.projectState.tabIndex]; }

  static uint32_t pixel(rt::Surface s, int x, int y) { return rt::surface_getpixel_ext(s, x, y); }
  // A surface w x h of one pixel value.
  static rt::Surface filled_surface(int w, int h, uint32_t v) {
    rt::Surface s = rt::surface_create(w, h);
    rt::SurfacePixels p = rt::surface_pixels(s);
    for (int64_t i = 0; i < int64_t{w} * h; ++i) std::memcpy(p.data + i * 4, &v, 4);
    return s;
  }
  static std::vector<uint32_t> pixels(rt::Surface s) {
    rt::SurfacePixels p = rt::surface_pixels(s);
    std::vector<uint32_t> out(static_cast<size_t>(p.width) * p.height);
    std::memcpy(out.data(), p.data, out.size() * 4);
    return out;
  }
  static std::vector<uint32_t> pixels(rt::Buffer b) {
    std::vector<uint32_t> out(static_cast<size_t>(rt::buffer_get_size(b) / 4));
    std::memcpy(out.data(), rt::buffer_get_address(b), out.size() * 4);
    return out;
  }

  // Gives the tab layers of w x h stitches, each filled with its value, and
  // records them as the first undo step.
  void make_layers(int w, int h, uint32_t main = 0, uint32_t part = 0, uint32_t back = 0) {
    auto& t = tab();
    t.imageMainStitchWidth = w;
    t.imageMainStitchHeight = h;
    t.surfImageMainStitch = filled_surface(w, h, main);
    // Partial stitches take 2 pixels a side and back stitches 8, so a 500-stitch side already
    // needs 4000 pixels. Above that only the full-stitch layer is made, and the other fields stay
    // as they were.
    if (w <= 500 && h <= 500) {
      t.imagePartialStitchWidth = 2 * w;
      t.imagePartialStitchHeight = 2 * h;
      t.imageBackStitchWidth = 8 * w;
      t.imageBackStitchHeight = 8 * h;
      t.surfImagePartialStitch = filled_surface(2 * w, 2 * h, part);
      t.surfImageBackStitch = filled_surface(8 * w, 8 * h, back);
    }
    record();
  }
  void record() { tavrin::image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]); }
  size_t steps() { return tab().listImageCompressedUndoRedo.size(); }

  bool logged(const std::string& text) const {
    // Matches a whole message, not a part of one.
    for (const auto& m : debug)
      if (m == text) return true;
    return false;
  }

  tavrin::test::TempDir save;
  std::vector<std::string> debug;
};
