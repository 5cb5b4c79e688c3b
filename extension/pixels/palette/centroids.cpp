#include "pixels/palette/centroids.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "pixels/palette/fanout.hpp"
#include "pixels/palette/lab_kernels.hpp"

namespace tavrin::ext::palette {
namespace {

constexpr double kFarAway = 9999999.0;
constexpr int kMaxIterations = 30;
constexpr double kShiftLimit = 0.0001;
constexpr double kGreySaturation = 0.05;

// The work (distance evaluations) of each part when work is split: waking
// a worker costs tens of microseconds on a busy machine, more than a smaller
// share of the work. The results do not depend on the split.
constexpr uint64_t kParallelWork = uint64_t{1} << 16;

// fn(begin, end) over [0, n), split into parts of about kParallelWork
// (n * cost in all) over worker threads; work of less than two parts stays
// on the calling thread.
template <class Fn>
void for_range(uint64_t n, uint64_t cost, Fn&& fn) {
  if (n == 0) return;
  const uint64_t parts = std::min(n, n * cost / kParallelWork);
  if (parts < 2) {
    fn(uint64_t{0}, n);
    return;
  }
  RunBlocks(parts, [&](uint64_t, uint64_t begin, uint64_t end) { fn(begin * n / parts, end * n / parts); });
}

void assign_all(const LabColumns& colours, const std::vector<Lab>& centres, std::vector<uint32_t>& out) {
  LabColumns c;
  c.assign(centres);
  out.resize(colours.size());
  for_range(colours.size(), centres.size(),
            [&](uint64_t begin, uint64_t end) { NearestCentres(colours, begin, end, c, out.data()); });
}

}  // namespace

LayerSequence::LayerSequence(const std::array<Layer, 3>& layers) noexcept : layers_(layers) {
  for (int l = 0; l < 3; ++l) start_[l + 1] = start_[l] + layers_[l].count();
}

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr uint64_t kZeroRun = 64;

// base^n modulo 2^64, by squaring.
uint64_t power(uint64_t base, uint64_t n) noexcept {
  uint64_t result = 1;
  for (; n > 0; n >>= 1, base *= base)
    if (n & 1) result *= base;
  return result;
}

bool zero_bytes(const uint8_t* p, uint64_t n) noexcept {
  uint64_t any = 0;
  for (uint64_t i = 0; i < n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    any |= word;
  }
  return any == 0;
}

// fn(pixel, i) for the pixels i of [0, n) from p on, except blocks of 16
// pixels that are all zero bytes (fully transparent: empty layers are
// nothing else), which every pass over the pixels skips anyway.
template <class Byte, class Fn>
void for_each_pixel(Byte* p, uint64_t n, Fn&& fn) {
  constexpr uint64_t kBlock = kZeroRun / 4;
  for (uint64_t i = 0; i < n;) {
    if (p[3] == 0 && n - i >= kBlock && zero_bytes(p, kZeroRun)) {
      i += kBlock;
      p += kZeroRun;
      continue;
    }
    fn(p, i);
    ++i;
    p += 4;
  }
}

// on_run(key, count) for every run of fully opaque pixels of one key_of(p)
// among the pixels [begin, end) (pixels that are not fully opaque neither
// end a run nor count in it); a run is reported when the next one starts or
// the pixels end, and on_run returning false stops the pass.
template <class KeyOf, class OnRun>
void for_each_opaque_run(const LayerSequence& layers, uint64_t begin, uint64_t end, KeyOf&& key_of, OnRun&& on_run) {
  uint32_t last = 0;
  uint64_t run = 0;
  bool more = true;
  layers.for_each_run(begin, end, [&](int, const uint8_t* pixels, uint64_t, uint64_t n) {
    if (!more) return;
    for_each_pixel(pixels, n, [&](const uint8_t* p, uint64_t) {
      if (p[3] != 255 || !more) return;
      const uint32_t key = key_of(p);
      if (run > 0 && key == last) {
        ++run;
        return;
      }
      if (run > 0) more = on_run(last, run);
      last = key;
      run = 1;
    });
  });
  if (run > 0 && more) on_run(last, run);
}

uint32_t load_word(const uint8_t* p) noexcept {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// FNV-1a over runs of one pixel value. The XOR with a byte changes only the
// state's low byte, so a step takes s to P s + P ((l ^ b) - l), l the low
// byte of s, and the next low byte is that of P (l ^ b): over any fixed
// bytes the state goes from s to P^n s + A(l), A a table of the 256 low
// bytes. A pixel value's tables for runs of 1, 2, 4, ... pixels are made
// once it has covered enough pixels in runs to pay for them (256 pixels, the
// work of the first table), so a picture without long runs costs no more
// than byte after byte; each table is made from the one below:
// A2(l) = P^n A(l) + A(l'), l' the low byte after the first half.
class PixelRunSteps {
 public:
  static constexpr uint64_t kMinRun = 8;

  PixelRunSteps() noexcept {
    for (int j = 0; j < kLevels; ++j) multiplier_[j] = power(kFnvPrime, uint64_t{4} << j);
  }

  // s taken over `count` pixels of `word`; false (s unchanged) where the
  // value's tables are not made yet, or memory for them is short.
  bool step(uint32_t word, uint64_t count, uint64_t& s) noexcept {
    try {
      Entry* entry = find(word);
      if (entry == nullptr) return false;
      if (entry->tables.empty()) {
        entry->seen += count;
        if (entry->seen < kPayBack) return false;
        entry->tables.push_back(first_table(word));
      }
      const int top = std::min(kLevels, static_cast<int>(std::bit_width(count))) - 1;
      while (static_cast<int>(entry->tables.size()) <= top) entry->tables.push_back(doubled(*entry));
      uint64_t left = count;
      for (int j = top; j >= 0; --j) {
        const uint64_t run = uint64_t{1} << j;
        const Table& a = entry->tables[static_cast<std::size_t>(j)];
        for (; left >= run; left -= run) s = s * multiplier_[j] + a[s & 255];
      }
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  using Table = std::array<uint64_t, 256>;
  struct Entry {
    uint32_t word = 0;
    uint64_t seen = 0;
    std::vector<Table> tables;  // runs of 2^j pixels
  };
  static constexpr int kLevels = 12;
  static constexpr uint64_t kPayBack = 256;
  // Pixel values followed at most (beyond that, runs of new ones go byte
  // after byte) and the slots of their open-addressed index.
  static constexpr std::size_t kMaxEntries = 1024, kSlots = 4096;

  Entry* find(uint32_t word) {
    if (slots_.empty()) slots_.assign(kSlots, -1);
    for (std::size_t at = (word * 0x9E3779B1u) >> 20;; at = (at + 1) % kSlots) {
      const int32_t e = slots_[at];
      if (e >= 0 && entries_[static_cast<std::size_t>(e)].word == word) return &entries_[static_cast<std::size_t>(e)];
      if (e >= 0) continue;
      if (entries_.size() == kMaxEntries) return nullptr;
      entries_.reserve(kMaxEntries);
      entries_.push_back(Entry{word, 0, {}});
      slots_[at] = static_cast<int32_t>(entries_.size() - 1);
      return &entries_.back();
    }
  }

  Table first_table(uint32_t word) const noexcept {
    uint8_t b[4];
    std::memcpy(b, &word, 4);
    Table a;
    for (uint64_t l = 0; l < 256; ++l) {
      uint64_t x = l;
      for (const uint8_t byte : b) x = (x ^ byte) * kFnvPrime;
      a[l] = x - multiplier_[0] * l;
    }
    return a;
  }

  Table doubled(const Entry& entry) const noexcept {
    const std::size_t j = entry.tables.size() - 1;
    const Table& a = entry.tables[j];
    const uint64_t m = multiplier_[j];
    Table twice;
    for (uint64_t l = 0; l < 256; ++l) twice[l] = m * a[l] + a[(m * l + a[l]) & 255];
    return twice;
  }

  std::array<uint64_t, kLevels> multiplier_{};  // P^(4 * 2^j)
  std::vector<int32_t> slots_;                  // entry index, -1 where free
  std::vector<Entry> entries_;
};

}  // namespace

uint64_t LayerSequence::Seed(int32_t centroidCount, bool useDmc) const noexcept {
  uint64_t s = 1469598103934665603ull ^ static_cast<uint64_t>(static_cast<int64_t>(centroidCount)) ^
               (useDmc ? 0x9E3779B97F4A7C15ull : 0ull);
  PixelRunSteps runs;
  for (const Layer& layer : layers_) {
    const uint8_t* p = layer.pixels;
    const uint64_t bytes = layer.count() * 4;
    for (uint64_t i = 0; i < bytes;) {
      // A zero byte leaves the XOR as it is: a run of n of them multiplies by
      // the prime's n-th power, exactly what n steps give (transparent
      // pixels are zero bytes, and empty layers are nothing else).
      if (p[i] == 0 && bytes - i >= kZeroRun && zero_bytes(p + i, kZeroRun)) {
        uint64_t end = i + kZeroRun;
        while (bytes - end >= kZeroRun && zero_bytes(p + end, kZeroRun)) end += kZeroRun;
        while (end < bytes && p[end] == 0) ++end;
        s *= power(kFnvPrime, end - i);
        i = end;
        continue;
      }
      // A run of one pixel value (a chart's stitches) in steps of whole runs.
      if (i % 4 == 0 && bytes - i >= 4 * PixelRunSteps::kMinRun && load_word(p + i) == load_word(p + i + 4)) {
        const uint32_t word = load_word(p + i);
        uint64_t end = i + 8;
        while (bytes - end >= 4 && load_word(p + end) == word) end += 4;
        if ((end - i) / 4 < PixelRunSteps::kMinRun || !runs.step(word, (end - i) / 4, s))
          for (; i < end; ++i) s = (s ^ p[i]) * kFnvPrime;
        i = end;
        continue;
      }
      s = (s ^ p[i]) * kFnvPrime;
      ++i;
    }
  }
  return s;
}

namespace {

// n zero elements in a mapping of their own: only the pages written are
// ever faulted in (a chart's histogram writes a few dozen of a count table's
// 256), where making a zeroed vector writes every one of them.
template <class T>
class ZeroPages {
 public:
  ZeroPages() = default;
  explicit ZeroPages(std::size_t n) : bytes_(n * sizeof(T)) {
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
  }
  ZeroPages(ZeroPages&& o) noexcept : data_(std::exchange(o.data_, nullptr)), bytes_(std::exchange(o.bytes_, 0)) {}
  ZeroPages& operator=(ZeroPages&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
  }
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;
  ~ZeroPages() { release(); }
  bool empty() const noexcept { return data_ == nullptr; }
  T* data() noexcept { return data_; }

 private:
  void release() noexcept {
    if (data_ != nullptr) ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
  }
  T* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// The table's cells in slices of 4096, each slice 64 groups of 64 cells.
constexpr uint64_t kSlices = 64, kSlice = kLabTableEntries / kSlices, kGroup = 64;

// For each slice, the groups of cells that hold a count (bit g of word s:
// group g of slice s).
using TouchedGroups = std::array<uint64_t, kSlices>;

// Every worker counts its block in a dense array of all table cells and
// notes the groups it counts in; `tables` holds one array per block, all
// zero, or empty ones that are made here.
template <class Count>
void count_cells(const LayerSequence& layers, std::vector<ZeroPages<Count>>& tables,
                 std::vector<TouchedGroups>& touched) {
  const uint64_t workers = PlanBlocks(layers.total()).workers;
  tables.resize(std::max<std::size_t>(tables.size(), workers));
  touched.assign(workers, TouchedGroups{});
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    if (tables[block].empty()) tables[block] = ZeroPages<Count>(kLabTableEntries);
    Count* table = tables[block].data();
    TouchedGroups& groups = touched[block];
    // Runs of one cell (most pixels of a chart continue one) are counted in
    // a register and added to their cell at the run's end.
    for_each_opaque_run(
        layers, begin, end, [](const uint8_t* p) { return LabIndex(p[0], p[1], p[2]); },
        [&](uint32_t cell, uint64_t run) {
          table[cell] += static_cast<Count>(run);
          groups[cell / kSlice] |= uint64_t{1} << (cell / kGroup % 64);
          return true;
        });
  });
}

// merged[k] = the sum of the tables' counts of cell k for the cells of the
// groups of slice s that some block counted in; those counts are cleared on
// the way. Returns how many of those cells hold a count.
template <class Count>
uint64_t merge_slice(std::vector<ZeroPages<Count>>& tables, const std::vector<TouchedGroups>& touched, uint64_t s,
                     uint64_t* merged) {
  uint64_t any = 0, found = 0;
  for (const TouchedGroups& t : touched) any |= t[s];
  for (; any != 0; any &= any - 1) {
    const int g = std::countr_zero(any);
    const uint64_t first = s * kSlice + static_cast<uint64_t>(g) * kGroup;
    for (uint64_t k = first; k < first + kGroup; ++k) merged[k] = 0;
    for (std::size_t b = 0; b < touched.size(); ++b) {
      if (((touched[b][s] >> g) & 1) == 0) continue;
      Count* counts = tables[b].data();
      for (uint64_t k = first; k < first + kGroup; ++k) {
        merged[k] += counts[k];
        counts[k] = 0;
      }
    }
    for (uint64_t k = first; k < first + kGroup; ++k) found += merged[k] != 0;
  }
  return found;
}

// Count arrays kept between calls, all zero between uses, so that a call
// does not fault in fresh memory for them; one caller at a time. They are
// made when first used.
struct KeptCounts {
  std::mutex lock;
  std::vector<ZeroPages<uint32_t>> tables;
  ZeroPages<uint64_t> merged;
};

KeptCounts& kept_counts() {
  static KeptCounts kept;
  return kept;
}

// The recolouring's answer per cell, kept the same way: zero between uses,
// a call writing and clearing only its own colours' cells.
struct KeptAnswers {
  std::mutex lock;
  ZeroPages<int32_t> cells;
};

KeptAnswers& kept_answers() {
  static KeptAnswers kept;
  return kept;
}

}  // namespace

DistinctColours BuildHistogram(const LayerSequence& layers, const uint8_t* labTable) {
  // 32-bit counts while a block stays below 2^32 pixels (always, but for
  // three layers of more than a billion pixels each on one worker). The
  // merged counts are integers, enumerated in ascending cell index: an order
  // fixed by the picture alone.
  const bool narrow = PlanBlocks(layers.total()).blockSize < (uint64_t{1} << 32);
  KeptCounts& kept = kept_counts();
  std::unique_lock<std::mutex> keptLock(kept.lock, std::try_to_lock);
  std::vector<ZeroPages<uint32_t>> ownNarrow;
  std::vector<ZeroPages<uint64_t>> wide;
  ZeroPages<uint64_t> ownMerged;
  std::vector<ZeroPages<uint32_t>>& narrowCounts = keptLock.owns_lock() ? kept.tables : ownNarrow;
  ZeroPages<uint64_t>& mergedCounts = keptLock.owns_lock() ? kept.merged : ownMerged;
  if (mergedCounts.empty()) mergedCounts = ZeroPages<uint64_t>(kLabTableEntries);
  uint64_t* merged = mergedCounts.data();
  std::vector<TouchedGroups> touched;
  try {
    if (narrow)
      count_cells(layers, narrowCounts, touched);
    else
      count_cells(layers, wide, touched);
  } catch (...) {
    narrowCounts.clear();  // partly counted: kept arrays must stay zero
    throw;
  }

  // Merged a slice of the table at a time, only in the groups of cells that
  // were counted in (a chart of a few dozen colours touches a few dozen of
  // the 4096 groups): first each slice's counts and its number of distinct
  // colours, then, from the running total of those, each slice writes its
  // colours in place.
  // The work of a slice is its groups' cells in every table: a chart's few
  // groups stay on the calling thread.
  uint64_t groups = 0;
  for (uint64_t s = 0; s < kSlices; ++s) {
    uint64_t any = 0;
    for (const TouchedGroups& t : touched) any |= t[s];
    groups += static_cast<uint64_t>(std::popcount(any));
  }
  const uint64_t sliceCost = groups * kGroup * (touched.size() + 1) / kSlices + 1;
  std::vector<uint64_t> distinct(kSlices + 1, 0);
  for_range(kSlices, sliceCost, [&](uint64_t begin, uint64_t end) {
    for (uint64_t s = begin; s < end; ++s)
      distinct[s + 1] = narrow ? merge_slice(narrowCounts, touched, s, merged) : merge_slice(wide, touched, s, merged);
  });
  for (uint64_t s = 0; s < kSlices; ++s) distinct[s + 1] += distinct[s];
  DistinctColours out;
  out.indexOfKey.assign(kLabTableEntries, -1);
  out.keys.resize(distinct[kSlices]);
  out.labs.resize(distinct[kSlices]);
  out.weights.resize(distinct[kSlices]);
  for_range(kSlices, sliceCost, [&](uint64_t begin, uint64_t end) {
    for (uint64_t s = begin; s < end; ++s) {
      uint64_t at = distinct[s], any = 0;
      for (const TouchedGroups& t : touched) any |= t[s];
      for (; any != 0; any &= any - 1) {
        const uint64_t first = s * kSlice + static_cast<uint64_t>(std::countr_zero(any)) * kGroup;
        for (uint64_t k = first; k < first + kGroup; ++k) {
          if (merged[k] == 0) continue;
          out.indexOfKey[k] = static_cast<int32_t>(at);
          out.keys[at] = static_cast<uint32_t>(k);
          out.labs[at] = LabFromTableIndex(labTable, static_cast<uint32_t>(k));
          out.weights[at] = static_cast<double>(merged[k]);
          ++at;
        }
      }
    }
  });
  return out;
}

uint64_t UniformIndex(std::mt19937_64& gen, uint64_t n) {
  unsigned __int128 m = static_cast<unsigned __int128>(gen()) * n;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < n) {
    const uint64_t t = (0 - n) % n;  // (2^64 - n) mod n
    while (low < t) {
      m = static_cast<unsigned __int128>(gen()) * n;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

namespace {

// The k-means++ draws: positions in the list. Each further centre is drawn
// with probability proportional to the squared distance to the nearest
// centre so far (not weighted by counts). The running sums are kept, so the
// chosen colour, the first whose running sum reaches u, is found by
// bisection: the sums of distances, which are not negative, never decrease.
std::vector<std::size_t> seed_draws(const LabColumns& columns, const std::vector<Lab>& labs, std::size_t k,
                                    uint64_t seed) {
  std::mt19937_64 gen(seed);
  const std::size_t n = labs.size();
  std::vector<std::size_t> drawn;
  drawn.reserve(k);
  drawn.push_back(UniformIndex(gen, n));
  std::vector<double> dist(n, kFarAway), running(n);
  for (std::size_t c = 1; c < k; ++c) {
    const Lab newest = labs[drawn.back()];
    for_range(n, 1, [&](uint64_t begin, uint64_t end) {
      LowerDistances(columns, begin, end, newest, dist.data());
    });
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
      total += dist[i];
      running[i] = total;
    }
    const double u = static_cast<double>(gen() >> 11) * 0x1.0p-53 * total;
    const auto at = std::lower_bound(running.begin(), running.end(), u);
    drawn.push_back(at == running.end() ? 0 : static_cast<std::size_t>(at - running.begin()));
  }
  return drawn;
}

// The Lloyd iterations from the colours at the drawn positions.
Clusters lloyd(const LabColumns& columns, const std::vector<Lab>& labs, const std::vector<double>& weights,
               std::size_t k, const std::vector<std::size_t>& draws) {
  const std::size_t n = labs.size();
  Clusters out;
  out.centres.reserve(k);
  for (const std::size_t i : draws) out.centres.push_back(labs[i]);

  // Lloyd iterations; the sums run over the colours in list order on the
  // calling thread, so the result does not depend on the thread count.
  std::vector<double> sumL(k), sumA(k), sumB(k), sumW(k);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    assign_all(columns, out.centres, out.assignment);
    std::fill(sumL.begin(), sumL.end(), 0.0);
    std::fill(sumA.begin(), sumA.end(), 0.0);
    std::fill(sumB.begin(), sumB.end(), 0.0);
    std::fill(sumW.begin(), sumW.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t j = out.assignment[i];
      const double w = weights[i];
      sumL[j] += w * labs[i].L;
      sumA[j] += w * labs[i].a;
      sumB[j] += w * labs[i].b;
      sumW[j] += w;
    }
    double shift = 0;
    for (std::size_t j = 0; j < k; ++j) {
      if (!(sumW[j] > 0)) continue;
      const Lab moved{sumL[j] / sumW[j], sumA[j] / sumW[j], sumB[j] / sumW[j]};
      shift += LabDistanceSquared(out.centres[j], moved);
      out.centres[j] = moved;
    }
    if (shift < kShiftLimit) break;
  }
  assign_all(columns, out.centres, out.assignment);
  return out;
}

}  // namespace

std::vector<std::size_t> SeedDraws(const std::vector<Lab>& labs, std::size_t k, uint64_t seed) {
  LabColumns columns;
  columns.assign(labs);
  return seed_draws(columns, labs, k, seed);
}

Clusters ClusterInOrder(const std::vector<Lab>& labs, const std::vector<double>& weights, std::size_t k,
                        uint64_t seed) {
  LabColumns columns;
  columns.assign(labs);
  return lloyd(columns, labs, weights, k, seed_draws(columns, labs, k, seed));
}

std::vector<PaletteEntry> EntriesWithoutThreads(const LayerSequence& layers, const DistinctColours& colours,
                                                const Clusters& clusters) {
  const std::size_t k = clusters.centres.size();
  // Distance of every colour to its own centre, computed once.
  std::vector<double> own(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    own[i] = LabDistanceSquared(colours.labs[i], clusters.centres[clusters.assignment[i]]);
  }
  struct Sample {
    std::vector<double> best;
    std::vector<uint64_t> index;  // in the layer sequence
  };
  const BlockPlan plan = PlanBlocks(layers.total());
  std::vector<Sample> samples(plan.workers);
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    Sample s{std::vector<double>(k, kFarAway), std::vector<uint64_t>(k, UINT64_MAX)};
    uint64_t seq = begin;
    layers.for_each_run(begin, end, [&](int, const uint8_t* p, uint64_t, uint64_t count) {
      for (uint64_t i = 0; i < count; ++i, p += 4, ++seq) {
        if (p[3] != 255) continue;
        const int32_t c = colours.indexOfKey[LabIndex(p[0], p[1], p[2])];
        const uint32_t j = clusters.assignment[c];
        if (own[c] < s.best[j]) {
          s.best[j] = own[c];
          s.index[j] = seq;
        }
      }
    });
    samples[block] = std::move(s);
  });
  std::vector<double> best(k, kFarAway);
  std::vector<uint64_t> index(k, UINT64_MAX);
  for (const Sample& s : samples) {
    if (s.best.empty()) continue;
    for (std::size_t j = 0; j < k; ++j) {
      if (s.best[j] < best[j]) {
        best[j] = s.best[j];
        index[j] = s.index[j];
      }
    }
  }

