// Merging near colours of the chart preview, so that the noise of a scan or
// photograph does not give one printed colour many threads.
#include <cstdint>
#include <cstring>

#include "capture/pending.hpp"
#include "ext/palette.hpp"
#include "lib/colour.hpp"
#include "lib/spinner.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void image_capture_merge_colors(LibraryState& lib, rt::Surface surface, double value) {
  if (!rt::surface_exists(surface)) return;
  const int64_t w = rt::surface_get_width(surface), h = rt::surface_get_height(surface);
  if (w < 1 || h < 1 || w * h >= (int64_t{1} << 31)) return;
  const int64_t bytes = 4 * w * h;
  const double threshold = map_range(value, 1, 100, 1, 25);

  Owned<rt::Buffer> request(rt::buffer_create(TAVRIN_PALETTE_MERGE_SIZE + bytes, rt::buffer_fixed, 1));
  Owned<rt::Buffer> output(rt::buffer_create(bytes, rt::buffer_fixed, 1));
  ext::write_merge_similar_colors(request, static_cast<int32_t>(w), static_cast<int32_t>(h), threshold);
  {
    const Owned<rt::Buffer> pixels(rt::buffer_create(bytes, rt::buffer_fixed, 1));
    rt::buffer_get_surface(pixels, surface, 0);
    std::memcpy(static_cast<uint8_t*>(rt::buffer_get_address(request)) + TAVRIN_PALETTE_MERGE_SIZE,
                rt::buffer_get_address(pixels), static_cast<size_t>(bytes));
  }
  double r = 0;  // an unbound export counts as a refusal
  {
    const LoadingWheelScope spinner(lib);
    if (ext_merge_similar_colors.bound())
      r = ext_merge_similar_colors(rt::buffer_get_address(request), rt::buffer_get_address(output));
  }
  if (r >= 1) rt::buffer_set_surface(output, surface, 0);
}

}  // namespace tavrin
