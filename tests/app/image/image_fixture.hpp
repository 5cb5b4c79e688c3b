#pragma once
// A headless game with an image tab in slot 0 whose layers hold a pattern,
// the real buffer compression bound and the debug output captured. The
// colour count is not bound, so each count shows as its failure line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/compress.h"
#include "app/lib/game_fixture.hpp"
#include "ext/compress.hpp"
#include "image/image_state.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"

// Live resources, for leak checks.
struct LiveCounts {
  int64_t buffers = rt::buffer_count(), surfaces = rt::surface_count(), lists = rt::ds_list_count(),
          maps = rt::ds_map_count();
  bool operator==(const LiveCounts&) const = default;
};

class ImageTabTest : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
    place_views({{0, 0, 1200, 40, true}, {0, 40, 1000, 600, true}, {0, 40, 300, 600, true}});
  }
  void TearDown() override {
    rt::set_debug_message_hook({});
    tavrin::ext_compress_buffers.bind(nullptr);
    HeadlessGame::TearDown();
  }
  tavrin::ImageTab& tab() { return control.image[control.projectState.tabIndex]; }

  // Pixel of a layer pattern: distinct per position and seed, always opaque.
  static uint32_t pattern(int x, int y, int seed) {
    return 0xFF000000u | ((static_cast<uint32_t>(x * 31 + y * 17 + seed * 101) & 0xFFFFFFu));
  }
  static rt::Surface patterned_surface(int w, int h, int seed) {
    rt::Surface s = rt::surface_create(w, h);
    rt::Buffer b = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
    auto* p = static_cast<uint32_t*>(rt::buffer_get_address(b));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = pattern(x, y, seed);
    rt::buffer_mark_written(b, 0, int64_t{w} * h * 4);
    rt::buffer_set_surface(b, s, 0);
    rt::buffer_delete(b);
    return s;
  }
  static uint32_t pixel(rt::Surface s, int x, int y) { return rt::surface_getpixel_ext(s, x, y); }
  static uint32_t pixel(rt::Buffer b, int w, int x, int y) {
    return static_cast<uint32_t>(rt::as_number(rt::buffer_peek(b, (int64_t{y} * w + x) * 4, rt::buffer_u32)));
  }

  // Gives the tab layers of w x h stitches holding pattern seed.
  void make_layers(int w, int h, int seed = 0) {
    auto& t = tab();
    t.imageMainStitchWidth = w;
    t.imageMainStitchHeight = h;
    t.surfImageMainStitch = patterned_surface(w, h, seed);
    if (w <= 500 && h <= 500) {
      t.imagePartialStitchWidth = 2 * w;
      t.imagePartialStitchHeight = 2 * h;
      t.imageBackStitchWidth = 8 * w;
      t.imageBackStitchHeight = 8 * h;
      t.surfImagePartialStitch = patterned_surface(2 * w, 2 * h, seed + 1);
      t.surfImageBackStitch = patterned_surface(8 * w, 8 * h, seed + 2);
    } else {
      t.imagePartialStitchWidth = t.imagePartialStitchHeight = t.imageBackStitchWidth = t.imageBackStitchHeight = -1;
      t.surfImagePartialStitch.reset();
      t.surfImageBackStitch.reset();
    }
  }

  int count_logged(const std::string& text) const {
    int n = 0;
    for (const auto& m : debug) n += m == text;
    return n;
  }
  // The colour counts made so far (each one fails: the export is not bound).
  int colour_counts() const { return count_logged("failed to count unique colors"); }
  bool logged(const std::string& text) const {
    for (const auto& m : debug)
      if (m == text) return true;
    return false;
  }

  std::vector<std::string> debug;
};
