// Thins the lines of a back-stitch picture: removes the outer pixel of
// one-pixel bends, the outer corner pixels of solid patches and the end
// pixels of two-pixel stubs, in all four orientations, until nothing changes.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "api/backstitch.h"
#include "backstitch/alpha_bits.hpp"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::backstitch;

namespace {

// Directions N, NE, E, SE, S, SW, W, NW (x right, y down).
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
enum Dir { N, NE, E, SE, S, SW, W, NW };

struct RuleSet {
  int empty[5];
  int emptyCount;
  int same[3];
  int sameCount;
  bool twoStep;
};

constexpr RuleSet kCornerCut{{N, W, NW, SE}, 4, {E, S}, 2, false};
constexpr RuleSet kBlockCorner{{N, W, NW}, 3, {E, S, SE}, 3, false};
constexpr RuleSet kStubEnd{{NW, N, W, SW, S}, 5, {E}, 1, true};

constexpr int kMaxPassesPerRun = 50;

// One pass. Passes only ever clear pixels, so the picture so far is the
// source's colours under the alpha bits, which the passes keep up to date;
// the pixels a pass removes are found while only reading them and cleared
// afterwards, so every test sees the picture as it was before the pass.
// Only pixels with alpha 255 are visited.
struct Pass {
  const uint8_t* pixels;  // the source
  AlphaBits& alpha;
  WorkerPool& pool;
  std::vector<std::size_t>& removed;  // by every pass so far
  int32_t width, height;

  bool empty(int64_t x, int64_t y) const {
    return x < 0 || y < 0 || x >= width || y >= height || !alpha.nonzero(x, y);
  }
  bool same(int64_t x, int64_t y, const uint8_t* p) const {
    if (x < 0 || y < 0 || x >= width || y >= height || !alpha.opaque(x, y)) return false;
    const uint8_t* q = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
    return q[0] == p[0] && q[1] == p[1] && q[2] == p[2];
  }
  // Whether the ink pixel (x, y) goes under the rule set turned k quarter turns.
  bool goes(int64_t x, int64_t y, const uint8_t* p, const RuleSet& set, int k) const {
    for (int i = 0; i < set.emptyCount; ++i) {
      const int d = (set.empty[i] + 2 * k) & 7;
      if (!empty(x + kDx[d], y + kDy[d])) return false;
    }
    for (int i = 0; i < set.sameCount; ++i) {
      const int d = (set.same[i] + 2 * k) & 7;
      if (!same(x + kDx[d], y + kDy[d], p)) return false;
    }
    if (set.twoStep) {
      const int d = (set.same[0] + 2 * k) & 7;
      if (same(x + 2 * kDx[d], y + 2 * kDy[d], p)) return false;
    }
    return true;
  }
  // Returns whether a pixel was removed; throws std::bad_alloc when the
  // removed pixels cannot be listed.
  bool run(const RuleSet& set, int k) const {
    std::vector<std::vector<std::size_t>> bands(static_cast<std::size_t>(ParallelWorkerCount(int64_t{height})));
    std::atomic<bool> failed{false};
    ParallelFor(pool, int64_t{height}, [&](uint32_t band, int64_t begin, int64_t end) {
      try {
        for (int64_t y = begin; y < end; ++y) {
          const std::size_t row = static_cast<std::size_t>(y) * width;
          alpha.for_each_opaque_in_row(y, [&](int64_t x) {
            if (goes(x, y, pixels + (row + x) * 4, set, k)) bands[band].push_back(row + x);
          });
        }
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    });
    if (failed) throw std::bad_alloc();
    bool changed = false;
    for (const auto& band : bands) {
      for (std::size_t i : band) {
        alpha.update(i, 0);
        removed.push_back(i);
        changed = true;
      }
    }
    return changed;
  }
};

}  // namespace

TAVRIN_EXPORT double CleanBackStitches(void* params, const void* source, void* destination) {
  return guarded(-1, [&]() -> double {
    const Block block(params);
    if (block.null() || source == nullptr || destination == nullptr) return -1;
    const int32_t width = block.i32(TAVRIN_BS_CLEAN_WIDTH), height = block.i32(TAVRIN_BS_CLEAN_HEIGHT);
    if (!picture_size_ok(width, height)) return -1;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const auto* pixels = static_cast<const uint8_t*>(source);
    // Nothing is written before every pass has run, so a failure leaves the
    // destination as it was; source and destination may be one buffer.
    std::vector<std::size_t> removed;
    int passes = 0;
    try {
      AlphaBits alpha(pixels, width, height);
      WorkerPool pool;  // the threads of every pass
      const auto pass = [&](const RuleSet& set, int k) {
        ++passes;
        return Pass{pixels, alpha, pool, removed, width, height}.run(set, k);
      };
      for (const RuleSet* set : {&kCornerCut, &kBlockCorner}) {
        for (int k = 0; k < 4; ++k) {
          for (int n = 0; n < kMaxPassesPerRun && pass(*set, k); ++n) {
          }
        }
      }
      for (int k = 0; k < 4; ++k) pass(kStubEnd, k);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    auto* out = static_cast<uint8_t*>(destination);
    if (out != pixels) std::memcpy(out, pixels, bytes);
    for (std::size_t i : removed) std::memset(out + i * 4, 0, 4);
    return passes;
  });
}