  std::vector<PaletteEntry> entries(k);
  for (std::size_t j = 0; j < k; ++j) {
    PaletteEntry& e = entries[j];
    e.rgb = LabToSrgb(clusters.centres[j]);
    e.color = ColourValue(e.rgb.r, e.rgb.g, e.rgb.b);
    char label[8];
    std::snprintf(label, sizeof label, "$%02X%02X%02X", e.rgb.r, e.rgb.g, e.rgb.b);
    e.label = label;
    if (index[j] != UINT64_MAX) {
      layers.for_each_run(index[j], index[j] + 1, [&](int l, const uint8_t*, uint64_t offset, uint64_t) {
        const uint64_t width = layers.layer(l).width;
        e.xx = static_cast<double>(offset % width) + 0.5;
        e.yy = static_cast<double>(offset / width) + 0.5;
        e.surfaceIndex = l;
      });
    }
  }
  return entries;
}

NearestDeltaE2000::NearestDeltaE2000(std::vector<Lab> palette) : palette_(std::move(palette)) {
  columns_.assign(palette_);
  chroma_.reserve(palette_.size());
  for (const Lab& p : palette_) chroma_.push_back(std::sqrt(p.a * p.a + p.b * p.b));
}

namespace {

constexpr double kPow25_7 = 6103515625.0;

// The entries left to compare for one colour, kept per thread.
std::vector<uint32_t>& open_scratch() {
  thread_local std::vector<uint32_t> open;
  return open;
}

double pow7(double x) noexcept {
  const double x2 = x * x;
  return x2 * x2 * x2 * x;
}

// Lower bounds of the square of CIEDE2000 from some of its terms. With tL,
// tC, tH its three scaled differences the sum under the root is tL^2 + tC^2 + tH^2 + RT tC tH, with
// |RT| <= RC sin 60 degrees and RC < 2.
//
// Coarse, from L, a, b and the chromas C1, C2 alone: SL <= 1 + 0.015 |Lbar - 50|;
// the sum is at least tL^2 + (1 - sin 60)(tC^2 + tH^2) > tL^2 + 0.1339 (tC^2 + tH^2);
// SH <= SC (T <= 1.93), so tC^2 + tH^2 >= (dC'^2 + dH'^2) / SC^2, where
// dC'^2 + dH'^2 is the squared distance of (a', b'), at least da^2 + db^2
// (a' = (1 + G) a with G >= 0), and SC <= 1 + 0.045 * 1.5 * (C1 + C2) / 2
// (C' <= 1.5 C). True when the bound exceeds `limit` (a squared value).
inline bool coarse_bound_exceeds(const Lab& x, double C1, const Lab& y, double C2, double limit) noexcept {
  const double SL = 1.0 + 0.015 * std::fabs((x.L + y.L) / 2.0 - 50.0);
  const double SC = 1.0 + 0.03375 * (C1 + C2);
  const double dL = y.L - x.L, da = y.a - x.a, db = y.b - x.b;
  const double SL2 = SL * SL, SC2 = SC * SC;
  return dL * dL * SC2 + 0.1339 * (da * da + db * db) * SL2 > limit * SL2 * SC2;
}

// Fine, with tL and tC as the formula has them and only the hue terms
// bounded: tH^2 >= dH'^2 / SH^2 with dH'^2 = |(a1', b1) - (a2', b2)|^2 - dC'^2
// and SH <= 1 + 0.015 * 1.93 C'bar; with x = |tC|, y = |tH|, r the bound of
// |RT|, x^2 + y^2 - r x y is smallest at y = r x / 2, or at the least y when
// that lies above it.
inline bool fine_bound_exceeds(const Lab& x, double C1, const Lab& y, double C2, double limit) noexcept {
  const double Cbar7 = pow7((C1 + C2) / 2.0);
  const double G = 0.5 * (1.0 - std::sqrt(Cbar7 / (Cbar7 + kPow25_7)));
  const double a1 = (1.0 + G) * x.a, a2 = (1.0 + G) * y.a;
  const double C1p = std::sqrt(a1 * a1 + x.b * x.b), C2p = std::sqrt(a2 * a2 + y.b * y.b);
  const double dCp = C2p - C1p, Cbarp = (C1p + C2p) / 2.0;
  const double m = (x.L + y.L) / 2.0 - 50.0;
  const double SL = 1.0 + 0.015 * m * m / std::sqrt(20.0 + m * m);
  const double tL = (y.L - x.L) / SL, tC = dCp / (1.0 + 0.045 * Cbarp);
  const double da = a2 - a1, db = y.b - x.b;
  // Rounding may push the difference below its true value of at least 0;
  // shrinking it keeps the bound a bound.
  const double dH2 = std::max(0.0, (da * da + db * db - dCp * dCp) * (1.0 - 1e-9) - 1e-9);
  const double SH = 1.0 + 0.015 * 1.93 * Cbarp;
  const double Cbarp7 = pow7(Cbarp);
  const double r = 0.8660255 * 2.0 * std::sqrt(Cbarp7 / (Cbarp7 + kPow25_7)) * (1.0 + 1e-9);
  const double ax = std::fabs(tC), yMin = std::sqrt(dH2) / SH;
  const double hue =
      yMin >= r * ax / 2.0 ? ax * ax + yMin * yMin - r * ax * yMin : ax * ax * (1.0 - r * r / 4.0);
  return tL * tL + hue > limit;
}

// An upper bound of the square of CIEDE2000: SC, SH >= 1 (T > 0.07), so
// tC^2 + tH^2 <= dC'^2 + dH'^2 = |(a1', b1) - (a2', b2)|^2 <= 2.25 da^2 + db^2
// (G <= 0.5), and |RT tC tH| <= (tC^2 + tH^2) since |RT| < 2.
inline double upper_bound(const Lab& x, const Lab& y) noexcept {
  const double m = (x.L + y.L) / 2.0 - 50.0;
  const double SL = 1.0 + 0.015 * m * m / std::sqrt(20.0 + m * m);
  const double tL = (y.L - x.L) / SL;
  const double da = y.a - x.a, db = y.b - x.b;
  return (tL * tL + 2.0 * (2.25 * da * da + db * db)) * (1.0 + 1e-9) + 1e-12;
}

}  // namespace

