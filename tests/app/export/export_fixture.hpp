#pragma once
// A headless game with the program's game data, the DMC catalogue and an
// image tab in slot 0 whose current step holds layers the test paints.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "api/backstitch.h"
#include "app/lib/game_fixture.hpp"
#include "export/chart_export.hpp"
#include "ext/backstitch.hpp"
#include "image/image_state.hpp"
#include "palette/catalogue.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/value.hpp"

// Opaque pixel of a colour 0xBBGGRR.
inline uint32_t opaque(uint32_t colour) { return 0xFF000000u | colour; }
// A surface pixel as a 32-bit value, and its colour.
inline uint32_t px(rt::Surface s, int x, int y) { return rt::surface_getpixel_ext(s, x, y); }
inline uint32_t rgb(rt::Surface s, int x, int y) { return px(s, x, y) & 0xFFFFFFu; }

class ExportTest : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
    tavrin::build_dmc_catalogue(control.catalogue, std::string(TAVRIN_BIN_DIR) + "/" + tavrin::kSwatchSheetFile);
    control.colorPicker.mapMyStash = rt::ds_map_create();
    control.projectState.targetFileName = "Rose";
  }
  void TearDown() override {
    tavrin::ext_extract_back_stitch_segments.bind(nullptr);
    HeadlessGame::TearDown();
  }
  tavrin::ImageTab& tab() { return control.image[control.projectState.tabIndex]; }
  tavrin::ExportTab& exp() { return control.exports[control.projectState.tabIndex]; }
  // The records the export of the active tab takes.
  tavrin::ExportRecords records() {
    return {tab(), exp(), control.lib, control.catalogue, control.colorPicker, control.projectState};
  }

  // Gives the active tab a w x h chart with empty layers (no quarter and
  // back-stitch layers above 500 stitches) and one undo entry.
  void make_chart(int w, int h) {
    tavrin::ImageTab& t = tab();
    t.imageMainStitchWidth = w;
    t.imageMainStitchHeight = h;
    const bool sub = w <= 500 && h <= 500;
    t.imagePartialStitchWidth = sub ? 2 * w : -1;
    t.imagePartialStitchHeight = sub ? 2 * h : -1;
    t.imageBackStitchWidth = sub ? 8 * w : -1;
    t.imageBackStitchHeight = sub ? 8 * h : -1;
    auto cache = std::make_unique<tavrin::CurrentBuffers>();
    cache->buffs[0] = layer(w, h);
    if (sub) {
      cache->buffs[1] = layer(2 * w, 2 * h);
      cache->buffs[2] = layer(8 * w, 8 * h);
      t.surfImageBackStitch = rt::surface_create(8 * w, 8 * h);
    }
    t.mapImageCurrentBuffs = std::move(cache);
    t.listImageCompressedUndoRedo.clear();
    t.listImageCompressedUndoRedo.emplace_back();
    t.listImageCompressedUndoRedo.back().id = next_id++;
    t.imageUndoRedoIndex = 0;
    t.mapImageColorsToIndices = rt::ds_map_create();
    t.mapImageColorsToTotalCounts = rt::ds_map_create();
  }
  static rt::Buffer layer(int w, int h) {
    const rt::Buffer b = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
    rt::buffer_fill(b, 0, rt::buffer_u32, 0, int64_t{w} * h * 4);
    return b;
  }
  uint32_t* pixels(int layerIndex) {
    return static_cast<uint32_t*>(rt::buffer_get_address(tab().mapImageCurrentBuffs->buffs[layerIndex]));
  }
  void set_full(int x, int y, uint32_t v) { pixels(0)[y * tab().imageMainStitchWidth + x] = v; }
  // Quarter k (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of stitch (x, y).
  void set_quarter(int x, int y, int k, uint32_t v) {
    const int w2 = 2 * tab().imageMainStitchWidth;
    pixels(1)[(2 * y + k / 2) * w2 + 2 * x + k % 2] = v;
  }
  // Gives colour its symbol index and stitch count.
  void add_colour(uint32_t colour, int index, double count = 0) {
    rt::ds_map_set(tab().mapImageColorsToIndices, static_cast<double>(colour), index);
    rt::ds_map_set(tab().mapImageColorsToTotalCounts, static_cast<double>(colour), count);
  }
  // Fills the chart with the three colours (symbols 0 to 2) mixed: whole
  // stitches, empty cells and single quarter stitches.
  void mix_cells(const uint32_t (&colours)[3]) {
    const int w = tab().imageMainStitchWidth, h = tab().imageMainStitchHeight;
    for (int i = 0; i < 3; ++i) add_colour(colours[i], i);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int k = (x * 7 + y * 3) % 5;
        if (k < 3) set_full(x, y, opaque(colours[k]));
        if (k == 4) set_quarter(x, y, (x + y) % 4, opaque(colours[(x + y) % 3]));
      }
  }
  // The i-th thread colour of the catalogue.
  uint32_t thread(int i) {
    return static_cast<uint32_t>(rt::as_number(rt::ds_list_find_value(control.catalogue.listDmcColors, i)));
  }
  // The stand-in extraction (below) answers with these segments, over a
  // back-stitch layer with one pixel drawn: a layer with nothing drawn never
  // reaches the library.
  inline void install_segments(std::vector<std::array<int32_t, 5>> s);
  // A new undo entry becomes current (an edit).
  void edit() {
    tab().listImageCompressedUndoRedo.emplace_back();
    tab().listImageCompressedUndoRedo.back().id = next_id++;
    tab().imageUndoRedoIndex = static_cast<int>(tab().listImageCompressedUndoRedo.size()) - 1;
  }

  uint64_t next_id = 100;
};

// A stand-in for the segment extraction: answers with the records of
// `segments`, or fails; counts its calls.
struct FakeExtraction {
  static inline std::vector<std::array<int32_t, 5>> segments;
  static inline bool fail = false;
  static inline int calls = 0;
  static double run(void* block) {
    ++calls;
    if (fail) return -1;
    auto* p = static_cast<uint8_t*>(block);
    int32_t maxSegments;
    uint64_t out;
    std::memcpy(&maxSegments, p + TAVRIN_BS_EXTRACT_MAX_SEGMENTS, 4);
    std::memcpy(&out, p + TAVRIN_BS_EXTRACT_SEGMENTS, 8);
    const auto n = static_cast<int32_t>(std::min<size_t>(segments.size(), static_cast<size_t>(maxSegments)));
    auto* rec = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(out));
    for (int32_t i = 0; i < n; ++i) std::memcpy(rec + i * TAVRIN_BS_SEGMENT_SIZE, segments[i].data(), 20);
    std::memcpy(p + TAVRIN_BS_EXTRACT_SEGMENT_COUNT, &n, 4);
    return static_cast<double>(segments.size());
  }
  static void install(std::vector<std::array<int32_t, 5>> s) {
    segments = std::move(s);
    fail = false;
    calls = 0;
    tavrin::ext_extract_back_stitch_segments.bind(&run);
  }
};

void ExportTest::install_segments(std::vector<std::array<int32_t, 5>> s) {
  if (!s.empty() && tab().mapImageCurrentBuffs != nullptr && !tab().mapImageCurrentBuffs->buffs[2].is_none()) {
    pixels(2)[0] = opaque(0x0000FFu);
    if (rt::surface_exists(tab().surfImageBackStitch))
      rt::buffer_set_surface(tab().mapImageCurrentBuffs->buffs[2], tab().surfImageBackStitch, 0);
  }
  FakeExtraction::install(std::move(s));
}
