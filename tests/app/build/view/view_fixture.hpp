#pragma once
// A headless game with the program's game data and a build tab in slot 0
// whose chart the test paints: full stitches, quarter stitches, marks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/lib/game_fixture.hpp"
#include "build/build_state.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"

class BuildViewTest : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    ASSERT_TRUE(rt::gfx::load_game_data(TAVRIN_BIN_DIR));
  }
  tavrin::BuildTab& tab() { return control.build[control.projectState.tabIndex]; }

  static rt::Buffer zeros(int64_t bytes) {
    const rt::Buffer b = rt::buffer_create(std::max<int64_t>(bytes, 4), rt::buffer_fixed, 1);
    rt::buffer_fill(b, 0, rt::buffer_u8, 0, std::max<int64_t>(bytes, 4));
    return b;
  }
  // A w x h chart (unpadded uw x uh inside the given padding) of `colours`
  // thread colours, every chart cell without a stitch.
  void make_chart(int uw, int uh, int colours, int padL = 0, int padT = 0, int padR = 0, int padB = 0) {
    tavrin::BuildTab& t = tab();
    t = tavrin::BuildTab{};
    const int W = uw + padL + padR, H = uh + padT + padB;
    t.buildMainStitchWidth = W;
    t.buildMainStitchHeight = H;
    t.buildPadLeft = padL;
    t.buildPadTop = padT;
    t.buildPadRight = padR;
    t.buildPadBottom = padB;
    t.buffBuildMainStitch = zeros(int64_t{uw} * uh * 4);
    t.buffBuildPackedPartialStitch = zeros(int64_t{uw} * uh * 16);
    t.buffBuildCompletedStitch = zeros(int64_t{W} * H * 4);
    t.buffBuildSearchedStitch = zeros(int64_t{W} * H * 4);
    t.buildSymbols.assign(static_cast<size_t>(W) * H, -1);
    t.buildBlackAndWhiteColors.assign(static_cast<size_t>(W) * H, -1);
    for (int i = 0; i < colours; ++i) {
      const uint32_t colour = 0x101010u * static_cast<uint32_t>(i + 1) ^ (0x3F00C0u * static_cast<uint32_t>(i));
      t.buildSymbolsToColors.push_back(colour & 0xFFFFFF);
      t.mapBuildColorsToSymbols[colour & 0xFFFFFF] = i;
    }
    t.buildBackgroundColor = 0xC8E0F0;
    t.buildCellSize = 8;  // as a tab opens
    t.buildCellSizeVal = 3;
    t.buildTotalPodsWidth = W / 10;
    t.buildTotalPodsHeight = H / 10;
  }
  int uw() { return tab().buildMainStitchWidth - tab().buildPadLeft - tab().buildPadRight; }
  uint32_t* u32(rt::Buffer b) { return static_cast<uint32_t*>(rt::buffer_get_address(b)); }
  // A full stitch of symbol s at padded cell (x, y).
  void full(int x, int y, int s) {
    tavrin::BuildTab& t = tab();
    u32(t.buffBuildMainStitch)[(y - t.buildPadTop) * uw() + x - t.buildPadLeft] = 0xFF000000u | t.buildSymbolsToColors[s];
    t.symbol_at(x, y) = s;
    t.black_and_white_at(x, y) = 0x808080;
  }
  // Quarter k (TL, TR, BL, BR) of padded cell (x, y) in symbol s's colour;
  // the cell takes symbol s when it has none.
  void quarter(int x, int y, int k, int s) {
    tavrin::BuildTab& t = tab();
    u32(t.buffBuildPackedPartialStitch)[((y - t.buildPadTop) * uw() + x - t.buildPadLeft) * 4 + k] =
        0xFF000000u | t.buildSymbolsToColors[s];
    if (t.symbol_at(x, y) < 0) t.symbol_at(x, y) = s;
    t.black_and_white_at(x, y) = 0x808080;
  }
  void completed(int x, int y, uint32_t v) { u32(tab().buffBuildCompletedStitch)[y * tab().buildMainStitchWidth + x] = v; }
  void searched(int x, int y, uint32_t v) { u32(tab().buffBuildSearchedStitch)[y * tab().buildMainStitchWidth + x] = v; }
  void set_cell_size(double cs, double val) {
    tab().buildCellSize = cs;
    tab().buildCellSizeVal = val;
  }
  // Pixels of a surface as 32-bit values (colour | alpha << 24).
  static std::vector<uint32_t> pixels(rt::Surface s) {
    std::vector<uint32_t> out;
    const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(rt::surface_getpixel_ext(s, x, y));
    return out;
  }
};
