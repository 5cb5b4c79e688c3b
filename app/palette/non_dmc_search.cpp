// The searches hand the pixel scans to FindNonDmcPixels and
// FindTransparentPixels and turn the pixel index into a position.
#include "palette/non_dmc_search.hpp"

#include <cstdint>

#include "ext/colour.hpp"
#include "image/layer_buffers.hpp"

namespace tavrin {

namespace {

// Pixels per stitch of each layer: full, quarter, back stitches.
constexpr int kPixelsPerStitch[3] = {1, 2, 8};

// A layer buffer's pixel count when it holds the w x h pixels its size says;
// 0 when it is missing, empty or short.
int64_t usable_pixels(rt::Buffer b, int w, int h) {
  if (b.is_none() || !rt::buffer_exists(b)) return 0;
  const int64_t bytes = layer_bytes(w, h);
  return bytes > 0 && rt::buffer_get_size(b) >= bytes ? bytes / 4 : 0;
}

}  // namespace

PixelSearchResult image_find_non_dmc_pixels(ImageTab& tab, const CatalogueState& catalogue) {
  const LayerBuffers layers = image_get_current_buffers(tab);
  const int sizes[3][2] = {{tab.imageMainStitchWidth, tab.imageMainStitchHeight},
                           {tab.imagePartialStitchWidth, tab.imagePartialStitchHeight},
                           {tab.imageBackStitchWidth, tab.imageBackStitchHeight}};
  const rt::Buffer threads = catalogue.buffDmcColors;
  if (!ext_find_non_dmc_pixels.bound() || !rt::buffer_exists(threads)) return kNothingFound;
  const int64_t threadCount = rt::buffer_get_size(threads) / 3;
  for (int i = 0; i < 3; ++i) {
    const int w = sizes[i][0], h = sizes[i][1];
    const int64_t n = usable_pixels(layers[static_cast<size_t>(i)], w, h);
    if (n == 0) continue;
    const double r = ext_find_non_dmc_pixels(rt::buffer_get_address(layers[static_cast<size_t>(i)]),
                                             static_cast<double>(n), rt::buffer_get_address(threads),
                                             static_cast<double>(threadCount));
    // Anything but a pixel index of this layer reads as nothing found.
    if (!(r >= 0 && r < static_cast<double>(n))) continue;
    const auto index = static_cast<int64_t>(r);
    const int d = kPixelsPerStitch[i];
    return {1, static_cast<double>(index % w / d), static_cast<double>(index / w / d)};
  }
  return kNothingFound;
}

PixelSearchResult image_find_transparent_pixels(ImageTab& tab) {
  const rt::Buffer main = image_get_current_buffers(tab)[kLayerMain];
  const int w = tab.imageMainStitchWidth, h = tab.imageMainStitchHeight;
  const int64_t n = usable_pixels(main, w, h);
  if (n == 0 || !ext_find_transparent_pixels.bound()) return kNothingFound;
  const double r = ext_find_transparent_pixels(rt::buffer_get_address(main), w, h);
  if (!(r >= 0 && r < static_cast<double>(n))) return kNothingFound;
  const auto index = static_cast<int64_t>(r);
  return {1, static_cast<double>(index % w), static_cast<double>(index / w)};
}

}  // namespace tavrin
