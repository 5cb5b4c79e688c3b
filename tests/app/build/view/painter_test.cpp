// The layer cell painter: in-place repaints equal a fresh rebuild, and every
// cell's pixels stay inside the cell.
#include <random>

#include "build/view/cell_painter.hpp"
#include "build/view/layers.hpp"
#include "build/view/repaint_cells.hpp"
#include "build/ui_router_pending.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

struct Size {
  double cs, val;
};
// Each val is the base-2 logarithm of its cs, as in 2^3 = 8.
constexpr Size kSizes[] = {{2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}};

class Painter : public BuildViewTest {
 protected:
  // A random chart: full stitches, quarter cells and fabric, 5 colours.
  void random_chart(std::mt19937& rng) {
    // The 13 x 11 chart sits at offset 2, 1 with margins of 3 and 2 after it, which makes a grid
    // of 18 x 14 cells. The loops below cover just the chart, columns 2 to 14 and rows 1 to 11.
    make_chart(13, 11, 5, 2, 1, 3, 2);
    std::uniform_int_distribution<int> pick(0, 9), sym(0, 4);
    for (int y = 1; y < 12; ++y)
      for (int x = 2; x < 15; ++x) {
        // Kinds 0 to 4 place a full stitch, 6 and 7 place quarters, 5 places both in one cell, and
        // 8 and 9 place neither. Each quarter has a chance of 6 in 10, so a quarter cell can stay
        // partly or wholly empty.
        const int kind = pick(rng);
        if (kind < 6) full(x, y, sym(rng));
        if (kind >= 5 && kind < 8)
          for (int k = 0; k < 4; ++k)
            if (pick(rng) < 6) quarter(x, y, k, sym(rng));
        if (tab().symbol_at(x, y) < 0) tab().symbol_at(x, y) = sym(rng);  // fabric cell of the chart
      }
  }
  std::vector<std::vector<uint32_t>> layer_pixels() {
    BuildTab& t = tab();
    return {pixels(t.surfBuildWhiteBackgroundStitch), pixels(t.surfBuildCompletedStitch),
            pixels(t.surfBuildSearchedStitch), pixels(t.surfBuildSymbolsStitch)};
  }
};

TEST_F(Painter, InPlaceMarksEqualARebuildAtEveryCellSize) {
  std::mt19937 rng(7);
  for (const Size& size : kSizes)
    for (int round = 0; round < 3; ++round) {
      random_chart(rng);
      BuildTab& t = tab();
      set_cell_size(size.cs, size.val);
      // Rounds 0, 1 and 2 give display types 1, 2 and 1, and the squares are on in round 1 alone,
      // so type 2 is tried together with squares.
      t.buildDisplaySymbolsType = 1 + round % 2;
      t.buildToggleShowSquaresStitches = round == 1;
      build_stitch_view_layers(t);
      // Marks may land on margin cells too, as x and y range over the whole grid. Operations 0 and
      // 1 write that same number as the completed mark, 2 to 4 write a searched value, and 5
      // toggles the searched symbols.
      std::uniform_int_distribution<int> cx(0, t.buildMainStitchWidth - 1), cy(0, t.buildMainStitchHeight - 1),
          op(0, 5);
      const uint32_t searchedValues[] = {0, 16, 1, 2, 4, 8, 5, 15};
      for (int step = 0; step < 60; ++step) {
        const int x = cx(rng), y = cy(rng), o = op(rng);
        if (o == 5) {
          t.buildDisplaySymbolsType = 1;
          build_toggle_show_searched_stitches(control.build[control.projectState.tabIndex]);
          // The toggle brings the symbols layer up to date itself, so this step has no single cell
          // to repaint.
          continue;
        }
        if (o < 2)
          completed(x, y, o);
        else
          searched(x, y, searchedValues[std::uniform_int_distribution<int>(0, 7)(rng)]);
        const BuildCell cell{x, y};
        for (BuildLayer layer : {BuildLayer::Completed, BuildLayer::Searched, BuildLayer::Symbols})
          build_repaint_cells(t, layer, std::span<const BuildCell>(&cell, 1));
      }
      // The symbols layer was built in the mode it now shows.
      t.surfBuildSymbolsStitch.reset();
      build_layer_symbols(t);
      // The pixels are copied out before the surfaces are cleared. The index l below follows the
      // order of layer_pixels: background, completed, searched, symbols.
      const auto marked = layer_pixels();
      build_clear_layer_surfaces(t);
      build_stitch_view_layers(t);
      const auto fresh = layer_pixels();
      for (int l = 0; l < 4; ++l) EXPECT_TRUE(marked[l] == fresh[l]) << "cell size " << size.cs << " layer " << l;
    }
}