template <class Known, class Learnt>
int32_t NearestDeltaE2000::nearest(const Lab& lab, Known&& known, Learnt&& learnt) const {
  // Start from the nearest entry in plain Lab distance, a good guess (any
  // start gives the same answer).
  int32_t bestIndex = static_cast<int32_t>(NearestEntry(columns_, lab));
  // An entry whose lower bound clearly exceeds what the best so far can be
  // cannot win, nor tie; the margins cover rounding. First against an upper
  // bound of the guess: when no other entry can come near it, the guess wins
  // without computing CIEDE2000 at all.
  const double C = std::sqrt(lab.a * lab.a + lab.b * lab.b);
  const Lab& first = palette_[bestIndex];
  std::vector<uint32_t>& open = open_scratch();
  open.clear();
  CoarseDeltaE2000Candidates(columns_, chroma_.data(), lab, C, upper_bound(lab, first),
                             static_cast<uint32_t>(bestIndex), open);
  if (open.empty()) return bestIndex;
  double best = known(static_cast<uint32_t>(bestIndex));
  if (best < 0) {
    best = DeltaE2000(lab, first);
    learnt(static_cast<uint32_t>(bestIndex), best);
  }
  for (const uint32_t i : open) {
    // A known answer is compared as it is: an entry the bounds would pass
    // over is farther than the best, so it changes nothing.
    double d = known(i);
    if (d < 0) {
      const double limit = best * best * (1.0 + 1e-9) + 1e-12;
      if (coarse_bound_exceeds(lab, C, palette_[i], chroma_[i], limit)) continue;
      if (fine_bound_exceeds(lab, C, palette_[i], chroma_[i], limit)) continue;
      d = DeltaE2000(lab, palette_[i]);
      learnt(i, d);
    }
    if (d < best || (d == best && static_cast<int32_t>(i) < bestIndex)) {
      best = d;
      bestIndex = static_cast<int32_t>(i);
    }
  }
  return bestIndex;
}

