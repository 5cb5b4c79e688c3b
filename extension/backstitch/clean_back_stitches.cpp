// Thins the lines of a back-stitch picture: removes the outer pixel of
// one-pixel bends, the outer corner pixels of solid patches and the end
// pixels of two-pixel stubs, in all four orientations, until nothing changes.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "api/backstitch.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"

using namespace tavrin::ext;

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

struct Pass {
  const uint8_t* in;
  uint8_t* out;
  int32_t width, height;

  bool empty(int64_t x, int64_t y) const {
    return x < 0 || y < 0 || x >= width || y >= height || in[(static_cast<std::size_t>(y) * width + x) * 4 + 3] == 0;
  }
  bool same(int64_t x, int64_t y, const uint8_t* p) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const uint8_t* q = in + (static_cast<std::size_t>(y) * width + x) * 4;
    return q[3] == 255 && q[0] == p[0] && q[1] == p[1] && q[2] == p[2];
  }
  // Whether the ink pixel (x, y) goes under the rule set turned k quarter turns.
  bool removed(int64_t x, int64_t y, const uint8_t* p, const RuleSet& set, int k) const {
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
  // Writes every pixel of the output; returns whether a pixel was removed.
  bool run(const RuleSet& set, int k) const {
    std::atomic<bool> changed{false};
    ParallelFor(int64_t{height}, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
      bool any = false;
      for (int64_t y = begin; y < end; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width * 4;
        std::memcpy(out + row, in + row, static_cast<std::size_t>(width) * 4);
        for (int64_t x = 0; x < width; ++x) {
          const uint8_t* p = in + row + x * 4;
          if (p[3] != 255 || !removed(x, y, p, set, k)) continue;
          std::memset(out + row + x * 4, 0, 4);
          any = true;
        }
      }
      if (any) changed.exchange(true);
    });
    return changed.load();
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
    std::unique_ptr<uint8_t[]> a(new (std::nothrow) uint8_t[bytes]);
    std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[bytes]);
    if (!a || !b) return -1;
    std::memcpy(a.get(), source, bytes);
    uint8_t* current = a.get();
    uint8_t* other = b.get();
    int passes = 0;
    const auto pass = [&](const RuleSet& set, int k) {
      const bool changed = Pass{current, other, width, height}.run(set, k);
      std::swap(current, other);
      ++passes;
      return changed;
    };
    for (const RuleSet* set : {&kCornerCut, &kBlockCorner}) {
      for (int k = 0; k < 4; ++k) {
        for (int n = 0; n < kMaxPassesPerRun && pass(*set, k); ++n) {
        }
      }
    }
    for (int k = 0; k < 4; ++k) pass(kStubEnd, k);
    std::memcpy(destination, current, bytes);
    return passes;
  });
}
