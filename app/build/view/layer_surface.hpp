#pragma once
// Making a build layer surface without raising: a size the runtime refuses
// leaves the layer missing, with a debug line.
#include <cstdint>

#include "lib/owned.hpp"

namespace tavrin {

// Creates a w x h surface into `surface`; false (and a debug line naming the
// layer) when the runtime cannot make it.
bool create_layer_surface(Owned<rt::Surface>& surface, int64_t w, int64_t h, const char* name);

}  // namespace tavrin