int32_t NearestDeltaE2000::operator()(const Lab& lab) const {
  return nearest(lab, [](uint32_t) { return -1.0; }, [](uint32_t, double) {});
}

int32_t NearestByDeltaE2000(const Lab& lab, const std::vector<Lab>& palette) {
  return NearestDeltaE2000(palette)(lab);
}

ExactColours CollectExactColours(const LayerSequence& layers, const DistinctColours& colours, std::size_t limit) {
  // Each block counts runs of one colour (in a chart, most pixels continue
  // a run), then per distinct colour the first exact colour it meets there
  // in an array and any other in a map of its own; it gives up when that map
  // grows past the limit. The counts are merged in colour order.
  struct Counts {
    std::vector<uint32_t> first;  // kNone where the colour was not met
    std::vector<uint64_t> firstCount;
    std::unordered_map<uint32_t, uint64_t> others;
    bool over = false;
  };
  constexpr uint32_t kNone = UINT32_MAX;
  const std::size_t n = colours.size();
  std::vector<Counts> counts(PlanBlocks(layers.total()).workers);
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    Counts& c = counts[block];
    c.first.assign(n, kNone);
    c.firstCount.assign(n, 0);
    bool over = false;
    for_each_opaque_run(
        layers, begin, end, [](const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; },
        [&](uint32_t rgb, uint64_t run) {
          const auto at = static_cast<std::size_t>(
              colours.indexOfKey[LabIndex(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                          static_cast<uint8_t>(rgb))]);
          if (c.first[at] == rgb) {
            c.firstCount[at] += run;
          } else if (c.first[at] == kNone) {
            c.first[at] = rgb;
            c.firstCount[at] = run;
          } else {
            c.others[rgb] += run;
            over = c.others.size() > limit;
          }
          return !over;
        });
    c.over = over;
  });
  std::vector<std::pair<uint32_t, uint64_t>> all;
  for (const Counts& c : counts) {
    if (c.over) return ExactColours{};
    for (std::size_t i = 0; i < c.first.size(); ++i)
      if (c.first[i] != kNone) all.emplace_back(c.first[i], c.firstCount[i]);
    all.insert(all.end(), c.others.begin(), c.others.end());
  }
  std::sort(all.begin(), all.end());
  ExactColours out;
  for (std::size_t i = 0; i < all.size();) {
    const uint32_t rgb = all[i].first;
    uint64_t count = 0;
    for (; i < all.size() && all[i].first == rgb; ++i) count += all[i].second;
    if (out.size() == limit) return ExactColours{};
    const auto r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8), b = static_cast<uint8_t>(rgb);
    out.labs.push_back(SrgbToLab(r, g, b));
    out.colour.push_back(static_cast<uint32_t>(colours.indexOfKey[LabIndex(r, g, b)]));
    out.weights.push_back(static_cast<double>(count));
  }
  return out;
}

