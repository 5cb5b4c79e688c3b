#pragma once
// A headless game with an image tab in slot 0 in the capture's grid stage:
// helpers to give it a capture picture, a grid and filled buffers, the real
// library exports bound, and the debug output captured.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/colour.h"
#include "api/compress.h"
#include "api/grid.h"
#include "app/lib/game_fixture.hpp"
#include "capture/capture_records.hpp"
#include "capture/capture_tab.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/grid.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"

// Live resources, for leak checks.
struct Live {
  int64_t buffers = rt::buffer_count(), surfaces = rt::surface_count(), lists = rt::ds_list_count();
  bool operator==(const Live&) const = default;
};

class CaptureTest : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    control.projectState.tabIndex = 0;
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::ext_count_unique_colors.bind(&CountUniqueColors);
    tavrin::ext_buffer_has_alpha.bind(&BufferHasAlpha);
    tavrin::ext_estimate_borders.bind(&EstimateBorders);
    tavrin::ext_estimate_grid_image.bind(&EstimateGridImage);
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
  }
  void TearDown() override {
    rt::set_debug_message_hook({});
    for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
    HeadlessGame::TearDown();
  }
  tavrin::ImageTab& tab() { return control.image[0]; }
  tavrin::CaptureTab& cap() { return control.capture[0]; }
  // The records the capture operations take, those of slot 0.
  tavrin::CaptureRecords records() { return {tab(), cap(), control.lib}; }

  // The capture picture's and the grid's sizes, as the rectangle and the
  // stitch-count stage leave them.
  void sizes(int w, int h, int columns, int rows) {
    tab().imageCaptureStitchWidth = w;
    tab().imageCaptureStitchHeight = h;
    tab().imageCaptureGridCellValue = {double(columns), double(rows), 0.25, 0.13};
  }
  static rt::Buffer buffer(int64_t bytes, uint8_t fill = 0) {
    rt::Buffer b = rt::buffer_create(bytes, rt::buffer_fixed, 1);
    if (fill != 0) std::memset(rt::buffer_get_address(b), fill, static_cast<size_t>(bytes));
    return b;
  }
  static uint32_t word(rt::Buffer b, int64_t index) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(rt::buffer_get_address(b)) + 4 * index, 4);
    return v;
  }
  static void set_word(rt::Buffer b, int64_t index, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(rt::buffer_get_address(b)) + 4 * index, &v, 4);
  }
  // A surface of w x h filled with the word.
  static rt::Surface surface(int w, int h, uint32_t v) {
    rt::Buffer b = buffer(int64_t{w} * h * 4);
    for (int64_t i = 0; i < int64_t{w} * h; ++i) set_word(b, i, v);
    rt::Surface s = rt::surface_create(w, h);
    rt::buffer_set_surface(b, s, 0);
    rt::buffer_delete(b);
    return s;
  }
  static bool same_pixels(rt::Surface s, rt::Buffer b) {
    const int64_t bytes = int64_t{4} * rt::surface_get_width(s) * rt::surface_get_height(s);
    if (!rt::buffer_exists(b) || rt::buffer_get_size(b) != bytes) return false;
    rt::Buffer read = buffer(bytes);
    rt::buffer_get_surface(read, s, 0);
    const bool same = std::memcmp(rt::buffer_get_address(read), rt::buffer_get_address(b), size_t(bytes)) == 0;
    rt::buffer_delete(read);
    return same;
  }
  int logged(const std::string& text) const {
    int n = 0;
    for (const auto& m : debug) n += m.rfind(text, 0) == 0;
    return n;
  }

  std::vector<std::string> debug;
};
