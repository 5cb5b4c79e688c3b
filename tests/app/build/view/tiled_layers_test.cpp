// The layer builds copy one painted tile per distinct cell look: on a chart
// with every kind of cell, each layer and image equals the same cells drawn
// one by one where they lie, at every cell size and display setting.
#include <cstring>
#include <string>

#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "build/release.hpp"
#include "build/ui_router_pending.hpp"
#include "build/undo_history.hpp"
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
  // The seven layer surfaces of the tab.
  std::vector<Owned<rt::Surface>*> seven() {
    BuildTab& t = tab();
    return {&t.surfBuildWhiteBackgroundStitch, &t.surfBuildTemplateStitch, &t.surfBuildCompletedStitch,
            &t.surfBuildSearchedStitch,        &t.surfBuildSymbolsStitch,  &t.surfBuildProgressStitch,
            &t.surfBuildPreviewStitch};
  }
  std::vector<std::vector<uint32_t>> seven_pixels() {
    std::vector<std::vector<uint32_t>> out;
    for (Owned<rt::Surface>* s : seven()) out.push_back(rt::surface_exists(*s) ? raw(*s) : std::vector<uint32_t>{});
    return out;
  }
  // The layers now made (on their spares) against a build on fresh surfaces,
  // but for `stale`, which the fresh build is not compared on.
  void expect_layers_equal_a_fresh_build(const std::string& at) {
    const auto reused = seven_pixels();
    const std::vector<Owned<rt::Surface>*> layers = seven();
    std::vector<rt::Surface> old;
    for (Owned<rt::Surface>* s : layers) old.push_back(*s);
    build_free_tab_surfaces(control.build[control.projectState.tabIndex]);
    for (rt::Surface s : old) EXPECT_FALSE(rt::surface_exists(s)) << at;
    build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                                 control.ui[control.projectState.tabIndex]);
    const auto fresh = seven_pixels();
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_FALSE(fresh[i].empty()) << at << " layer " << i;
      EXPECT_TRUE(reused[i] == fresh[i]) << at << " layer " << i;
    }
  }
  static std::vector<uint32_t> raw(rt::Surface s) {
    const rt::SurfacePixels p = rt::surface_pixels(s);
    std::vector<uint32_t> out(static_cast<std::size_t>(p.size_bytes() / 4));
    if (p.data) std::memcpy(out.data(), p.data, static_cast<std::size_t>(p.size_bytes()));
    return out;
  }
};

// A clear keeps the layer surfaces as spares and the next rebuild at the
// same sizes paints over them: after edits that take marks, stitches and
// glyphs away, the layers equal a build on fresh surfaces.
TEST_F(TiledLayers, RebuildOverSparesEqualsAFreshBuild) {
  for (double cs : {2.0, 8.0, 16.0}) {
    const std::string at = "size " + std::to_string(cs);
    every_kind_chart();
    BuildTab& t = tab();
    set_cell_size(cs, 0);
    t.buildDisplaySymbolsType = 0;
    build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                                 control.ui[control.projectState.tabIndex]);
    std::vector<rt::Surface> first;
    for (Owned<rt::Surface>* s : seven()) first.push_back(*s);
    // The edit: marks cleared and moved, stitches taken out, fewer glyphs.
    for (int y = 0; y < t.buildMainStitchHeight; ++y)
      for (int x = 0; x < t.buildMainStitchWidth; ++x) {
        completed(x, y, (x + y) % 4 == 0);
        searched(x, y, (x * y) % 5 == 1 ? 16 : 0);
      }
    std::memset(rt::buffer_get_address(t.buffBuildMainStitch), 0, 6 * 4 * sizeof(uint32_t));
    t.buildDisplaySymbolsType = 1;
    build_clear_layer_surfaces(t);
    EXPECT_EQ(t.spareLayerSurfaces.size(), 7u) << at;
    build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                                 control.ui[control.projectState.tabIndex]);
    for (std::size_t i = 0; i < first.size(); ++i)
      EXPECT_EQ(seven()[i]->get(), first[i]) << at << " layer " << i << " not made on its spare";
    EXPECT_TRUE(t.spareLayerSurfaces.empty()) << at;
    expect_layers_equal_a_fresh_build(at);
  }
}

