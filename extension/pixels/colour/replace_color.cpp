// Gives every pixel of the seed pixel's colour (or, in transparent mode with
// a transparent seed, every transparent pixel) a new opaque colour.
#include <atomic>

#include "api/colour.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "pixels/colour/channel.hpp"

using namespace tavrin::ext;

// ReplaceColorParams: see api/colour.h.
TAVRIN_EXPORT double ReplaceColor(void* params, void* pixels) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_COLOUR_REPLACE_WIDTH);
    const int32_t height = block.i32(TAVRIN_COLOUR_REPLACE_HEIGHT);
    const int32_t seedX = block.i32(TAVRIN_COLOUR_REPLACE_SEED_X);
    const int32_t seedY = block.i32(TAVRIN_COLOUR_REPLACE_SEED_Y);
    if (!picture_size_ok(width, height) || seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) return -1;
    const uint8_t newR = block.u8(TAVRIN_COLOUR_REPLACE_RED), newG = block.u8(TAVRIN_COLOUR_REPLACE_GREEN), newB = block.u8(TAVRIN_COLOUR_REPLACE_BLUE);
    const bool transparentMode = block.u8(TAVRIN_COLOUR_REPLACE_TRANSPARENT) != 0;

    auto* base = static_cast<uint8_t*>(pixels);
    const uint8_t* seed = base + (static_cast<uint64_t>(seedY) * static_cast<uint64_t>(width) + seedX) * 4;
    const bool matchTransparent = transparentMode && seed[3] == 0;
    const uint8_t seedR = seed[0], seedG = seed[1], seedB = seed[2];
    if (!matchTransparent &&
        (seed[3] != colour::kOpaque || (seedR == newR && seedG == newG && seedB == newB))) {
      return 0;
    }

    std::atomic<uint64_t> total{0};
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const bool ok = ParallelFor(count, [&](uint64_t begin, uint64_t end) {
      uint64_t changed = 0;
      for (uint8_t* p = base + begin * 4, *stop = base + end * 4; p != stop; p += 4) {
        const bool match = matchTransparent
                               ? p[3] == 0
                               : p[3] == colour::kOpaque && p[0] == seedR && p[1] == seedG && p[2] == seedB;
        if (!match) continue;
        p[0] = newR;
        p[1] = newG;
        p[2] = newB;
        p[3] = colour::kOpaque;
        ++changed;
      }
      total.fetch_add(changed, std::memory_order_relaxed);
    });
    return ok ? static_cast<double>(total.load()) : -1;
  });
}
