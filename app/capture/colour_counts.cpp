/*
 * Puts two questions about capture buffers to the library: how many distinct colours the previews
 * hold, and whether the green overlay has an opaque pixel. Each function fills a small parameter
 * block with buffer addresses and sizes, makes one call and deletes the block. The counts are
 * stored in the image tab, while the overlay answer is just returned.
 */
#include "capture/colour_counts.hpp"

#include <cstdint>

#include "api/colour.h"
#include "capture/grid_size.hpp"
#include "ext/block.hpp"
#include "ext/colour.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"

namespace tavrin {

namespace {

constexpr int kCountEntries = 3;  // the third is always skipped
constexpr int64_t kCountBlockSize = TAVRIN_COLOUR_UNIQUE_FIRST + kCountEntries * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;
constexpr int64_t kHasAlphaBlockSize = 24;

int64_t entry_at(int i) { return TAVRIN_COLOUR_UNIQUE_FIRST + int64_t{i} * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE; }

}  // namespace

void image_capture_count_unique_colors(ImageTab& t, const std::vector<rt::Buffer>& buffers) {
  const CaptureGrid g = capture_grid(t);
  // Pixels of each entry: the chart preview, the back-stitch preview, none.
  const int64_t pixels[kCountEntries] = {g.valid ? g.cells() : 0, g.valid ? 64 * g.cells() : 0, 0};

  rt::Buffer block = rt::buffer_create(kCountBlockSize, rt::buffer_fixed, 1);
  ext::put_s32(block, TAVRIN_COLOUR_UNIQUE_COUNT, kCountEntries);
  ext::put_s32(block, TAVRIN_COLOUR_UNIQUE_COUNT + 4, 0);
  for (int i = 0; i < kCountEntries; ++i) {
    const rt::Buffer b = i < static_cast<int>(buffers.size()) ? buffers[static_cast<size_t>(i)] : rt::Buffer::none();
    const int64_t n = pixels[i];
    // A larger buffer is accepted, but only its first n pixels are announced to the library.
    const bool used = n > 0 && rt::buffer_exists(b) && rt::buffer_get_size(b) >= n * 4;
    ext::put_address(block, entry_at(i) + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS, used ? rt::buffer_get_address(b) : nullptr);
    ext::put_s32(block, entry_at(i) + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT, used ? static_cast<int32_t>(n) : 0);
    // Preset to -1 so that an entry the library leaves untouched is stored as 0 below.
    ext::put_s32(block, entry_at(i) + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, -1);
  }

  const double total = ext_count_unique_colors.bound() ? ext_count_unique_colors(rt::buffer_get_address(block)) : -1;
  std::array<double, 4> counts{0, 0, 0, 0};
  if (total == -1) {
    rt::show_debug_message("failed to count unique colors");
  } else {
    counts[0] = total;
    for (int i = 0; i < 2; ++i) {
      const double r = rt::as_number(rt::buffer_peek(block, entry_at(i) + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, rt::buffer_s32));
      counts[static_cast<size_t>(i) + 1] = r > 0 ? r : 0;
    }
  }
  // The block is a plain handle with no owner, so a return added above this line would leak it.
  delete_buffer(block);
  // Written after a failure too, so counts of an earlier preview do not linger.
  t.imageTotalUniqueColors = counts;
  t.imageTotalUniqueColorsUnknown = total == -1;
}

bool image_capture_dmc_back_stitch_state(const CaptureTab& cap) {
  const rt::Buffer g = cap.buffImageCaptureGreenOverlayStitch;
  if (!rt::buffer_exists(g) || !ext_buffer_has_alpha.bound()) return false;
  rt::Buffer block = rt::buffer_create(kHasAlphaBlockSize, rt::buffer_fixed, 1);
  ext::put_address(block, TAVRIN_COLOUR_HAS_ALPHA_PIXELS, rt::buffer_get_address(g));
  ext::put_u64(block, TAVRIN_COLOUR_HAS_ALPHA_BYTES, static_cast<uint64_t>(rt::buffer_get_size(g)));
  // 255 is the highest alpha a byte can hold, so partly transparent pixels do not count.
  ext::put_u32(block, TAVRIN_COLOUR_HAS_ALPHA_THRESHOLD, 255);
  const double r = ext_buffer_has_alpha(rt::buffer_get_address(block));
  delete_buffer(block);
  // Any other result, an error included, reads as no coloured back stitch.
  return r == 1;
}

}  // namespace tavrin