namespace {

// CIEDE2000 answers between the colours of one call (a distinct colour's
// table Lab, or an exact colour's Lab) and palette colours (by sRGB value),
// kept while one thread judges orders: their palettes share most colours.
// The answers are the same doubles DeltaE2000 gives.
class DeltaE2000Memo {
 public:
  // The answer for colour `from` and palette colour rgb, negative when
  // unknown.
  double find(uint64_t from, uint32_t rgb) const noexcept {
    if (keys_.empty()) return -1;
    const uint64_t key = key_of(from, rgb);
    for (std::size_t at = slot(key);; at = (at + 1) & (keys_.size() - 1)) {
      if (keys_[at] == key) return values_[at];
      if (keys_[at] == 0) return -1;
    }
  }
  void add(uint64_t from, uint32_t rgb, double value) {
    if (2 * (used_ + 1) > keys_.size()) grow();
    const uint64_t key = key_of(from, rgb);
    std::size_t at = slot(key);
    while (keys_[at] != 0 && keys_[at] != key) at = (at + 1) & (keys_.size() - 1);
    if (keys_[at] == 0) ++used_;
    keys_[at] = key;
    values_[at] = value;
  }

 private:
  static uint64_t key_of(uint64_t from, uint32_t rgb) noexcept { return (from << 24 | rgb) + 1; }
  std::size_t slot(uint64_t key) const noexcept {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void grow() {
    std::vector<uint64_t> keys = std::move(keys_);
    std::vector<double> values = std::move(values_);
    const std::size_t size = keys.empty() ? 4096 : 2 * keys.size();
    keys_.assign(size, 0);
    values_.assign(size, 0);
    shift_ = 64 - std::countr_zero(size);
    used_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == 0) continue;
      std::size_t at = slot(keys[i]);
      while (keys_[at] != 0) at = (at + 1) & (keys_.size() - 1);
      keys_[at] = keys[i];
      values_[at] = values[i];
      ++used_;
    }
  }

