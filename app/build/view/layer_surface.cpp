#include "build/view/layer_surface.hpp"

#include <new>

#include <string>

#include "rt/debug.hpp"
#include "rt/error.hpp"
#include "build/view/layer_tiles.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

bool create_layer_surface(Owned<rt::Surface>& surface, int64_t w, int64_t h, const char* name) {
  if (w < 1 || h < 1 || w > rt::kSurfaceMaxSide || h > rt::kSurfaceMaxSide || w * h * 4 > rt::kSurfaceMaxBytes) {
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: " + std::to_string(w) + " x " +
                           std::to_string(h) + " pixels");
    return false;
  }
  try {
    surface = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
    return true;
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: " + e.what());
    return false;
  }
}

void paint_layer_or_drop(const BuildTab& t, Owned<rt::Surface>& surface, CellLayer layer, const LayerGeometry& g,
                         const char* name) {
  try {
    paint_all_cells(t, surface, layer, g);
  } catch (const std::bad_alloc&) {
    surface.reset();
    rt::show_debug_message(std::string("Build layer ") + name + " skipped: out of memory");
  }
}

}  // namespace tavrin
