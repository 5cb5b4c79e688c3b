/*
 * Asks the library where the chart lies inside the main layer. The pixels come from the current
 * undo step's main buffer when its size fits, otherwise from a temporary copy of the surface.
 * Their address and size go over in a parameter block, and the same block brings the four edges
 * back.
 */
#include "capture/border_estimate.hpp"

#include <cstdint>

#include "ext/block.hpp"
#include "ext/grid.hpp"
#include "image/layer_buffers.hpp"
#include "lib/buffers.hpp"

namespace tavrin {

std::array<double, 4> image_capture_estimate_borders(ImageTab& t, double tolerance) {
  std::array<double, 4> result{-1, -1, -1, -1};
  const int64_t w = t.imageMainStitchWidth, h = t.imageMainStitchHeight;
  // The pixel count must stay below 2147483648: 46340 x 46340 passes, 46341 x 46341 does not.
  if (w < 1 || h < 1 || w * h >= (int64_t{1} << 31) || !ext_estimate_borders.bound()) return result;
  const int64_t bytes = w * h * 4;

  rt::Buffer main = image_get_current_buffers(t)[kLayerMain];
  // Declared outside the branch so that the copy outlives the library call that reads it.
  Owned<rt::Buffer> copy;
  if (!rt::buffer_exists(main) || rt::buffer_get_size(main) != bytes) {
    if (!rt::surface_exists(t.surfImageMainStitch)) return result;
    copy = rt::buffer_create(bytes, rt::buffer_fixed, 1);
    rt::buffer_get_surface(copy, t.surfImageMainStitch, 0);
    main = copy;
  }

  Owned<rt::Buffer> block(rt::buffer_create(TAVRIN_GRID_BORDERS_SIZE, rt::buffer_fixed, 1));
  ext::put_address(block, TAVRIN_GRID_BORDERS_IMAGE_PIXELS, rt::buffer_get_address(main));
  ext::put_s32(block, TAVRIN_GRID_BORDERS_IMAGE_WIDTH, static_cast<int32_t>(w));
  ext::put_s32(block, TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, static_cast<int32_t>(h));
  const double r = ext_estimate_borders(rt::buffer_get_address(block), TAVRIN_GRID_BLOCK_MODE,
                                        TAVRIN_GRID_BORDERS_SIZE, tolerance);
  // Any result but 1 leaves the four -1 values in place.
  if (r == 1) {
    int i = 0;
    for (int at : {TAVRIN_GRID_BORDERS_LEFT, TAVRIN_GRID_BORDERS_TOP, TAVRIN_GRID_BORDERS_RIGHT, TAVRIN_GRID_BORDERS_BOTTOM})
      result[static_cast<size_t>(i++)] = rt::as_number(rt::buffer_peek(block, at, rt::buffer_s32));
  }
  return result;
}

}  // namespace tavrin