  std::vector<uint64_t> keys_;  // key_of + 1, 0 for an empty slot
  std::vector<double> values_;
  std::size_t used_ = 0;
  int shift_ = 64;
};

bool g_useMemo = true;

double recolour_error(const DistinctColours& colours, const std::vector<Lab>& centres, const ExactColours* exact,
                      std::vector<double>* perColour, DeltaE2000Memo* memo) {
  std::vector<Lab> palette;
  std::vector<uint32_t> values;  // the palette's sRGB values
  for (const Lab& c : centres) {
    const Rgb8 rgb = LabToSrgb(c);
    const uint32_t value = uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
    if (std::find(values.begin(), values.end(), value) == values.end()) {
      values.push_back(value);
      palette.push_back(SrgbToLab(rgb.r, rgb.g, rgb.b));
    }
  }
  const NearestDeltaE2000 search(palette);
  // Distinct colour i is `from` i, exact colour x is colours.size() + x.
  auto delta = [&](uint64_t from, const Lab& lab, std::size_t entry) {
    if (memo == nullptr) return DeltaE2000(lab, palette[entry]);
    double d = memo->find(from, values[entry]);
    if (d < 0) {
      d = DeltaE2000(lab, palette[entry]);
      memo->add(from, values[entry], d);
    }
    return d;
  };
  auto nearest_of = [&](std::size_t i) {
    const Lab& lab = colours.labs[i];
    if (memo == nullptr) return search(lab);
    return search.nearest(
        lab, [&](uint32_t entry) { return memo->find(i, values[entry]); },
        [&](uint32_t entry, double d) { memo->add(i, values[entry], d); });
  };
  std::vector<double> local;
  std::vector<double>& shares = perColour != nullptr ? *perColour : local;
  shares.assign(colours.size(), 0.0);
  double weight = 0;
  if (exact != nullptr) {
    std::vector<int32_t> to(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) to[i] = nearest_of(i);
    for (std::size_t x = 0; x < exact->size(); ++x) {
      const uint32_t i = exact->colour[x];
      shares[i] +=
          exact->weights[x] * delta(colours.size() + x, exact->labs[x], static_cast<std::size_t>(to[i]));
      weight += exact->weights[x];
    }
  } else {
    for (std::size_t i = 0; i < colours.size(); ++i) {
      shares[i] = colours.weights[i] * delta(i, colours.labs[i], static_cast<std::size_t>(nearest_of(i)));
      weight += colours.weights[i];
    }
  }
  double error = 0;
  for (const double e : shares) error += e;
  return weight > 0 ? error / weight : 0;
}

}  // namespace

