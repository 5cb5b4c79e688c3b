#pragma once
// A headless game with an image tab in slot 0, the real exports of the
// palette operations bound (a test may bind a fake in their place), the debug
// output captured, and helpers to make and read layers pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/compress.h"
#include "api/palette.h"
#include "app/lib/game_fixture.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/palette.hpp"
#include "image/image_state.hpp"
#include "palette/palette_tab.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"

// Pixels as little-endian 32-bit values: red in the low byte, alpha on top.
using Pixels = std::vector<uint32_t>;
inline constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
  return r | g << 8 | b << 16 | a << 24;
}

// Live resources, for leak checks.
struct LiveCounts {
  int64_t buffers = rt::buffer_count(), surfaces = rt::surface_count(), lists = rt::ds_list_count(),
          maps = rt::ds_map_count();
  bool operator==(const LiveCounts&) const = default;
};

class PaletteTest : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    tavrin::ext_compress_buffers.bind(&CompressBuffers);
    tavrin::ext_replace_color.bind(&ReplaceColor);
    tavrin::ext_find_non_dmc_pixels.bind(&FindNonDmcPixels);
    tavrin::ext_find_transparent_pixels.bind(&FindTransparentPixels);
    tavrin::ext_generate_centroids.bind(&GenerateCentroids);
    tavrin::ext_execute_centroids_lab.bind(&ExecuteCentroidsLab);
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
    tavrin::reset_palette_tab(pal());
  }
  void TearDown() override {
    rt::set_debug_message_hook({});
    tavrin::ext_compress_buffers.bind(nullptr);
    tavrin::ext_replace_color.bind(nullptr);
    tavrin::ext_find_non_dmc_pixels.bind(nullptr);
    tavrin::ext_find_transparent_pixels.bind(nullptr);
    tavrin::ext_generate_centroids.bind(nullptr);
    tavrin::ext_execute_centroids_lab.bind(nullptr);
    HeadlessGame::TearDown();
  }
  tavrin::ImageTab& tab() { return control.image[control.projectState.tabIndex]; }
  tavrin::PaletteTab& pal() { return control.palette[control.projectState.tabIndex]; }

  static rt::Buffer buffer_of(const Pixels& px) {
    rt::Buffer b = rt::buffer_create(static_cast<int64_t>(px.size()) * 4, rt::buffer_fixed, 1);
    for (size_t i = 0; i < px.size(); ++i) rt::buffer_poke(b, static_cast<int64_t>(i) * 4, rt::buffer_u32, px[i]);
    return b;
  }
  static rt::Surface surface_of(int w, int h, const Pixels& px) {
    rt::Surface s = rt::surface_create(w, h);
    rt::Buffer b = buffer_of(px);
    rt::buffer_set_surface(b, s, 0);
    rt::buffer_delete(b);
    return s;
  }
  static Pixels pixels_of(rt::Buffer b) {
    Pixels px(static_cast<size_t>(rt::buffer_get_size(b) / 4));
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = static_cast<uint32_t>(rt::as_number(rt::buffer_peek(b, static_cast<int64_t>(i) * 4, rt::buffer_u32)));
    return px;
  }
  static Pixels pixels_of(rt::Surface s) {
    rt::Buffer b = rt::buffer_create(int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4,
                                     rt::buffer_fixed, 1);
    rt::buffer_get_surface(b, s, 0);
    Pixels px = pixels_of(b);
    rt::buffer_delete(b);
    return px;
  }

  // Layer sizes of a chart w x h stitches (no sub-layers above 500).
  void set_sizes(int w, int h) {
    auto& t = tab();
    t.imageMainStitchWidth = w;
    t.imageMainStitchHeight = h;
    const bool sub = w <= 500 && h <= 500;
    t.imagePartialStitchWidth = sub ? 2 * w : -1;
    t.imagePartialStitchHeight = sub ? 2 * h : -1;
    t.imageBackStitchWidth = sub ? 8 * w : -1;
    t.imageBackStitchHeight = sub ? 8 * h : -1;
  }
  // The three layer surfaces of a w x h chart, each filled with one pixel value.
  void make_layers(int w, int h, uint32_t main, uint32_t part, uint32_t back) {
    set_sizes(w, h);
    auto& t = tab();
    t.surfImageMainStitch = surface_of(w, h, Pixels(size_t(w) * h, main));
    t.surfImagePartialStitch = surface_of(2 * w, 2 * h, Pixels(size_t(4) * w * h, part));
    t.surfImageBackStitch = surface_of(8 * w, 8 * h, Pixels(size_t(64) * w * h, back));
  }
  // Intermediate layer i made from pixels, with its pixel copy.
  void set_intermediate(size_t i, int w, int h, const Pixels& px) {
    tab().surfImageIntermediateStitch[i] = surface_of(w, h, px);
    tab().buffImageIntermediateStitch[i] = buffer_of(px);
  }

  // The palette list's entries as (color, name, subText).
  struct Row {
    double color;
    std::string name, subText;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows() {
    std::vector<Row> out;
    rt::DsList l = tavrin::palette_list(tab());
    for (int64_t k = 0; k < rt::ds_list_size(l); ++k) {
      rt::DsMap m = rt::as_map(rt::ds_list_find_value(l, k));
      out.push_back({rt::as_number(rt::ds_map_find_value(m, "color")),
                     rt::as_string(rt::ds_map_find_value(m, "name")),
                     rt::as_string(rt::ds_map_find_value(m, "subText"))});
    }
    return out;
  }
  void add_row(double color, const std::string& name = "", const std::string& subText = "") {
    rt::DsMap m = rt::ds_map_create();
    rt::ds_map_set(m, "color", color);
    rt::ds_map_set(m, "name", name);
    rt::ds_map_set(m, "subText", subText);
    rt::ds_list_add_map(tavrin::palette_list(tab()), m);
  }

  bool logged(const std::string& text) const {
    for (const auto& m : debug)
      if (m == text) return true;
    return false;
  }

  std::vector<std::string> debug;
};
