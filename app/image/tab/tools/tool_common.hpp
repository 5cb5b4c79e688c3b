#pragma once
// Small pieces the image tab's tools share: a layer's surface and size by
// number, whether a layer takes part, and clearing cells to alpha 0.
#include <array>
#include <string>

#include "image/image_state.hpp"
#include "rt/gfx_colour.hpp"

namespace tavrin {

// Layer 1 partial, 2 back, anything else main.
rt::Surface tool_layer_surface(const ImageTab& t, int layer);
std::array<int, 2> tool_layer_size(const ImageTab& t, int layer);
// Layer k (0 main, 1 partial, 2 back) is chosen in the layer bar.
bool tool_layer_chosen(const ImageTab& t, int layer);
// Shown and chosen.
bool tool_layer_on(const ImageTab& t, int layer);
// Gives the rectangle (inclusive) of the surface alpha 0 by drawing it with
// the subtract blend; nothing outside the surface.
void tool_clear_rect(rt::Surface s, double x1, double y1, double x2, double y2);
// Redraws the crop veil (opaque black with the crop rectangle cut out),
// making it again when it is missing or not the main layer's size.
void image_crop_redraw_veil(ImageTab& t);
struct CatalogueState;
// "DMC: " and the thread number of the colour 0xBBGGRR, or "DMC: N/A".
std::string image_thread_text(const CatalogueState& catalogue, double colour);
inline rt::Colour tool_colour(double v) { return rt::Colour(static_cast<uint32_t>(v) & 0xFFFFFFu); }

}  // namespace tavrin