double RecolourError(const DistinctColours& colours, const std::vector<Lab>& centres, const ExactColours* exact,
                     std::vector<double>* perColour) {
  return recolour_error(colours, centres, exact, perColour, nullptr);
}

namespace {

// Orders tried while orders x colours x (centres + 64) stays within this
// (a few milliseconds of work on one core).
constexpr uint64_t kOrderWork = uint64_t{1} << 17;
constexpr std::size_t kMaxOrders = 16;

// The search after them: orders tried per round, the rounds without a gain
// after which it stops, and the most orders it tries (however large the
// picture).
constexpr std::size_t kRoundOrders = 8;
constexpr int kIdleRounds = 16;
constexpr uint64_t kMaxSearchOrders = 2048;

// A fixed pseudo-random key of a cell for order r (splitmix64).
uint64_t order_key(uint32_t cell, uint64_t r) noexcept {
  uint64_t z = (uint64_t{cell} << 8 | r) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One enumeration order (positions to colour indices), its clustering
// (assignment in ascending order) and how well it represents the colours.
struct Tried {
  std::vector<std::size_t> order;
  std::vector<std::size_t> draws;  // the positions its seeding draws; made when empty
  Clusters clusters;
  double error = 0;
  std::vector<double> shares;  // of every colour in the error
};

void cluster_order(const DistinctColours& colours, std::size_t k, uint64_t seed, const ExactColours* exact,
                   DeltaE2000Memo& memo, Tried& t) {
  const std::size_t n = colours.size();
  std::vector<Lab> labs(n);
  std::vector<double> weights(n);
  for (std::size_t j = 0; j < n; ++j) labs[j] = colours.labs[t.order[j]], weights[j] = colours.weights[t.order[j]];
  LabColumns columns;
  columns.assign(labs);
  if (t.draws.empty()) t.draws = seed_draws(columns, labs, k, seed);
  t.clusters = lloyd(columns, labs, weights, k, t.draws);
  std::vector<uint32_t> assignment(n);
  for (std::size_t j = 0; j < n; ++j) assignment[t.order[j]] = t.clusters.assignment[j];
  t.clusters.assignment = std::move(assignment);
  t.error = recolour_error(colours, t.clusters.centres, exact, &t.shares, g_useMemo ? &memo : nullptr);
}

// The positions in an order that its seeding draws, in drawing order.
std::vector<std::size_t> draw_positions(const DistinctColours& colours, const std::vector<std::size_t>& order,
                                        std::size_t k, uint64_t seed) {
  std::vector<Lab> labs(order.size());
  for (std::size_t j = 0; j < order.size(); ++j) labs[j] = colours.labs[order[j]];
  return SeedDraws(labs, k, seed);
}

// The colours at an order's drawn positions, in drawing order.
std::vector<std::size_t> drawn_colours(const std::vector<std::size_t>& order, std::vector<std::size_t> draws) {
  for (std::size_t& d : draws) d = order[d];
  return draws;
}

// The index of the earliest of the smallest errors.
std::size_t best_of(const std::vector<Tried>& tried) {
  std::size_t best = 0;
  for (std::size_t r = 1; r < tried.size(); ++r)
    if (tried[r].error < tried[best].error) best = r;
  return best;
}

}  // namespace

void UseDeltaE2000MemoForTesting(bool use) noexcept { g_useMemo = use; }

std::size_t OrderCount(std::size_t n, std::size_t k) noexcept {
  // With at least as many centres as colours every order gives each colour
  // a centre of its own.
  if (k >= n) return 1;
  const uint64_t work = static_cast<uint64_t>(n) * (static_cast<uint64_t>(k) + 64);
  return static_cast<std::size_t>(std::clamp<uint64_t>(kOrderWork / work, 1, kMaxOrders));
}

Clusters Cluster(const DistinctColours& colours, std::size_t k, uint64_t seed, const ExactColours* exact,
                 uint64_t searchWork) {
  const std::size_t n = colours.size(), orders = OrderCount(n, k);
  if (orders == 1) return ClusterInOrder(colours.labs, colours.weights, k, seed);
  // Order 0 is the ascending cell order; order r > 0 sorts the cells by a
  // key fixed by the cell and r. Each order is clustered on its own, in
  // parallel, and the results compared in order.
  std::vector<Tried> tried(orders);
  // One memo per block: a block runs on one thread, and a fan-out ends
  // before the next begins.
  std::vector<DeltaE2000Memo> memos(std::max(PlanBlocks(orders).workers, PlanBlocks(kRoundOrders).workers));
  RunBlocks(orders, [&](uint64_t block, uint64_t begin, uint64_t end) {
    for (uint64_t r = begin; r < end; ++r) {
      std::vector<std::size_t>& order = tried[r].order;
      order.resize(n);
      for (std::size_t i = 0; i < n; ++i) order[i] = i;
      if (r > 0) {
        std::vector<uint64_t> key(n);
        for (std::size_t i = 0; i < n; ++i) key[i] = order_key(colours.keys[i], r);
        std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
          return key[x] != key[y] ? key[x] < key[y] : x < y;
        });
      }
      cluster_order(colours, k, seed, exact, memos[block], tried[r]);
    }
  });
  // The search: every order tried costs about its clustering and its error.
  const uint64_t exactCount = exact != nullptr ? exact->size() : n;
  const uint64_t cost = static_cast<uint64_t>(n) * (static_cast<uint64_t>(k) + 64) + 64 * exactCount;
  uint64_t left = std::min(searchWork / cost, kMaxSearchOrders);
  std::set<std::vector<std::size_t>> seen;
  if (left > 0)
    for (const Tried& t : tried) seen.insert(drawn_colours(t.order, t.draws));
  Tried best = std::move(tried[best_of(tried)]);
  // The search's own generator, fixed by the seed.
  std::mt19937_64 gen(seed ^ 0xD1B54A32D192ED03ull);
  for (int idle = 0; left > 0 && idle < kIdleRounds;) {
    // Candidates, made on the calling thread: a colour drawn by its share
    // of the error moves to the position of one of the best order's draws
    // (in front of the colour drawn there; the first draw picks a position,
    // so there the two change places).
    const std::vector<std::size_t> draws = best.draws;
    double total = 0;
    for (const double e : best.shares) total += e;
    if (!(total > 0)) break;
    std::vector<Tried> round;
    for (std::size_t attempt = 0; attempt < 4 * kRoundOrders && round.size() < std::min<uint64_t>(left, kRoundOrders);
         ++attempt) {
      const double u = static_cast<double>(gen() >> 11) * 0x1.0p-53 * total;
      std::size_t colour = 0;
      for (double sum = best.shares[0]; sum < u && colour + 1 < n;) sum += best.shares[++colour];
      const std::size_t c = static_cast<std::size_t>(UniformIndex(gen, draws.size()));
      std::vector<std::size_t> order = best.order;
      const std::size_t from = static_cast<std::size_t>(std::find(order.begin(), order.end(), colour) - order.begin());
      const std::size_t to = draws[c];
      if (c == 0) {
        std::swap(order[from], order[to]);
      } else {
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(from < to ? to - 1 : to), colour);
      }
      std::vector<std::size_t> orderDraws = draw_positions(colours, order, k, seed);
      if (!seen.insert(drawn_colours(order, orderDraws)).second) continue;
      round.emplace_back();
      round.back().order = std::move(order);
      round.back().draws = std::move(orderDraws);
    }
    if (round.empty()) break;
    left -= round.size();
    RunBlocks(round.size(), [&](uint64_t block, uint64_t begin, uint64_t end) {
      for (uint64_t r = begin; r < end; ++r) cluster_order(colours, k, seed, exact, memos[block], round[r]);
    });
    Tried& candidate = round[best_of(round)];
    if (candidate.error < best.error) {
      best = std::move(candidate);
      idle = 0;
    } else {
      ++idle;
    }
  }
  return std::move(best.clusters);
}