// Undo and redo hand the three mark layers to the spares: the next rebuild
// paints the restored marks over them, and the layers equal a fresh build.
// The progress image is repainted where it stands.
TEST_F(TiledLayers, UndoAndRedoRebuildOverSparesAsAFreshBuild) {
  every_kind_chart();
  BuildTab& t = tab();
  set_cell_size(8, 3);
  t.buildDisplaySymbolsType = 1;
  ASSERT_TRUE(build_push_undo_step(t));
  for (int y = 0; y < t.buildMainStitchHeight; ++y)
    for (int x = 0; x < t.buildMainStitchWidth; ++x) {
      completed(x, y, (x + 2 * y) % 3 == 0);
      searched(x, y, (x + y) % 4 == 1 ? 16 : 0);
    }
  ASSERT_TRUE(build_push_undo_step(t));
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  for (bool redo : {false, true}) {
    const std::string step = redo ? "redo" : "undo";
    std::vector<rt::Surface> before;
    for (Owned<rt::Surface>* s : seven()) before.push_back(*s);
    build_undo_redo_changes(build_tab_at(control.build, control.projectState.tabIndex), redo);
    EXPECT_EQ(t.spareLayerSurfaces.size(), 3u) << step;
    build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                                 control.ui[control.projectState.tabIndex]);
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(seven()[i]->get(), before[i]) << step << " layer " << i << " not made on its old surface";
    EXPECT_TRUE(t.spareLayerSurfaces.empty()) << step;
    expect_layers_equal_a_fresh_build(step);
  }
}

// Spares live until a rebuild takes them or they cannot serve it: those
// beyond what its sizes need go before the new layers are made, unused ones
// after; a released tab frees them, and a lost spare is never handed out.
TEST_F(TiledLayers, SparesAreFreedWhenNotTakenAndOnRelease) {
  every_kind_chart();
  BuildTab& t = tab();
  set_cell_size(8, 3);
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  build_clear_layer_surfaces(t);
  std::vector<rt::Surface> spares;
  for (const Owned<rt::Surface>& s : t.spareLayerSurfaces) spares.push_back(s);
  ASSERT_EQ(spares.size(), 7u);
  // At 16 pixels the cell layers cannot use the 8-pixel spares; the template
  // and the two images (8 pixels a cell at every size) take three.
  set_cell_size(16, 4);
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  EXPECT_TRUE(t.spareLayerSurfaces.empty());
  int alive = 0;
  for (rt::Surface s : spares) alive += rt::surface_exists(s);
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(t.surfBuildTemplateStitch.get(), spares[1]);
  EXPECT_EQ(rt::surface_get_width(t.surfBuildCompletedStitch), t.buildMainStitchWidth * 16);

  build_clear_layer_surfaces(t);
  const rt::Surface lost = t.spareLayerSurfaces[0];
  rt::surface_free(lost);  // as when the runtime loses it
  build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                               control.ui[control.projectState.tabIndex]);
  EXPECT_TRUE(rt::surface_exists(t.surfBuildWhiteBackgroundStitch));

  build_clear_layer_surfaces(t);
  spares.clear();
  for (const Owned<rt::Surface>& s : t.spareLayerSurfaces) spares.push_back(s);
  build_release_tab(control.build, control.projectState.tabIndex);
  for (rt::Surface s : spares) EXPECT_FALSE(rt::surface_exists(s));
}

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
      build_rebuild_missing_layers(control.build[control.projectState.tabIndex],
                                   control.ui[control.projectState.tabIndex]);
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
