#pragma once
// Surface helpers: free-if-exists (a surface may also have been lost) and
// the colour and alpha of a pixel.
#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

#include <array>

namespace tavrin {

void delete_surface(rt::Surface s);
// The surface as delete_surface, then the buffer as delete_buffer; neither
// keeps the other from being freed.
void delete_surface_buffer(rt::Surface s, rt::Buffer b);
// [colour 0xBBGGRR, alpha 0-255] of a surface pixel.
std::array<double, 2> surface_getpixel_with_alpha(rt::Surface s, double x, double y);

}  // namespace tavrin
