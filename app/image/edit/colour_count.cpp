// The distinct colour count of an image tab's three layers.
#include <cstdint>

#include "api/colour.h"
#include "ext/block.hpp"
#include "ext/colour.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "lib/buffers.hpp"
#include "project/file_copy.hpp"
#include "rt/debug.hpp"

namespace tavrin {

namespace {
constexpr int kCountedLayers = 3;
constexpr int64_t kCountBlockSize = TAVRIN_COLOUR_UNIQUE_FIRST + kCountedLayers * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;
}  // namespace

void image_count_unique_colors(ImageTab& t, const LayerBuffers& buffers) {
  std::array<LayerPixels, 3> layers;
  for (size_t i = 0; i < layers.size(); ++i) {
    const rt::Buffer b = buffers[i];
    if (!rt::buffer_exists(b)) continue;
    layers[i] = {rt::buffer_get_address(b), rt::buffer_get_size(b)};
    // The count reads every byte on several threads; a restored layer's
    // zero pages are mapped in one call first. A preview's pixel copies
    // (the other form) are all written already.
    map_for_reading(layers[i].data, static_cast<std::size_t>(layers[i].bytes));
  }
  image_count_unique_colors(t, layers);
}

void image_count_unique_colors(ImageTab& t, const std::array<LayerPixels, 3>& layers) {
  const int64_t sizes[kCountedLayers][2] = {{t.imageMainStitchWidth, t.imageMainStitchHeight},
                                            {t.imagePartialStitchWidth, t.imagePartialStitchHeight},
                                            {t.imageBackStitchWidth, t.imageBackStitchHeight}};
  std::array<double, 4> totals{0, 0, 0, 0};

  rt::Buffer block = rt::buffer_create(kCountBlockSize, rt::buffer_fixed, 1);
  ext::put_s32(block, TAVRIN_COLOUR_UNIQUE_COUNT, kCountedLayers);
  ext::put_s32(block, TAVRIN_COLOUR_UNIQUE_COUNT + 4, 0);
  for (int i = 0; i < kCountedLayers; ++i) {
    const int64_t entry = TAVRIN_COLOUR_UNIQUE_FIRST + int64_t{i} * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;
    const int64_t n = sizes[i][0] > 0 && sizes[i][1] > 0 ? sizes[i][0] * sizes[i][1] : 0;
    const LayerPixels& l = layers[static_cast<size_t>(i)];
    const bool usable = n > 0 && n <= INT32_MAX && l.data != nullptr && l.bytes >= n * 4;
    ext::put_address(block, entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS, usable ? l.data : nullptr);
    ext::put_s32(block, entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT, usable ? static_cast<int32_t>(n) : 0);
    ext::put_s32(block, entry + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, -1);
  }

  const double total = ext_count_unique_colors.bound() ? ext_count_unique_colors(rt::buffer_get_address(block)) : -1;
  if (total != -1) {
    totals[0] = total;
    for (int i = 0; i < kCountedLayers; ++i) {
      const int64_t entry = TAVRIN_COLOUR_UNIQUE_FIRST + int64_t{i} * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;
      totals[static_cast<size_t>(i) + 1] =
          rt::as_number(rt::buffer_peek(block, entry + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, rt::buffer_s32));
    }
  } else {
    rt::show_debug_message("failed to count unique colors");
  }
  delete_buffer(block);
  t.imageTotalUniqueColors = totals;
  // A failed count is unknown, not "no colours": the checks that limit the
  // colours recount or refuse.
  t.imageTotalUniqueColorsUnknown = total == -1;
}

bool image_ensure_colour_count(ImageTab& t) {
  if (t.imageTotalUniqueColorsUnknown) image_count_unique_colors(t, image_get_current_buffers(t));
  return !t.imageTotalUniqueColorsUnknown;
}

}  // namespace tavrin
