/*
 * Scores how strongly each row and column stands out as a dark line against the pixels 4 positions
 * away on either side. One parallel pass over the rows yields both results: a row's score is
 * finished by the worker that owns it, while column sums gather in one accumulator per worker and
 * are added up afterwards. The sums are integers, so the split among workers cannot change the
 * scores.
 */
#include <algorithm>

#include "core/parallel.hpp"
#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

// The weights add up to 1000, so the integer luma runs from 0 to 255000. The stride counts pixels,
// hence the factor 4, and alpha is ignored.
void luma_row(const Region& r, int32_t y, std::vector<int32_t>& out) {
  const uint8_t* p = r.topLeft + static_cast<uint64_t>(y) * static_cast<uint64_t>(r.stride) * 4;
  for (int32_t x = 0; x < r.width; ++x, p += 4) out[static_cast<std::size_t>(x)] = 299 * p[0] + 587 * p[1] + 114 * p[2];
}

}  // namespace

void ComputeDarknessScores(const Region& region, std::vector<double>& rowScores, std::vector<double>& colScores) {
  const int32_t w = region.width, h = region.height;
  WriteStitchCountLog(strf("ComputeDarknessScores: width=%d height=%d stride=%d", w, h, region.stride));
  rowScores.assign(static_cast<std::size_t>(h), 0.0);
  colScores.assign(static_cast<std::size_t>(w), 0.0);
  std::vector<int32_t> left(static_cast<std::size_t>(w)), right(static_cast<std::size_t>(w));
  for (int32_t x = 0; x < w; ++x) {
    // At the borders the neighbour is mirrored inwards: with width 100, column 0 uses column 4 on
    // both sides.
    left[static_cast<std::size_t>(x)] = reflect_index(x - 4, w);
    right[static_cast<std::size_t>(x)] = reflect_index(x + 4, w);
  }
  const uint64_t workers = ParallelWorkerCount(h);
  WriteStitchCountLog(strf("  using %llu worker thread(s), rows and columns in one pass",
                           static_cast<unsigned long long>(workers)));
  std::vector<std::vector<int64_t>> accumulators(workers);
  ParallelFor(h, FanOut::AllThreads, [&](uint32_t k, int64_t begin, int64_t end) {
    // A worker without rows leaves its accumulator empty, and the merge skips it.
    if (begin >= end) return;
    std::vector<int64_t>& acc = accumulators[k];
    acc.assign(static_cast<std::size_t>(w), 0);
    std::vector<int32_t> c(static_cast<std::size_t>(w)), u(static_cast<std::size_t>(w)), d(static_cast<std::size_t>(w));
    for (int64_t yy = begin; yy < end; ++yy) {
      const auto y = static_cast<int32_t>(yy);
      luma_row(region, y, c);
      luma_row(region, reflect_index(y - 4, h), u);
      luma_row(region, reflect_index(y + 4, h), d);
      int64_t rowSum = 0;
      for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
        // Positive only where the centre is darker than the mean of its two neighbours; brighter
        // spots are dropped instead of cancelling dark ones.
        const int32_t v = u[x] + d[x] - 2 * c[x];
        if (v > 0) rowSum += v;
        const int32_t hd = c[static_cast<std::size_t>(left[x])] + c[static_cast<std::size_t>(right[x])] - 2 * c[x];
        if (hd > 0) acc[x] += hd;
      }
      // Gives the mean contrast in 0 to 255 units: luma 55 between neighbours of 255 adds 400000
      // per pixel and scores 200.
      rowScores[static_cast<std::size_t>(y)] = static_cast<double>(rowSum) / (static_cast<double>(w) * 2000.0);
    }
  });
  for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
    int64_t sum = 0;
    for (const auto& acc : accumulators)
      if (!acc.empty()) sum += acc[x];
    colScores[x] = static_cast<double>(sum) / (static_cast<double>(h) * 2000.0);
  }
  WriteStitchCountLog(strf("  ComputeDarknessScores done: %zu row / %zu column score(s) computed", rowScores.size(),
                           colScores.size()));
}

}  // namespace tavrin::ext::grid
