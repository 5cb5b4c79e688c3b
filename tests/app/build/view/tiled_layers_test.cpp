// The layer builds copy one painted tile per distinct cell look: on a chart
// with every kind of cell, each layer and image equals the same cells drawn
// one by one where they lie, at every cell size and display setting.
#include <cstring>
#include <string>

#include "build/view/cell_painter.hpp"
#include "build/view/layers.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

class TiledLayers : public BuildViewTest {
 protected:
  // 12 x 9 inside padding (2, 1, 1, 2) of 6 colours: full stitches of runs of
  // one symbol (so searched edges vary), quarter cells of each pattern, a
  // quarter on a full stitch, four equal quarters, fabric, completed and
  // searched marks of every kind, the last glyph past the symbol set.
  void every_kind_chart() {
    make_chart(12, 9, 6, 2, 1, 1, 2);
    BuildTab& t = tab();
    for (int y = 1; y < 10; ++y)
      for (int x = 2; x < 14; ++x) {
        const int i = (x - 2) + 12 * (y - 1);
        if (i % 11 == 10) {
          t.symbol_at(x, y) = i % 6;  // fabric
          continue;
        }
        if (i % 7 == 3) {
          for (int k = 0; k < 4; ++k)
            if ((i >> k & 1) || k == i % 4) quarter(x, y, k, (i + k) % 6);
          if (i % 3 == 0) full(x, y, (i / 3) % 6);
        } else if (i % 13 == 5) {
          for (int k = 0; k < 4; ++k) quarter(x, y, k, 4);  // equal quarters: a whole stitch
        } else {
          full(x, y, ((x - 2) / 3 + (y - 1) / 2) % 6);
        }
        completed(x, y, i % 3 != 0);
        const uint32_t marks[] = {0, 16, 0, 1, 6, 0, 9, 15, 16, 0};
        searched(x, y, marks[i % 10]);
      }
    completed(0, 0, 1);  // a mark on padding draws nothing
    searched(1, 0, 16);
  }
  // The layer as the cells drawn one by one at their places.
  std::vector<uint32_t> drawn_cell_by_cell(CellLayer layer) {
    BuildTab& t = tab();
    const bool image = layer == CellLayer::Progress || layer == CellLayer::Preview;
    const LayerGeometry g = image ? layer_geometry_for(8) : layer_geometry(t);
    const rt::Surface s = rt::surface_create(t.buildMainStitchWidth * g.c, t.buildMainStitchHeight * g.c);
    rt::surface_set_target(s);
    const CellSprites sp = cell_sprites();
    for (int y = 0; y < t.buildMainStitchHeight; ++y)
      for (int x = 0; x < t.buildMainStitchWidth; ++x) paint_layer_cell(t, layer, g, sp, x, y);
    rt::surface_reset_target();
    const auto out = raw(s);
    rt::surface_free(s);
    return out;
  }
  static std::vector<uint32_t> raw(rt::Surface s) {
    const rt::SurfacePixels p = rt::surface_pixels(s);
    std::vector<uint32_t> out(static_cast<std::size_t>(p.size_bytes() / 4));
    if (p.data) std::memcpy(out.data(), p.data, static_cast<std::size_t>(p.size_bytes()));
    return out;
  }
};

TEST_F(TiledLayers, EveryLayerEqualsItsCellsDrawnOneByOne) {
  struct Setting {
    double mode;
    bool stitches, searchedShown;
  };
  const Setting settings[] = {{2, false, true}, {1, true, false}, {0, true, true}};
  const double sizes[] = {1, 2, 4, 8, 16, 32};
  for (const Setting& s : settings)
    for (double cs : sizes) {
      every_kind_chart();
      BuildTab& t = tab();
      set_cell_size(cs, 0);
      t.buildDisplaySymbolsType = s.mode;
      t.buildToggleShowSquaresStitches = s.stitches;
      t.buildToggleShowSearchedStitches = s.searchedShown;
      build_rebuild_missing_layers(control);
      const std::string at = "size " + std::to_string(cs) + " mode " + std::to_string(s.mode);
      const std::pair<Owned<rt::Surface>*, CellLayer> layers[] = {
          {&t.surfBuildWhiteBackgroundStitch, CellLayer::WhiteBackground},
          {&t.surfBuildCompletedStitch, CellLayer::Completed},
          {&t.surfBuildSearchedStitch, CellLayer::Searched},
          {&t.surfBuildSymbolsStitch, CellLayer::Symbols},
          {&t.surfBuildProgressStitch, CellLayer::Progress},
          {&t.surfBuildPreviewStitch, CellLayer::Preview}};
      for (const auto& [surface, layer] : layers) {
        ASSERT_TRUE(rt::surface_exists(*surface)) << at;
        const auto built = raw(*surface);
        EXPECT_TRUE(built == drawn_cell_by_cell(layer)) << at << " layer " << static_cast<int>(layer);
      }
      build_clear_layer_surfaces(t);
    }
}

}  // namespace
