#pragma once
// Room points of the work area mapped to cells of the active image tab's
// three layers, and the layer hit under the pointer.
#include <array>

#include "image/image_state.hpp"

namespace tavrin {

// [layer x, layer y, screen x, screen y, cell size]: the main layer's x and y
// are not rounded; the partial and back-stitch ones are whole pixels.
using LayerPoint = std::array<double, 5>;
// [layer (2 back, 1 partial, 0 main, -1 none), pixel x, pixel y, cell left,
// cell top, cell side].
using LayerHit = std::array<double, 6>;

LayerPoint image_translate_xy_to_main_stitch_coordinates(const ImageTab& tab, double x, double y);
// nearest: the grid corner nearest to the point instead of the pixel holding
// it (halves go to the even corner).
LayerPoint image_translate_xy_to_partial_stitch_coordinates(const ImageTab& tab, double x, double y,
                                                            bool nearest = false);
LayerPoint image_translate_xy_to_back_stitch_coordinates(const ImageTab& tab, double x, double y,
                                                         bool nearest = false);

// The layer and pixel under the pointer: back stitches first (within a few
// view pixels), then quarter stitches, then full stitches (forceMain: a shown
// main layer counts as hit where it holds no stitch). May make a lost main
// surface again from the current step.
LayerHit image_determine_surface_to_draw(ImageTab& tab, bool forceMain = false);
// The same at the room point (mx, my).
LayerHit image_determine_surface_to_draw_at(ImageTab& tab, double mx, double my, bool forceMain = false);

}  // namespace tavrin