std::size_t MergeDuplicates(std::vector<PaletteEntry>& entries) {
  std::vector<PaletteEntry> kept;
  kept.reserve(entries.size());
  std::unordered_set<uint32_t> seen;
  for (PaletteEntry& e : entries) {
    if (seen.insert(uint32_t{e.rgb.r} << 16 | uint32_t{e.rgb.g} << 8 | e.rgb.b).second)
      kept.push_back(std::move(e));
  }
  const std::size_t dropped = entries.size() - kept.size();
  entries = std::move(kept);
  return dropped;
}

// The insertion sort that moves a grey entry in front of everything and a
// coloured one in front of every earlier coloured entry of larger hue ends
// as: the greys in reverse order, then the coloured entries stably sorted by
// hue. That order is built here directly.
void SortByHue(std::vector<PaletteEntry>& entries) {
  struct Keyed {
    PaletteEntry entry;
    double hue;
  };
  std::vector<Keyed> greys, coloured;
  for (PaletteEntry& e : entries) {
    const HueSat hs = HueSaturation(e.rgb.r, e.rgb.g, e.rgb.b);
    (hs.saturation < kGreySaturation ? greys : coloured).push_back({std::move(e), hs.hue});
  }
  std::stable_sort(coloured.begin(), coloured.end(),
                   [](const Keyed& x, const Keyed& y) { return x.hue < y.hue; });
  std::size_t i = 0;
  for (auto it = greys.rbegin(); it != greys.rend(); ++it) entries[i++] = std::move(it->entry);
  for (Keyed& k : coloured) entries[i++] = std::move(k.entry);
}

uint64_t Recolour(const LayerSequence& layers, const DistinctColours& colours,
                  const std::vector<PaletteEntry>& entries, const uint8_t* labTable) {
  std::vector<Lab> labs;
  labs.reserve(entries.size());
  for (const PaletteEntry& e : entries) labs.push_back(SrgbToLab(e.rgb.r, e.rgb.g, e.rgb.b));
  const NearestDeltaE2000 nearest(std::move(labs));

  // Each histogram colour's entry plus one, 0 for the cells without one, in
  // kept zero pages that are cleared again however the call ends (a fresh
  // table filled with -1 wrote 1 MB on every call).
  KeptAnswers& kept = kept_answers();
  std::unique_lock<std::mutex> keptLock(kept.lock, std::try_to_lock);
  ZeroPages<int32_t> own;
  ZeroPages<int32_t>& answers = keptLock.owns_lock() ? kept.cells : own;
  if (answers.empty()) answers = ZeroPages<int32_t>(kLabTableEntries);
  int32_t* table = answers.data();
  struct Cleared {
    int32_t* table;
    const std::vector<uint32_t>& keys;
    ~Cleared() {
      for (const uint32_t key : keys) table[key] = 0;
    }
  } cleared{table, colours.keys};
  for_range(colours.size(), entries.size() + 64, [&](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) table[colours.keys[i]] = nearest(colours.labs[i]) + 1;
  });

  const BlockPlan plan = PlanBlocks(layers.total());
  std::vector<uint64_t> counts(plan.workers, 0);
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    uint64_t count = 0;
    // Colours without a fully opaque pixel are looked up one by one; runs of
    // one such colour reuse the last answer.
    uint32_t lastKey = UINT32_MAX;
    int32_t lastIndex = 0;
    // Runs of one colour take the colour given to the run's first pixel.
    uint8_t lastIn[3] = {}, lastOut[3] = {};
    bool inRun = false;
    layers.for_each_run(begin, end, [&](int, uint8_t* pixels, uint64_t, uint64_t n) {
      for_each_pixel(pixels, n, [&](uint8_t* p, uint64_t) {
        if (p[3] == 0) return;
        ++count;
        if (inRun && p[0] == lastIn[0] && p[1] == lastIn[1] && p[2] == lastIn[2]) {
          std::memcpy(p, lastOut, 3);
          return;
        }
        const uint32_t key = LabIndex(p[0], p[1], p[2]);
        int32_t index = table[key] - 1;
        if (index < 0) {
          if (key != lastKey) {
            lastKey = key;
            lastIndex = nearest(LabFromTableIndex(labTable, key));
          }
          index = lastIndex;
        }
        const Rgb8& c = entries[index].rgb;
        std::memcpy(lastIn, p, 3);
        p[0] = lastOut[0] = c.r;
        p[1] = lastOut[1] = c.g;
        p[2] = lastOut[2] = c.b;
        inRun = true;
      });
    });
    counts[block] = count;
  });
  uint64_t total = 0;
  for (uint64_t c : counts) total += c;
  return total;
}

}  // namespace tavrin::ext::palette
