// The distinct colour count of an image tab's three layers.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "api/colour.h"
#include "ext/block.hpp"
#include "ext/colour.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "lib/buffers.hpp"
#include "project/file_copy.hpp"
#include "rt/debug.hpp"
#include "rt/memory.hpp"

namespace tavrin {

namespace {
constexpr int kCountedLayers = 3;
constexpr int64_t kCountBlockSize = TAVRIN_COLOUR_UNIQUE_FIRST + kCountedLayers * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;

// What the count reads for one layer: pixels, and how many.
struct Counted {
  const void* data = nullptr;
  int64_t pixels = 0;
};

// The layer's entry: its pixels when they hold the tab's size of it, else
// none (the count gives -1 for it).
Counted counted_layer(const ImageTab& t, int i, const LayerPixels& l) {
  const int64_t sizes[kCountedLayers][2] = {{t.imageMainStitchWidth, t.imageMainStitchHeight},
                                            {t.imagePartialStitchWidth, t.imagePartialStitchHeight},
                                            {t.imageBackStitchWidth, t.imageBackStitchHeight}};
  const int64_t n = sizes[i][0] > 0 && sizes[i][1] > 0 ? sizes[i][0] * sizes[i][1] : 0;
  if (n > 0 && n <= INT32_MAX && l.data != nullptr && l.bytes >= n * 4) return {l.data, n};
  return {};
}

// The pixels of a counted layer that may hold a colour, in one run: those
// of its pages that may hold bytes (rt::memory_runs_that_may_hold_bytes), less the runs
// of 16 pixels that are all zero. Zero pixels are never counted and the
// order of pixels counts for nothing, so the count of these is the layer's.
// A restored back-stitch layer is mostly pages never written; reading them
// would fault in all of them. Nothing when most of the layer's pages may hold
// bytes: it is read as it is.
constexpr int64_t kRunPixels = 16;
std::optional<std::vector<uint32_t>> inked_pixels(const Counted& layer) {
  const auto bytes = static_cast<std::size_t>(layer.pixels) * 4;
  if (bytes < kMapForReadingBytes || reinterpret_cast<uintptr_t>(layer.data) % 4 != 0) return std::nullopt;
  const std::vector<rt::MemoryRun> runs = rt::memory_runs_that_may_hold_bytes(layer.data, bytes);
  std::size_t held = 0;
  for (const rt::MemoryRun& r : runs) held += r.length;
  if (held * 2 > bytes) return std::nullopt;
  std::vector<uint32_t> out;
  const auto* px = static_cast<const uint32_t*>(layer.data);
  for (const rt::MemoryRun& r : runs) {
    const std::size_t from = r.offset / 4, to = (r.offset + r.length) / 4;
    for (std::size_t at = from; at < to; at += kRunPixels) {
      const std::size_t len = std::min<std::size_t>(kRunPixels, to - at);
      uint32_t any = 0;
      for (std::size_t i = 0; i < len; ++i) any |= px[at + i];
      if (any != 0) out.insert(out.end(), px + at, px + at + len);
    }
  }
  if (out.empty()) out.push_back(0);  // an empty layer: no colour, but counted
  return out;
}

// Counts the entries' colours and their union into the tab.
void count_layers(ImageTab& t, const std::array<Counted, kCountedLayers>& layers) {
  std::array<double, 4> totals{0, 0, 0, 0};

  rt::Buffer block = rt::buffer_create(kCountBlockSize, rt::buffer_fixed, 1);
  ext::put_s32(block, TAVRIN_COLOUR_UNIQUE_COUNT, kCountedLayers);
  ext::put_s32(block, TAVRIN_COLOUR_UNIQUE_COUNT + 4, 0);
  for (int i = 0; i < kCountedLayers; ++i) {
    const int64_t entry = TAVRIN_COLOUR_UNIQUE_FIRST + int64_t{i} * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE;
    const Counted& l = layers[static_cast<size_t>(i)];
    ext::put_address(block, entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS, l.data);
    ext::put_s32(block, entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT, static_cast<int32_t>(l.pixels));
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

}  // namespace

void image_count_unique_colors(ImageTab& t, const LayerBuffers& buffers) {
  std::array<Counted, kCountedLayers> layers;
  std::array<std::optional<std::vector<uint32_t>>, kCountedLayers> inked;
  for (size_t i = 0; i < layers.size(); ++i) {
    const rt::Buffer b = buffers[i];
    if (!rt::buffer_exists(b)) continue;
    layers[i] = counted_layer(t, static_cast<int>(i), {rt::buffer_get_address(b), rt::buffer_get_size(b)});
    if (layers[i].data == nullptr) continue;
    inked[i] = inked_pixels(layers[i]);
    if (inked[i]) {
      layers[i] = {inked[i]->data(), static_cast<int64_t>(inked[i]->size())};
    } else {
      // The count reads every byte on several threads; pages not yet in
      // memory are mapped in one call first.
      map_for_reading(layers[i].data, static_cast<std::size_t>(layers[i].pixels) * 4);
    }
  }
  count_layers(t, layers);
}

void image_count_unique_colors(ImageTab& t, const std::array<LayerPixels, 3>& layers) {
  std::array<Counted, kCountedLayers> counted;
  for (int i = 0; i < kCountedLayers; ++i) counted[static_cast<size_t>(i)] = counted_layer(t, i, layers[static_cast<size_t>(i)]);
  count_layers(t, counted);
}

bool image_ensure_colour_count(ImageTab& t) {
  if (t.imageTotalUniqueColorsUnknown) image_count_unique_colors(t, image_get_current_buffers(t));
  return !t.imageTotalUniqueColorsUnknown;
}

}  // namespace tavrin
