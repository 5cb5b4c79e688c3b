// Counts the distinct opaque colours of up to 8 pictures and of their union.
// A large picture is shared out in slices to pool threads, each setting the
// bits of the colours it meets in a key set of its own; the slices' sets are
// then merged block by block, only where a worker set any bit. The sets live
// across calls, cleared as they are merged, so a call zero-fills nothing.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "api/colour.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"
#include "pixels/colour/channel.hpp"

using namespace tavrin::ext;

namespace {

constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;  // one bit per colour key
constexpr std::size_t kBlockWords = 512;                     // the unit of merging and clearing
constexpr std::size_t kBlocks = kWords / kBlockWords;
// Pixels per slice of work: pictures below this take one thread.
constexpr int64_t kSlicePixels = int64_t{1} << 16;

// A key set that remembers which blocks hold set bits. Its words come from
// calloc, so only the pages that ever hold a colour are faulted in.
struct TrackedSet {
  struct Free {
    void operator()(uint64_t* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<uint64_t[], Free> words{allocate()};
  std::array<uint64_t, kBlocks / 64> touched{};

  static uint64_t* allocate() {
    auto* p = static_cast<uint64_t*>(std::calloc(kWords, sizeof(uint64_t)));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  void insert(uint32_t key) noexcept {
    const uint32_t w = key >> 6;
    words[w] |= uint64_t{1} << (key & 63);
    const uint32_t block = w / kBlockWords;
    touched[block >> 6] |= uint64_t{1} << (block & 63);
  }
};

// The worker sets and the union set; used under g_lock only.
std::mutex g_lock;
std::vector<TrackedSet>& worker_sets() {
  static std::vector<TrackedSet> sets;
  return sets;
}
// Declared after the sets, so that its threads end before the sets go.
WorkerPool& pool() {
  static WorkerPool p;
  return p;
}
TrackedSet& union_set() {
  static TrackedSet set;
  return set;
}

// Sets the key of every opaque pixel in [begin, end). A pixel equal to the one
// before it is skipped, and so are 8 equal to it at once (clear and flat
// areas).
void scan(const uint8_t* pixels, int64_t begin, int64_t end, TrackedSet& set) {
  const uint8_t* p = pixels + begin * 4;
  const uint8_t* const stop = pixels + end * 4;
  uint32_t last;
  std::memcpy(&last, p, 4);
  last = ~last;  // differs from the first pixel
  while (p != stop) {
    if (stop - p >= 32) {
      uint64_t run[4];
      std::memcpy(run, p, 32);
      const uint64_t twice = uint64_t{last} * 0x100000001ull;
      if (((run[0] ^ twice) | (run[1] ^ twice) | (run[2] ^ twice) | (run[3] ^ twice)) == 0) {
        p += 32;
        continue;
      }
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    if (v == last) continue;
    last = v;
    if ((v >> 24) != colour::kOpaque) continue;
    set.insert(((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
  }
}

// Merges the worker sets of one picture into the union and clears them;
// gives the picture's count and adds its new colours to unionCount. A set
// is read only in the blocks it touched: clearing another's block would
// write pages it never faulted in.
int32_t merge(std::vector<TrackedSet>& sets, std::size_t used, TrackedSet& all, uint64_t& unionCount) {
  int64_t count = 0;
  std::vector<uint64_t> mine(used);
  for (std::size_t t = 0; t < kBlocks / 64; ++t) {
    uint64_t blocks = 0;
    for (std::size_t k = 0; k < used; ++k) blocks |= mine[k] = std::exchange(sets[k].touched[t], 0);
    all.touched[t] |= blocks;
    for (; blocks != 0; blocks &= blocks - 1) {
      const auto b = static_cast<unsigned>(std::countr_zero(blocks));
      const std::size_t first = (t * 64 + b) * kBlockWords;
      for (std::size_t w = first; w < first + kBlockWords; ++w) {
        uint64_t bits = 0;
        for (std::size_t k = 0; k < used; ++k)
          if ((mine[k] >> b & 1) != 0) bits |= std::exchange(sets[k].words[w], 0);
        count += std::popcount(bits);
        unionCount += static_cast<uint64_t>(std::popcount(bits & ~all.words[w]));
        all.words[w] |= bits;
      }
    }
  }
  return static_cast<int32_t>(count);
}

void clear(TrackedSet& set) {
  for (std::size_t t = 0; t < kBlocks / 64; ++t)
    for (uint64_t blocks = std::exchange(set.touched[t], 0); blocks != 0; blocks &= blocks - 1) {
      const std::size_t first = (t * 64 + static_cast<std::size_t>(std::countr_zero(blocks))) * kBlockWords;
      std::fill_n(set.words.get() + first, kBlockWords, 0);
    }
}

}  // namespace

// CountUniqueColorsParams: see api/colour.h.
TAVRIN_EXPORT double CountUniqueColors(void* params) {
  return guarded(-1, [&]() -> double {
    Block block(params);
    if (block.null()) return -1;
    const int32_t n = block.i32(TAVRIN_COLOUR_UNIQUE_COUNT);
    if (n < 1 || n > TAVRIN_COLOUR_UNIQUE_MAX_PICTURES) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<TrackedSet>& sets = worker_sets();
    TrackedSet& all = union_set();
    uint64_t unionCount = 0;
    // The sets are left clear on every way out, a failure included.
    struct Cleared {
      std::vector<TrackedSet>& sets;
      TrackedSet& all;
      ~Cleared() {
        for (TrackedSet& s : sets) clear(s);
        clear(all);
      }
    } cleared{sets, all};
    for (int32_t k = 0; k < n; ++k) {
      const std::size_t entry = TAVRIN_COLOUR_UNIQUE_FIRST + TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE * static_cast<std::size_t>(k);
      const auto* pixels = block.ptr<const uint8_t>(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS);
      const int32_t pixelCount = block.i32(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT);
      if (pixels == nullptr || pixelCount < 1) {
        block.set_i32(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, -1);
        continue;
      }
      const int64_t slices = (pixelCount + kSlicePixels - 1) / kSlicePixels;
      const auto workers = static_cast<unsigned>(ParallelWorkerCount(slices));
      if (sets.size() < workers) sets.resize(workers);
      // Workers take slices in turn, so every slice is read whatever number
      // of threads the pool could start.
      std::atomic<int64_t> next{0};
      const unsigned ran = pool().run(workers, [&](unsigned worker) {
        for (int64_t s = next.fetch_add(1); s < slices; s = next.fetch_add(1))
          scan(pixels, s * kSlicePixels, std::min<int64_t>((s + 1) * kSlicePixels, pixelCount), sets[worker]);
      });
      block.set_i32(entry + TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT, merge(sets, ran, all, unionCount));
    }
    return static_cast<double>(unionCount);
  });
}
