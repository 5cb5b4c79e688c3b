/*
 * Obtains, fills and recycles layer surfaces. The result of `create_layer_surface` has to reach
 * `paint_layer_or_drop`, since it tells whether old pixels must be painted over. Retired surfaces
 * wait in the tab's spares until a layer of exactly their size takes one or a trim frees them.
 */
#include "build/view/layer_surface.hpp"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "build/build_state.hpp"
#include "build/view/layer_tiles.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

bool has_size(rt::Surface s, int64_t w, int64_t h) {
  return rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h;
}

}  // namespace

LayerSurface create_layer_surface(BuildTab& t, Owned<rt::Surface>& surface, int64_t w, int64_t h,
                                  const char* name) {
  // The sides are tested before the product, so an oversized side never reaches the
  // multiplication.
  if (w < 1 || h < 1 || w > rt::kSurfaceMaxSide || h > rt::kSurfaceMaxSide || w * h * 4 > rt::kSurfaceMaxBytes) {
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: " + std::to_string(w) + " x " +
                           std::to_string(h) + " pixels");
    return LayerSurface::None;
  }
  auto& spares = t.spareLayerSurfaces;
  const auto spare = std::find_if(spares.begin(), spares.end(), [&](const Owned<rt::Surface>& s) { return has_size(s, w, h); });
  if (spare != spares.end()) {
    // Ownership moves out first; the erase then removes only the emptied entry.
    surface = std::move(*spare);
    spares.erase(spare);
    return LayerSurface::Spare;
  }
  try {
    surface = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
    return LayerSurface::Fresh;
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: " + e.what());
    return LayerSurface::None;
  }
}

void paint_layer_or_drop(const BuildTab& t, Owned<rt::Surface>& surface, CellLayer layer, const LayerGeometry& g,
                         const char* name, LayerSurface had) {
  try {
    paint_all_cells(t, surface, layer, g, had == LayerSurface::Fresh);
  } catch (const std::bad_alloc&) {
    // A half-painted surface must not survive: `build_image` takes an existing surface as finished
    // and would never repaint it.
    surface.reset();
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: out of memory");
  }
}

void retire_layer_surface(BuildTab& t, Owned<rt::Surface>& surface) {
  // A handle whose surface is gone could never match a size, so it is not kept as a spare.
  if (rt::surface_exists(surface))
    t.spareLayerSurfaces.push_back(std::move(surface));
  else
    surface.reset();
}

void drop_spare_layer_surfaces(BuildTab& t, std::initializer_list<std::pair<int64_t, int64_t>> keep) {
  // Each entry of `keep` claims one spare at most: with 800 x 600 listed twice and three such
  // spares, the first two stay and the third is freed. Spares whose surface is lost match nothing
  // and go as well.
  std::vector<bool> used(keep.size(), false);
  std::erase_if(t.spareLayerSurfaces, [&](const Owned<rt::Surface>& s) {
    std::size_t i = 0;
    for (const auto& [w, h] : keep) {
      if (!used[i] && has_size(s, w, h)) {
        used[i] = true;
        return false;
      }
      ++i;
    }
    return true;
  });
}

}  // namespace tavrin
