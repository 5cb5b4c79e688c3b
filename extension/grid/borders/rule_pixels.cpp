#include "grid/borders/rule_pixels.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

namespace tavrin::ext::grid {
namespace {

constexpr int32_t kContrast = 30;

// The rule colour of v against the pixels a and b on either side of it:
// darker (or lighter) than both by more than kContrast. Byte arithmetic
// only, so that the loops below run many pixels an instruction.
inline uint8_t ridge(uint8_t v, uint8_t a, uint8_t b) {
  const uint8_t low = std::min(a, b), high = std::max(a, b);
  const uint8_t darker = low > v ? static_cast<uint8_t>(low - v) : 0;
  const uint8_t lighter = v > high ? static_cast<uint8_t>(v - high) : 0;
  return static_cast<uint8_t>((darker > kContrast ? kDarkRule : 0) | (lighter > kContrast ? kLightRule : 0));
}

// The nearer pair decides when it finds a rule, else the farther one.
inline uint8_t nearer_first(uint8_t near, uint8_t far) {
  return static_cast<uint8_t>(near | (near == 0 ? far : 0));
}

// Row y of both maps: against the rows 3 or 6 up and down (horizontal
// rules) and the pixels 3 or 6 left and right (vertical rules); a pair
// reaching past the picture is not read.
void classify_row(const uint8_t* luma, size_t w, size_t h, size_t y, uint8_t* across, uint8_t* down) {
  const uint8_t* c = luma + y * w;
  const bool up3 = y >= 3 && y + 3 < h, up6 = y >= 6 && y + 6 < h;
  if (up6) {
    const uint8_t *a3 = c - 3 * w, *b3 = c + 3 * w, *a6 = c - 6 * w, *b6 = c + 6 * w;
    for (size_t x = 0; x < w; ++x) across[x] = nearer_first(ridge(c[x], a3[x], b3[x]), ridge(c[x], a6[x], b6[x]));
  } else if (up3) {
    const uint8_t *a3 = c - 3 * w, *b3 = c + 3 * w;
    for (size_t x = 0; x < w; ++x) across[x] = ridge(c[x], a3[x], b3[x]);
  } else {
    std::memset(across, 0, w);
  }
  const auto edge = [&](size_t x) {
    const uint8_t near = x >= 3 && x + 3 < w ? ridge(c[x], c[x - 3], c[x + 3]) : 0;
    return nearer_first(near, x >= 6 && x + 6 < w ? ridge(c[x], c[x - 6], c[x + 6]) : 0);
  };
  if (w < 13) {
    for (size_t x = 0; x < w; ++x) down[x] = edge(x);
    return;
  }
  for (size_t x = 0; x < 6; ++x) down[x] = edge(x);
  for (size_t x = 6; x + 6 < w; ++x)
    down[x] = nearer_first(ridge(c[x], c[x - 3], c[x + 3]), ridge(c[x], c[x - 6], c[x + 6]));
  for (size_t x = w - 6; x < w; ++x) down[x] = edge(x);
}

// The first byte at or after x (n when none) that differs from `value`,
// eight bytes at a time (little-endian: the lowest set byte comes first).
inline size_t next_other(const uint8_t* m, size_t x, size_t n, uint8_t value) {
  const uint64_t spread = 0x0101010101010101ull * value;
  while (x + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, m + x, 8);
    word ^= spread;
    if (word != 0) return x + static_cast<size_t>(__builtin_ctzll(word) / 8);
    x += 8;
  }
  while (x < n && m[x] == value) ++x;
  return x;
}

// Maximal runs of one non-zero value along a row of n bytes.
template <class F>
void runs_of(const uint8_t* m, size_t n, F&& run) {
  for (size_t x = next_other(m, 0, n, 0); x < n; x = next_other(m, x, n, 0)) {
    const size_t e = next_other(m, x + 1, n, m[x]);
    run(x, e, m[x]);
    x = e;
  }
}

// Runs body, noting in `failed` a list that could not grow instead of
// letting the exception leave a worker.
template <class F>
void guarded_body(std::atomic<bool>& failed, F&& body) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    failed = true;
  }
}

}  // namespace

