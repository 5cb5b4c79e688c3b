// The colour list's and thread legend's colour maps of a build tab: each
// colour's row index and its stitch count over the main, quarter and
// back-stitch layers.
//
// A colour's index is its symbol, so the rows number as the chart does; a
// counted colour without a symbol takes the next free index, in order of first
// appearance. Every symbol's colour has a key, with count 0 when no pixel has
// it. A main pixel counts 1 when its alpha is not 0 (fabric never counts); a
// quarter pixel 1/4 and a back-stitch pixel 1/16, each only when opaque; the
// first counted pixel of a colour counts 1 whatever its layer. Counts are kept
// in sixteenths, so the sums are exact, and stored rounded down.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "build/cell_queries.hpp"
#include "build/project_pending.hpp"
#include "rt/debug.hpp"

namespace tavrin {

namespace {

struct Tally {
  int index = -1;
  int64_t sixteenths = 0;
  bool seen = false;
};

class Totals {
 public:
  Totals(const BuildTab& t) : next_(static_cast<int>(t.buildSymbolsToColors.size())) {
    for (const auto& [colour, symbol] : t.mapBuildColorsToSymbols) tallies_[colour].index = symbol;
  }
  void add(uint32_t colour, int64_t sixteenths) {
    // A chart has few colours: a small direct-mapped cache of map entries
    // (which never move) spares the map lookup for nearly every pixel.
    Slot& slot = cache_[(colour * 0x9E3779B1u) >> (32 - kCacheBits)];
    if (slot.tally == nullptr || slot.colour != colour) {
      slot.tally = &tallies_[colour];
      slot.colour = colour;
    }
    Tally& e = *slot.tally;
    if (e.seen) {
      e.sixteenths += sixteenths;
      return;
    }
    e.seen = true;
    e.sixteenths = 16;
    if (e.index < 0) e.index = next_++;
  }
  // One layer of w x h pixels: each pixel passing `counts` adds `weight`.
  template <class Test>
  void layer(rt::Buffer b, int64_t w, int64_t h, int64_t weight, Test counts) {
    const int64_t n = w * h;
    if (n <= 0 || b.is_none() || !rt::buffer_exists(b) || rt::buffer_get_size(b) < 4 * n) return;
    const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(b));
    // No test counts alpha 0: runs of eight transparent pixels are skipped
    // with one check (the quarter and back-stitch layers are mostly empty).
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    for (int64_t i = 0; i < n;) {
      if (i + 8 <= n) {
        uint64_t q[4];
        std::memcpy(q, p + 4 * i, sizeof q);
        if (((q[0] | q[1] | q[2] | q[3]) & kAlphas) == 0) {
          i += 8;
          continue;
        }
      }
      for (const int64_t end = std::min(n, i + 8); i < end; ++i) {
        uint32_t v;
        std::memcpy(&v, p + 4 * i, 4);
        if (counts(v >> 24)) add(v & 0xFFFFFF, weight);
      }
    }
  }
  void store(BuildTab& t) const {
    std::vector<std::pair<int, uint32_t>> order;
    for (const auto& [colour, e] : tallies_)
      if (e.index >= 0) order.emplace_back(e.index, colour);
    std::sort(order.begin(), order.end());
    t.mapBuildColorsToIndices = rt::ds_map_create();
    t.mapBuildColorsToTotalCounts = rt::ds_map_create();
    for (const auto& [index, colour] : order) {
      rt::ds_map_set(t.mapBuildColorsToIndices, static_cast<double>(colour), static_cast<double>(index));
      rt::ds_map_set(t.mapBuildColorsToTotalCounts, static_cast<double>(colour),
                     static_cast<double>(tallies_.at(colour).sixteenths / 16));
    }
  }

 private:
  static constexpr int kCacheBits = 10;
  struct Slot {
    uint32_t colour = 0;
    Tally* tally = nullptr;
  };
  std::unordered_map<uint32_t, Tally> tallies_;
  std::vector<Slot> cache_ = std::vector<Slot>(std::size_t{1} << kCacheBits);
  int next_;
};

}  // namespace

void build_map_colors_to_indices_and_totals(BuildTab* active) {
  constexpr const char* kWhat = "build colour totals";
  BuildTab* t = build_active_tab(active, kWhat);
  if (!t) return;
  const int64_t w = int64_t{t->buildMainStitchWidth} - t->buildPadLeft - t->buildPadRight;
  const int64_t h = int64_t{t->buildMainStitchHeight} - t->buildPadTop - t->buildPadBottom;
  if (w <= 0 || h <= 0) {
    rt::show_debug_message(std::string(kWhat) + ": empty chart");
    return;
  }
  Totals totals(*t);
  totals.layer(t->buffBuildMainStitch, w, h, 16, [](uint32_t a) { return a != 0; });
  // A quarter or back-stitch layer of another size counts as empty.
  if (t->buildPartialStitchWidth == 2 * w && t->buildPartialStitchHeight == 2 * h)
    totals.layer(t->buffBuildPartialStitch, 2 * w, 2 * h, 4, [](uint32_t a) { return a == 255; });
  if (t->buildBackStitchWidth == 8 * w && t->buildBackStitchHeight == 8 * h)
    totals.layer(t->buffBuildBackStitch, 8 * w, 8 * h, 1, [](uint32_t a) { return a == 255; });
  totals.store(*t);
}

}  // namespace tavrin
