#pragma once
// Making a build layer surface without raising: a size the runtime refuses
// leaves the layer missing, with a debug line.
#include <cstdint>

#include "lib/owned.hpp"

namespace tavrin {

struct BuildTab;
struct LayerGeometry;
enum class CellLayer;

// Creates a w x h surface into `surface`; false (and a debug line naming the
// layer) when the runtime cannot make it.
bool create_layer_surface(Owned<rt::Surface>& surface, int64_t w, int64_t h, const char* name);

// Paints every cell of the layer into the surface just made; when memory
// runs out on the way the surface is freed, with a debug line, and the layer
// stays missing.
void paint_layer_or_drop(const BuildTab& t, Owned<rt::Surface>& surface, CellLayer layer, const LayerGeometry& g,
                         const char* name);

}  // namespace tavrin