bool ReadRulePixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t maxThickness, WorkerPool& pool,
                    RulePixels& out, RuleValue value) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  try {
    out.luma.reset(new uint8_t[w * h]);
    out.bands.assign(static_cast<size_t>(ParallelWorkerCount(height)), {});
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* luma = out.luma.get();
  ParallelFor(pool, height, [&](uint32_t, int64_t begin, int64_t end) {
    const size_t first = static_cast<size_t>(begin) * w, last = static_cast<size_t>(end) * w;
    const uint8_t* from = rgba;
    uint8_t* to = luma;
    switch (value) {
      case RuleValue::kLuma:
        for (size_t i = first; i < last; ++i)
          to[i] = static_cast<uint8_t>((299 * from[i * 4] + 587 * from[i * 4 + 1] + 114 * from[i * 4 + 2]) / 1000);
        break;
      case RuleValue::kBrightest:
        for (size_t i = first; i < last; ++i) to[i] = std::max({from[i * 4], from[i * 4 + 1], from[i * 4 + 2]});
        break;
      case RuleValue::kDarkest:
        for (size_t i = first; i < last; ++i) to[i] = std::min({from[i * 4], from[i * 4 + 1], from[i * 4 + 2]});
        break;
    }
  });
  // Each band's rows in turn: both maps' rows, the runs along them, and the
  // runs down the columns as the rows go by (the colour of each column's
  // open run and where it began). A thin run open at the band's first row
  // began above it and is the band above's; one open at its last row is
  // followed below until it ends or is too long. A run of the vertical-rule
  // map is cut at the band's edges, and its parts are joined afterwards.
  const size_t bandCount = out.bands.size();
  std::vector<std::vector<int32_t>> openBelow(bandCount);  // per band and column: the part open at its last row
  std::vector<int64_t> firstRow(bandCount, height);
  std::atomic<bool> failed{false};
  ParallelFor(pool, height, [&](uint32_t worker, int64_t begin, int64_t end) {
    if (begin >= end) return;
    firstRow[worker] = begin;
    guarded_body(failed, [&] {
      RulePixels::Band& band = out.bands[worker];
      // Two rows of each map, the row before and this one; the row on which
      // each column's run of each map began (-1 in the horizontal-rule map:
      // it began above the band); and room for one row's finished runs.
      std::vector<uint8_t> maps(4 * w, 0);
      uint8_t* across[2] = {maps.data(), maps.data() + w};
      uint8_t* down[2] = {maps.data() + 2 * w, maps.data() + 3 * w};
      std::vector<int32_t> startA(w, -1), startD(w, static_cast<int32_t>(begin));
      std::vector<RulePoint> thin[2] = {std::vector<RulePoint>(w), std::vector<RulePoint>(w)};
      std::vector<RuleRun> ended(w);
      if (begin > 0) classify_row(luma, w, h, static_cast<size_t>(begin) - 1, across[0], down[0]);
      for (auto y = static_cast<size_t>(begin); y < static_cast<size_t>(end); ++y) {
        const size_t now = (y - static_cast<size_t>(begin) + 1) & 1, before = now ^ 1;
        uint8_t* a = across[now];
        uint8_t* d = down[now];
        const uint8_t* pa = across[before];
        const uint8_t* pd = down[before];
        classify_row(luma, w, h, y, a, d);
        const auto row = static_cast<int32_t>(y);
        runs_of(d, w, [&](size_t x, size_t e, uint8_t colour) {
          const auto length = static_cast<int32_t>(e - x);
          if (length <= maxThickness)
            band.columnRules[colour - 1].push_back({row, static_cast<int32_t>(x + e - 1) / 2, length});
        });
        runs_of(a, w, [&](size_t x, size_t e, uint8_t colour) {
          band.rowRuns.push_back({row, static_cast<int32_t>(x), static_cast<int32_t>(e), static_cast<int32_t>(e - x), colour});
        });
        // Down the columns: only where a map's row differs from the row
        // before does a run end or begin. A run ends in its colour p (1 or
        // 2, list p / 2 of two); the lists take a finished run at every
        // changed column and keep it when it counts.
        size_t kept[2] = {0, 0}, endedCount = 0;
        const auto across_changes = [&](size_t x) {
          const uint8_t p = pa[x], c = a[x];
          const int32_t s = startA[x], length = row - s;
          const size_t list = p >> 1;
          thin[list][kept[list]] = {static_cast<int32_t>(x), (s + row - 1) / 2, length};
          kept[list] += p != 0 && s >= 0 && length <= maxThickness ? 1 : 0;
          startA[x] = c != 0 ? row : s;
        };
        const auto down_changes = [&](size_t x) {
          const uint8_t p = pd[x];
          const int32_t s = startD[x];
          ended[endedCount] = {static_cast<int32_t>(x), s, row, row - s, p};
          endedCount += p != 0 && row > s ? 1 : 0;
          startD[x] = row;
        };
        const auto changes = [&](const uint8_t* now_, const uint8_t* before_, auto&& at) {
          size_t x = 0;
          for (; x + 8 <= w; x += 8) {
            uint64_t word, prior;
            std::memcpy(&word, now_ + x, 8), std::memcpy(&prior, before_ + x, 8);
            for (uint64_t changed = word ^ prior; changed != 0;) {
              const unsigned j = static_cast<unsigned>(__builtin_ctzll(changed)) / 8;
              at(x + j);
              changed &= ~(0xFFull << (8 * j));
            }
          }
          for (; x < w; ++x)
            if (now_[x] != before_[x]) at(x);
        };
        changes(a, pa, across_changes);
        changes(d, pd, down_changes);
        for (int list = 0; list < 2; ++list)
          band.rowRules[list].insert(band.rowRules[list].end(), thin[list].begin(),
                                     thin[list].begin() + static_cast<std::ptrdiff_t>(kept[list]));
        band.columnRuns.insert(band.columnRuns.end(), ended.begin(), ended.begin() + static_cast<std::ptrdiff_t>(endedCount));
      }
      // Parts of vertical-rule runs open at the band's last row, and the
      // thin runs the band began, followed below its last row.
      const size_t last = (static_cast<size_t>(end - begin)) & 1;
      std::vector<int32_t>& below = openBelow[worker];
      below.assign(w, -1);
      for (size_t x = 0; x < w; ++x) {
        const uint8_t p = down[last][x];
        if (p == 0) continue;
        below[x] = static_cast<int32_t>(band.columnRuns.size());
        band.columnRuns.push_back({static_cast<int32_t>(x), startD[x], static_cast<int32_t>(end),
                                   static_cast<int32_t>(end) - startD[x], p});
      }
      std::vector<uint8_t> colour(across[last], across[last] + w);  // of each column's own open run, 0 none
      for (size_t x = 0; x < w; ++x)
        if (startA[x] < 0) colour[x] = 0;
      uint8_t* a = across[last ^ 1];
      uint8_t* d = down[last ^ 1];
      for (auto y = static_cast<size_t>(end); y <= h; ++y) {
        if (std::all_of(colour.begin(), colour.end(), [](uint8_t c) { return c == 0; })) break;
        if (y < h) classify_row(luma, w, h, y, a, d);
        const auto row = static_cast<int32_t>(y);
        for (size_t x = 0; x < w; ++x) {
          if (colour[x] == 0) continue;
          const int32_t length = row - startA[x];
          if (y == h || a[x] != colour[x]) {
            if (length <= maxThickness)
              band.rowRules[colour[x] - 1].push_back({static_cast<int32_t>(x), (startA[x] + row - 1) / 2, length});
            colour[x] = 0;
          } else if (length > maxThickness) {
            colour[x] = 0;  // too long for a rule's thickness
          }
        }
      }
    });
  });
  if (failed) return false;
  // A run of the vertical-rule map crossing bands: each part's length is
  // the whole run's, summed down the bands and handed back up. A part
  // continues the one above when it starts on its band's first row in the
  // same colour as the part open above it.
  std::vector<std::vector<int32_t>> openAbove(bandCount);  // per band and column: that part
  for (size_t k = 1; k < bandCount && firstRow[k] < height; ++k) {
    openAbove[k].assign(w, -1);
    std::vector<RuleRun>& runs = out.bands[k].columnRuns;
    const std::vector<RuleRun>& upper = out.bands[k - 1].columnRuns;
    for (size_t i = 0; i < runs.size(); ++i) {
      RuleRun& run = runs[i];
      if (run.from != firstRow[k]) continue;
      const int32_t above = openBelow[k - 1][static_cast<size_t>(run.line)];
      if (above < 0 || upper[static_cast<size_t>(above)].colour != run.colour) continue;
      openAbove[k][static_cast<size_t>(run.line)] = static_cast<int32_t>(i);
      run.length += upper[static_cast<size_t>(above)].length;
    }
  }
  for (size_t k = bandCount; k-- > 1;) {
    if (openAbove[k].empty()) continue;
    for (size_t x = 0; x < w; ++x)
      if (const int32_t i = openAbove[k][x]; i >= 0)
        out.bands[k - 1].columnRuns[static_cast<size_t>(openBelow[k - 1][x])].length =
            out.bands[k].columnRuns[static_cast<size_t>(i)].length;
  }
  return true;
}

}  // namespace tavrin::ext::grid
