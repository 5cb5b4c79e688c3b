// Removes isolated specks: an opaque inner pixel whose colour none of its
// opaque neighbours share takes the colour most of them have.
#include "api/colour.h"
#include "core/export.hpp"
#include "pixels/colour/channel.hpp"
#include "pixels/colour/passes.hpp"

using namespace tavrin::ext;

namespace {

// Neighbour offsets (dx, dy) in gathering order: top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right.
constexpr int kAll[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int kEdges[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};

}  // namespace

TAVRIN_EXPORT double DeconfettiImage(void* pixels, double width, double pixelCount, double edgeNeighboursOnly) {
  return guarded(-1, [&] {
    const bool edgesOnly = arg_int(edgeNeighboursOnly) != 0;
    const int(*offsets)[2] = edgesOnly ? kEdges : kAll;
    const int offsetCount = edgesOnly ? 4 : 8;
    return colour::for_each_inner_row(
        pixels, width, pixelCount, [offsets, offsetCount](const uint8_t* src, uint8_t* dst, uint64_t w, uint64_t y) {
          const int64_t stride = static_cast<int64_t>(w) * 4;
          for (uint64_t x = 1; x + 1 < w; ++x) {
            const uint64_t at = y * w * 4 + x * 4;
            const uint8_t* self = src + at;
            if (self[3] != colour::kOpaque) continue;
            const uint32_t own = colour::colour_key(self);
            uint32_t keys[8];
            int gathered = 0;
            bool ownSeen = false;
            for (int i = 0; i < offsetCount; ++i) {
              const uint8_t* n = self + offsets[i][1] * stride + offsets[i][0] * 4;
              if (n[3] != colour::kOpaque) continue;
              keys[gathered] = colour::colour_key(n);
              ownSeen = ownSeen || keys[gathered] == own;
              ++gathered;
            }
            if (gathered == 0 || ownSeen) continue;
            int best = 0, bestCount = 0;
            for (int i = 0; i < gathered; ++i) {
              int c = 0;
              for (int j = 0; j < gathered; ++j) c += keys[j] == keys[i] ? 1 : 0;
              if (c > bestCount) {
                best = i;
                bestCount = c;
              }
            }
            uint8_t* out = dst + at;
            out[0] = static_cast<uint8_t>(keys[best] >> 16);
            out[1] = static_cast<uint8_t>(keys[best] >> 8);
            out[2] = static_cast<uint8_t>(keys[best]);
          }
        });
  });
}