TEST_F(Painter, ToggleOfSearchedSymbolsEqualsARebuild) {
  std::mt19937 rng(11);
  for (const Size& size : kSizes) {
    random_chart(rng);
    BuildTab& t = tab();
    set_cell_size(size.cs, size.val);
    t.buildDisplaySymbolsType = 1;
    for (int i = 0; i < 40; ++i) {
      completed(std::uniform_int_distribution<int>(0, 17)(rng), std::uniform_int_distribution<int>(0, 13)(rng), 1);
      searched(std::uniform_int_distribution<int>(0, 17)(rng), std::uniform_int_distribution<int>(0, 13)(rng), 16);
    }
    build_stitch_view_layers(t);
    build_toggle_show_searched_stitches(control.build[control.projectState.tabIndex]);
    EXPECT_FALSE(t.buildToggleShowSearchedStitches);
    const auto hidden = pixels(t.surfBuildSymbolsStitch);
    // The toggled pixels are already copied, so the layer can be dropped and rebuilt under the
    // flag's new value. The second toggle then starts from this rebuilt layer.
    t.surfBuildSymbolsStitch.reset();
    build_layer_symbols(t);
    EXPECT_TRUE(hidden == pixels(t.surfBuildSymbolsStitch)) << size.cs;
    build_toggle_show_searched_stitches(control.build[control.projectState.tabIndex]);
    const auto shown = pixels(t.surfBuildSymbolsStitch);
    t.surfBuildSymbolsStitch.reset();
    build_layer_symbols(t);
    EXPECT_TRUE(shown == pixels(t.surfBuildSymbolsStitch)) << size.cs;
  }
}

// Every pixel of the middle cell of a 3 x 3 chart stays inside that cell (or
// inside its stitched quarters, for quarter symbols).
TEST_F(Painter, NothingLeavesItsCell) {
  struct Case {
    const char* name;
    bool quarters;
  };
  for (const Case& k : {Case{"whole", false}, Case{"quarters", true}})
    for (const Size& size : kSizes) {
      make_chart(3, 3, 3);
      BuildTab& t = tab();
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) full(x, y, 1);
      if (k.quarters) {
        // Index 4 is row 1 * width 3 + column 1, the middle cell.
        u32(t.buffBuildMainStitch)[4] = 0;  // no full stitch under the quarters
        quarter(1, 1, 0, 0);
        quarter(1, 1, 3, 2);
      } else {
        full(1, 1, 0);  // a different symbol: all four edges
      }
      completed(1, 1, 1);
      searched(1, 1, k.quarters ? 9 : 16);
      set_cell_size(size.cs, size.val);
      t.buildDisplaySymbolsType = 1;
      t.buildToggleShowSquaresStitches = true;
      build_stitch_view_layers(t);
      const LayerGeometry g = layer_geometry(t);
      for (rt::Surface s : {t.surfBuildCompletedStitch.get(), t.surfBuildSearchedStitch.get(), t.surfBuildSymbolsStitch.get()}) {
        int inside = 0;
        const bool symbols = s == t.surfBuildSymbolsStitch.get();
        for (int y = 0; y < 3 * g.c; ++y)
          for (int x = 0; x < 3 * g.c; ++x) {
            if (rt::surface_getpixel_ext(s, x, y) == 0) continue;
            const bool inCell = x / g.c == 1 && y / g.c == 1;
            EXPECT_TRUE(inCell) << k.name << " " << size.cs << " at " << x << "," << y;
            if (symbols && k.quarters && g.c >= 2) {
              // With g.c = 8, x = 13 gives (13 - 8) / 4 = 1, the right half. The g.c >= 2 test
              // keeps the divisor g.c / 2 from being zero. Quarters 0 and 3 are the top-left and
              // bottom-right ones, hence the two pairs allowed.
              const int qx = (x - g.c) / (g.c / 2), qy = (y - g.c) / (g.c / 2);
              EXPECT_TRUE((qx == 0 && qy == 0) || (qx == 1 && qy == 1)) << size.cs << " quarter " << qx << qy;
            }
            inside += inCell;
          }
        // Below 8 pixels a layer may leave the cell blank; from 8 up it has to paint something.
        if (size.cs >= 8) {
          EXPECT_GT(inside, 0) << k.name << " " << size.cs;
        }
      }
    }
}

}  // namespace
