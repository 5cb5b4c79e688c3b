/*
 * Drives the image controller with simulated mouse input on a 12 by 10 chart and reads the results
 * back from the layer surfaces. Setup binds the native fill and colour functions before the tab is
 * made, and teardown unbinds them before the base fixture's own. Input takes effect only when a
 * frame runs, so tests move the pointer first and then press, drag and release.
 */
#pragma once
// The image tab fixture with the helpers of the tool tests: strokes, layer
// cell reads and the undo step count.
#include <set>
#include <utility>

#include "../tab/tab_fixture.hpp"
#include "api/fill.h"
#include "api/colour.h"
#include "ext/fill.hpp"
#include "ext/colour.hpp"
#include "image/tools.hpp"
#include "rt/extension.hpp"

inline constexpr uint32_t kRed = rgba(255, 0, 0), kBlue = rgba(0, 0, 255), kGreen = rgba(0, 255, 0);
inline constexpr uint32_t kNone = 0;

class ToolTest : public TabTest {
 protected:
  using Cells = std::set<std::pair<int, int>>;
  void SetUp() override {
    TabTest::SetUp();
    tavrin::ext_flood_fill_color.bind(&FloodFillColor);
    tavrin::ext_magic_wand_flood_fill_to_grid.bind(&MagicWandFloodFillToGrid);
    tavrin::ext_magic_wand_draw_surfaces.bind(&MagicWandDrawSurfaces);
    tavrin::ext_replace_color.bind(&ReplaceColor);
    make_tab(12, 10, 2, kNone, kNone, kNone);
    // These colours keep red in the lowest byte, so 0x0000FF is red.
    tab().imageColorRectangleLeft = 0x0000FF;   // red
    tab().imageColorRectangleRight = 0xFF0000;  // blue
  }
  void TearDown() override {
    for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
    TabTest::TearDown();
  }
  void use(int tool) { tab().imageToolTypeIndex = tool; }
  void press(int button = 1) {
    rt::headless::mouse_down(button);
    frame();
  }
  void release(int button = 1) {
    rt::headless::mouse_up(button);
    frame();
  }
  // Down on one stitch, dragged to another, released there.
  void drag(double x0, double y0, double x1, double y1, int button = 1) {
    move_to_stitch(x0, y0);
    press(button);
    move_to_stitch(x1, y1);
    // This frame lets the tool see the new position while the button is still down.
    frame();
    release(button);
  }
  size_t steps() { return tab().listImageCompressedUndoRedo.size(); }
  // The cells of a layer surface that hold a stitch (alpha 255).
  static Cells stitched(rt::Surface s) {
    Cells out;
    for (int y = 0; y < rt::surface_get_height(s); ++y)
      for (int x = 0; x < rt::surface_get_width(s); ++x)
        if ((pixel(s, x, y) >> 24) == 255) out.insert({x, y});
    return out;
  }
  // Writes straight into the pixel memory, adding no undo step; x and y must lie within the
  // surface.
  static void put(rt::Surface s, int x, int y, uint32_t v) {
    rt::SurfacePixels p = rt::surface_pixels(s);
    std::memcpy(p.data + (static_cast<int64_t>(y) * p.width + x) * 4, &v, 4);
  }
  // Both corners are included and must be given in ascending order, or the set is empty.
  static Cells box(int x0, int y0, int x1, int y1) {
    Cells out;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
  }
};
