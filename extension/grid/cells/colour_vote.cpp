/*
 * Reads one colour per grid cell from the picture and reports how the reading went. For each cell
 * SampleCells finds the interior, gathers the unmasked pixels near its edge into the worker's pool
 * and lets VoteCellColour decide, then writes the destination pixel, the record and the shared
 * counters. VoteWorkspace::reserve has to run first, with a pool for each worker and a record for
 * each cell. The log formatter reads the counters once sampling is done.
 */
#include <algorithm>
#include <cmath>

#include "core/parallel.hpp"
#include "grid/cells/cells.hpp"
#include "grid/numeric.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

constexpr int32_t kRing = 3;           // depth of the interior edge bands
// Squared, so no root is needed. A pixel off by (24, 32, 0) gives 576 + 1024 = 1600 and is still
// kept, as only larger values are dropped.
constexpr int32_t kTrimDistance2 = 1600;  // 40 RGB of the medians
constexpr int32_t kStrippedBelow = 24;

// A failed exchange reloads current, so the loop ends either with value stored or once another
// worker has stored something as low.
void lower_to(std::atomic<int32_t>& target, int32_t value) {
  int32_t current = target.load(std::memory_order_relaxed);
  while (value < current && !target.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

// For an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30. The
// values must not be empty, and they are left reordered.
uint8_t ChannelMedian(std::vector<uint8_t>& values) {
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

VoteResult VoteCellColour(VotePool& pool) {
  VoteResult v;
  const std::size_t total = pool.keys.size();
  if (total == 0) return v;
  v.resolved = true;
  // Sorting puts equal colours side by side, so each colour is one run. From here on the keys no
  // longer line up with the pool's channel vectors.
  std::sort(pool.keys.begin(), pool.keys.end());
  std::size_t best = 0, bestRun = 0;
  bool tied = false;
  for (std::size_t i = 0; i < total;) {
    std::size_t j = i;
    while (j < total && pool.keys[j] == pool.keys[i]) ++j;
    const std::size_t run = j - i;
    if (run > bestRun) {
      bestRun = run;
      best = i;
      // A longer run clears a tie between shorter ones: runs of 3, 3 and 5 end untied.
      tied = false;
    } else if (run == bestRun) {
      tied = true;
    }
    i = j;
  }
  v.winningCount = static_cast<double>(bestRun);
  v.winningShare = static_cast<double>(bestRun) / static_cast<double>(total);
  // With 84 pixels the winner needs at least 9, as 0.1 * 84 is 8.4.
  if (!tied && static_cast<double>(bestRun) >= 0.1 * static_cast<double>(total)) {
    const uint32_t key = pool.keys[best];
    v.r = uint8_t(key >> 16);
    v.g = uint8_t(key >> 8);
    v.b = uint8_t(key);
    return v;
  }
  v.averaged = true;
  const int32_t mr = ChannelMedian(pool.r), mg = ChannelMedian(pool.g), mb = ChannelMedian(pool.b);
  uint64_t sr = 0, sg = 0, sb = 0, n = 0;
  // Pixels are unpacked from the keys because each median call has reordered its channel on its
  // own, so r[i], g[i] and b[i] need not belong to one pixel.
  for (uint32_t key : pool.keys) {
    const int32_t r = int32_t(key >> 16), g = int32_t((key >> 8) & 255), b = int32_t(key & 255);
    if ((r - mr) * (r - mr) + (g - mg) * (g - mg) + (b - mb) * (b - mb) > kTrimDistance2) continue;
    sr += r;
    sg += g;
    sb += b;
    ++n;
  }
  // The medians can combine into a colour no pixel is near: one pure red, one green and one blue
  // pixel tie, and their medians are 0, 0, 0, over 40 away from all three.
  if (n == 0) {
    v.r = uint8_t(mr);
    v.g = uint8_t(mg);
    v.b = uint8_t(mb);
  } else {
    v.r = uint8_t(round_half_away(double(sr) / double(n)));
    v.g = uint8_t(round_half_away(double(sg) / double(n)));
    v.b = uint8_t(round_half_away(double(sb) / double(n)));
  }
  return v;
}

// Clearing a pool keeps its capacity, so the vote does not allocate while a cell adds no more than
// maxCellArea pixels.
void VoteWorkspace::reserve(std::size_t cells, std::size_t workers, std::size_t maxCellArea) {
  pools.resize(workers);
  for (VotePool& p : pools) p.reserve(maxCellArea);
  records.assign(cells, CellVoteRecord{});
}

// Each cell writes only its own destination pixel and record, so the atomic counters are all the
// workers share. A drift must have its lattice fitted, which MeasureGridDrift does only when
// moves_cells() holds; otherwise every line would be read at 0.
void SampleCells(const CellGrid& grid, const Picture& src, const Picture& gridOverlay, const Picture* mask,
                 uint8_t* dstPixels, VoteWorkspace& ws, RunCounters& counters, const GridDrift* drift) {
  const std::vector<int32_t>& X = *grid.x;
  const std::vector<int32_t>& Y = *grid.y;
  ParallelFor(grid.rows, FanOut::AllThreads, [&](uint32_t worker, int64_t first, int64_t end) {
    VotePool& pool = ws.pools[worker];
    for (int64_t r = first; r < end; ++r)
      for (int32_t c = 0; c < grid.columns; ++c) {
        const int64_t cx0 = X[static_cast<std::size_t>(c)], cx1 = X[static_cast<std::size_t>(c) + 1];
        const int64_t cy0 = Y[static_cast<std::size_t>(r)], cy1 = Y[static_cast<std::size_t>(r) + 1];
        // The cell moved by the drift at its centre, clipped to the picture;
        // the grid bands are read where they would lie unmoved.
        int64_t lx0 = cx0, lx1 = cx1, ly0 = cy0, ly1 = cy1;
        if (drift != nullptr) {
          const LineDrift &v = drift->vertical, &h = drift->horizontal;
          // The whole cell moves by one offset and stays an upright rectangle. With slope 0.01 and
          // middle 500, a cell centred at y = 900 moves 4 pixels right.
          const int64_t dx = v.at(0.5 * (h.line(int32_t(r)) + h.line(int32_t(r) + 1)));
          const int64_t dy = h.at(0.5 * (v.line(c) + v.line(c + 1)));
          lx0 = v.line(c) + dx, lx1 = v.line(c + 1) + dx;
          ly0 = h.line(int32_t(r)) + dy, ly1 = h.line(int32_t(r) + 1) + dy;
        }
        // A cell wholly outside the picture gets an empty range, so its pool stays empty and it
        // ends unresolved.
        const int64_t x0 = std::max<int64_t>(lx0, 0), x1 = std::min<int64_t>(lx1, src.width);
        const int64_t y0 = std::max<int64_t>(ly0, 0), y1 = std::min<int64_t>(ly1, src.height);
        const auto isLine = [&](int64_t x, int64_t y) {
          if (drift == nullptr) return gridOverlay.at(x, y)[3] != 0;
          const int64_t bx = drift->vertical.band, by = drift->horizontal.band;
          // Measured from the unclipped sides, so the picture's edge is not taken for a rule. With
          // band 1 and sides 0 and 10, columns 0, 1 and 9 are left out and 2 to 8 remain.
          return x - lx0 <= bx || lx1 - x <= bx || y - ly0 <= by || ly1 - y <= by;
        };
        int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
        int32_t gridPixels = 0, masked = 0, eligible = 0;
        const auto isMasked = [&](int64_t x, int64_t y) { return mask != nullptr && mask->at(x, y)[3] != 0; };
        for (int64_t y = y0; y < y1; ++y)
          for (int64_t x = x0; x < x1; ++x) {
            if (isLine(x, y)) {
              ++gridPixels;
              continue;
            }
            // Masked pixels widen the box too, so a mask along the edge does not push the ring
            // towards the cell's middle.
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            if (isMasked(x, y)) ++masked;
            else ++eligible;
          }
        pool.clear();
        if (minX <= maxX) {
          for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x) {
              if (isLine(x, y) || isMasked(x, y)) continue;
              // A 10 x 10 interior gives 100 - 16 = 84 pixels; one 6 or fewer pixels wide or high
              // is taken whole.
              if (x - minX < kRing || y - minY < kRing || maxX - x < kRing || maxY - y < kRing) pool.add(src.at(x, y));
            }
        }
        const VoteResult vote = VoteCellColour(pool);
        const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.columns) + c;
        uint8_t* dst = dstPixels + cell * 4;
        dst[0] = vote.r;
        dst[1] = vote.g;
        dst[2] = vote.b;
        dst[3] = vote.resolved ? 255 : 0;
        CellVoteRecord& rec = ws.records[cell];
        // The area comes from the picked lines, even when a drift has moved the cell.
        rec = {vote.r, vote.g, vote.b, vote.winningCount, eligible, static_cast<int32_t>((cx1 - cx0) * (cy1 - cy0))};
        counters.sampled += static_cast<uint64_t>(eligible);
        counters.gridline += static_cast<uint64_t>(gridPixels);
        counters.masked += static_cast<uint64_t>(masked);
        lower_to(counters.fewest, eligible);
        if (!vote.resolved) {
          ++counters.noSample;
          if (masked > 0) ++counters.noSampleMasked;
        }
        if (vote.averaged) ++counters.averaged;
        // Under 8 pixels always counts; from 8 to 23 only when the vote was split. A share of 11
        // in 12 passes, 10 in 12 is counted.
        if (eligible < kStrippedBelow && (eligible < 8 || vote.winningShare < 0.9)) ++counters.stripped;
        if (vote.resolved && std::min({vote.r, vote.g, vote.b}) >= 200) ++counters.white;
        // Unresolved cells hold 0, 0, 0, so without the resolved test they would count as black.
        if (vote.resolved && std::max({vote.r, vote.g, vote.b}) <= 20) ++counters.black;
      }
  });
}

std::string FormatCellSamplingLog(const RunCounters& k, int64_t cells, const Rgb8& line) {
  const auto u = [](const std::atomic<uint64_t>& v) { return static_cast<unsigned long long>(v.load()); };
  // The starting value still being there means no cell was sampled, which is shown as 0.
  const int32_t fewest = k.fewest.load() == 2147483647 ? 0 : k.fewest.load();
  const long long m = cells;
  std::string t = "--- cell sampling ---\n";
  t += strf("  cells            : %lld\n", m);
  t += strf("  sampled pixels   : %llu   (avg %.1f per cell, fewest in any one cell: %d)\n", u(k.sampled),
            double(k.sampled.load()) / double(cells), fewest);
  t += strf("  excluded pixels  : %llu gridline, %llu back-stitch mask\n", u(k.gridline), u(k.masked));
  t += strf("  cells with NO samples: %llu", u(k.noSample));
  if (k.noSample.load() > 0) {
    t += strf(" of %lld   [strict mode: these are left UNSET (alpha 0), never substituted]", m);
    if (k.noSampleMasked.load() > 0)
      t += strf("\n%s%llu of them were fully covered by the back-stitch mask; the rest were eaten by the gridline band",
                std::string(25, ' ').c_str(), u(k.noSampleMasked));
    t += "\n    exterior recovery disabled: no dilation and no neighbour-cell substitution";
  }
  // A fewest of 0 is left out, as the lines on cells without samples already tell of it.
  if (fewest >= 1 && fewest <= 3)
    t += "\n  [WARNING: at least one cell voted on fewer than 4 pixels -- its colour is essentially arbitrary]";
  t += strf("\n  stripped by mask : %llu of %lld   (under %d unmasked pixels left; strict mode never imports a colour)",
            u(k.stripped), m, kStrippedBelow);
  if (k.stripped.load() > 0) t += strf("\n    recovery disabled: %d cells substituted; unresolved cells remain unset", 0);
  t += "\n--- colour vote ---\n";
  t += strf("  algorithm            : pooled exact RGB mode of four %dpx interior edge bands.\n", kRing);
  t += "                         yellow pixels excluded; overlapping corners counted once.\n";
  t += "                         Every eligible pixel has equal weight.\n";
  t += strf("                         No decisive winner (tie, or under %d%% of the pixels): trimmed average\n", 10);
  t += strf("                         (mean of the pixels within %d RGB of the per-channel median).\n", 40);
  t += strf("  averaged (noisy)     : %llu of %lld   (cells that had no decisive exact colour)\n", u(k.averaged), m);
  t += "                         No feathering, full-cell vote, dilation or neighbour fill.\n";
  t += strf("  gridline colour      : rgb(%u,%u,%u)   measured from the SOURCE image.\n", line.r, line.g, line.b);
  t += strf("  resolved white/light : %llu of %lld   (final colour was itself white-ish)\n", u(k.white), m);
  t += strf("  resolved black/ink   : %llu of %lld   (final colour was itself black-ish)\n", u(k.black), m);
  return t;
}

}  // namespace tavrin::ext::grid
