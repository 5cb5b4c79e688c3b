#pragma once
// Making a build layer surface without raising: a size the runtime refuses
// leaves the layer missing, with a debug line. Surfaces a clear lets go of
// are kept as the tab's spares and taken again by a layer of their size.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "lib/owned.hpp"

namespace tavrin {

struct BuildTab;
struct LayerGeometry;
enum class CellLayer;

// How a layer surface was had: not at all, made afresh (transparent
// everywhere), or a spare still holding its old pixels.
enum class LayerSurface { None, Fresh, Spare };

// Puts a w x h surface into `surface`: a spare of that size when the tab has
// one, else a new one; None (and a debug line naming the layer) when the
// runtime cannot make it.
LayerSurface create_layer_surface(BuildTab& t, Owned<rt::Surface>& surface, int64_t w, int64_t h,
                                  const char* name);

// Paints every cell of the layer into the surface just had (every pixel when
// it is a spare); when memory runs out on the way the surface is freed, with
// a debug line, and the layer stays missing.
void paint_layer_or_drop(const BuildTab& t, Owned<rt::Surface>& surface, CellLayer layer, const LayerGeometry& g,
                         const char* name, LayerSurface had);

// Lets go of a layer surface: it joins the tab's spares (a lost one is only
// forgotten).
void retire_layer_surface(BuildTab& t, Owned<rt::Surface>& surface);

// Frees the tab's spares but one for each size (w, h) in `keep` (a size as
// often as it is needed); all with none.
void drop_spare_layer_surfaces(BuildTab& t, std::initializer_list<std::pair<int64_t, int64_t>> keep = {});

}  // namespace tavrin
