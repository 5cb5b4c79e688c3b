#pragma once
// Surface helpers: free-if-exists (a surface may also have been lost) and a
// constructor that logs where it was called from.
#include "lib/owned.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

#include <array>
#include <cstdint>

namespace tavrin {

void delete_surface(rt::Surface s);
// The surface as delete_surface, then the buffer as delete_buffer; neither
// keeps the other from being freed.
void delete_surface_buffer(rt::Surface s, rt::Buffer b);
// Makes a lost surface again, w x h, from the buffer when the buffer holds
// exactly its pixels. True when the surface exists afterwards.
bool surface_restore_from_buffer(Owned<rt::Surface>& s, int64_t w, int64_t h, rt::Buffer b);
// A call-stack block in the debug output, then surface_create(w, h).
rt::Surface surface_create_debug(LibraryState& lib, int w, int h);
// [colour 0xBBGGRR, alpha 0-255] of a surface pixel.
std::array<double, 2> surface_getpixel_with_alpha(rt::Surface s, double x, double y);

}  // namespace tavrin
