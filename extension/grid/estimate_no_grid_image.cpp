// EstimateNoGridImage: reads a chart without drawn grid lines whose cell
// count is known. Lays an even grid over the picture, paints it into the
// grid overlay, shades the cell overlay with each pixel's sample weight and
// votes one colour per cell from a weighted histogram of 6-bit buckets.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "api/grid.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "grid/numeric.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::grid;

namespace {

struct Params {
  int32_t width, height, columns, rows;
  double centerWeight;
  int32_t lineWidth;
  uint8_t* gridOverlay;
  uint8_t* cellOverlay;
  uint8_t* dst;
  const uint8_t* exclude;
  const uint8_t* source;
};

// round(i x length / parts), halves away from zero, for i = 0 .. parts.
std::vector<int32_t> even_edges(int32_t length, int32_t parts) {
  std::vector<int32_t> edges(std::size_t(parts) + 1);
  for (int32_t i = 0; i <= parts; ++i) edges[std::size_t(i)] = round_half_away(double(i) * length / parts);
  return edges;
}

// Rows (or columns) covered by the band of every edge: lineWidth pixels
// from edge - lineWidth / 2, clipped to the picture.
std::vector<uint8_t> band_flags(const std::vector<int32_t>& edges, int32_t length, int32_t lineWidth) {
  std::vector<int32_t> diff(std::size_t(length) + 1, 0);
  const int64_t h = lineWidth / 2;
  for (int32_t e : edges) {
    const int64_t first = std::max<int64_t>(e - h, 0);
    const int64_t last = std::min<int64_t>(first + lineWidth - 1, length - 1);
    if (first > last) continue;
    ++diff[std::size_t(first)];
    --diff[std::size_t(last) + 1];
  }
  std::vector<uint8_t> flags(std::size_t(length), 0);
  int32_t run = 0;
  for (int32_t i = 0; i < length; ++i) flags[std::size_t(i)] = (run += diff[std::size_t(i)]) > 0;
  return flags;
}

// Per-worker histogram: a slot per 18-bit bucket pointing into the cell's
// accumulators, cleared through the list of buckets the cell touched.
struct BucketVote {
  struct Sum {
    double weight = 0, red = 0, green = 0, blue = 0;
    std::array<uint8_t, 3> low{255, 255, 255}, high{0, 0, 0};
  };
  std::vector<int32_t> slot = std::vector<int32_t>(1u << 18, -1);
  std::vector<uint32_t> keys;
  std::vector<Sum> sums;

  void add(const uint8_t* px, double w) {
    const uint32_t key = uint32_t(px[0] >> 2) << 12 | uint32_t(px[1] >> 2) << 6 | uint32_t(px[2] >> 2);
    int32_t& s = slot[key];
    if (s < 0) {
      s = int32_t(sums.size());
      sums.emplace_back();
      keys.push_back(key);
    }
    Sum& sum = sums[std::size_t(s)];
    sum.weight += w;
    sum.red += w * px[0];
    sum.green += w * px[1];
    sum.blue += w * px[2];
    for (int c = 0; c < 3; ++c) {
      sum.low[c] = std::min(sum.low[c], px[c]);
      sum.high[c] = std::max(sum.high[c], px[c]);
    }
  }

  // The heaviest bucket's weighted mean; of equal weights the lowest bucket.
  // The mean is kept within the bucket's own channel range, so that rounding
  // in the sums never turns a cell of one colour into its neighbour (90.0
  // summed as 89.9999 would truncate to 89).
  void take(uint8_t* out) {
    std::sort(keys.begin(), keys.end());
    const Sum* best = nullptr;
    for (uint32_t key : keys) {
      const Sum& s = sums[std::size_t(slot[key])];
      if (best == nullptr || s.weight > best->weight) best = &s;
    }
    const auto channel = [&](double v, int c) {
      return uint8_t(std::clamp(truncate_int(v / best->weight), int(best->low[std::size_t(c)]),
                                int(best->high[std::size_t(c)])));
    };
    if (best == nullptr) {
      out[0] = out[1] = out[2] = 0;
    } else {
      out[0] = channel(best->red, 0);
      out[1] = channel(best->green, 1);
      out[2] = channel(best->blue, 2);
    }
    for (uint32_t key : keys) slot[key] = -1;
    keys.clear();
    sums.clear();
  }
};

double estimate(void* address) {
  if (address == nullptr) return TAVRIN_API_FAILED;
  const Block b(address);
  const Params p{b.i32(TAVRIN_NOGRID_IMAGE_WIDTH),
                 b.i32(TAVRIN_NOGRID_IMAGE_HEIGHT),
                 b.i32(TAVRIN_NOGRID_GRID_COLUMNS),
                 b.i32(TAVRIN_NOGRID_GRID_ROWS),
                 b.f64(TAVRIN_NOGRID_CENTER_WEIGHT),
                 b.i32(TAVRIN_NOGRID_LINE_WIDTH),
                 b.ptr<uint8_t>(TAVRIN_NOGRID_GRID_OVERLAY),
                 b.ptr<uint8_t>(TAVRIN_NOGRID_CELL_OVERLAY),
                 b.ptr<uint8_t>(TAVRIN_NOGRID_DST_PIXELS),
                 b.ptr<const uint8_t>(TAVRIN_NOGRID_EXCLUDE_MASK),
                 b.data() + TAVRIN_NOGRID_PIXELS};
  if (p.gridOverlay == nullptr || p.cellOverlay == nullptr || p.dst == nullptr) return TAVRIN_API_FAILED;
  if (p.width <= 0 || p.height <= 0 || p.columns <= 0 || p.rows <= 0) return TAVRIN_API_FAILED;
  if (p.columns > p.width || p.rows > p.height) return TAVRIN_API_FAILED;
  // NaN and infinity fail with the negative weights: both would turn every
  // weighted mean into NaN.
  if (!(p.centerWeight >= 0) || !std::isfinite(p.centerWeight)) return TAVRIN_API_FAILED;
  if (p.lineWidth < 1) return TAVRIN_API_FAILED;
  if (!picture_size_ok(p.width, p.height)) return TAVRIN_API_FAILED;

  const std::vector<int32_t> columnEdges = even_edges(p.width, p.columns), rowEdges = even_edges(p.height, p.rows);
  const uint64_t bytes = uint64_t(p.width) * uint64_t(p.height) * 4;
  ParallelFill(p.gridOverlay, 0, bytes);
  ParallelFill(p.cellOverlay, 0, bytes);
  const std::vector<uint8_t> onRow = band_flags(rowEdges, p.height, p.lineWidth);
  const std::vector<uint8_t> onColumn = band_flags(columnEdges, p.width, p.lineWidth);
  const int64_t W = p.width;
  ParallelFor(p.height, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      uint8_t* row = p.gridOverlay + y * W * 4;
      for (int64_t x = 0; x < W; ++x)
        if (onRow[std::size_t(y)] != 0 || onColumn[std::size_t(x)] != 0) {
          row[x * 4] = 0, row[x * 4 + 1] = 255, row[x * 4 + 2] = 0, row[x * 4 + 3] = 150;
        }
    }
  });

  const double s = std::min(p.centerWeight / 3, 1.0);
  ParallelFor(p.rows, FanOut::AllThreads, [&](uint32_t, int64_t first, int64_t end) {
    BucketVote vote;
    for (int64_t r = first; r < end; ++r) {
      const int32_t a = rowEdges[std::size_t(r)], bEdge = rowEdges[std::size_t(r) + 1];
      for (int32_t c = 0; c < p.columns; ++c) {
        const int32_t g = columnEdges[std::size_t(c)], k = columnEdges[std::size_t(c) + 1];
        const double cx = (g + k) * 0.5, cy = (a + bEdge) * 0.5;
        const double hx = std::max((k - g) * 0.5, 1.0), hy = std::max((bEdge - a) * 0.5, 1.0);
        for (int64_t y = a; y < bEdge; ++y)
          for (int64_t x = g; x < k; ++x) {
            if (onRow[std::size_t(y)] != 0 || onColumn[std::size_t(x)] != 0) continue;
            const int64_t i = (y * W + x) * 4;
            const double dx = (double(x) + 0.5 - cx) / hx, dy = (double(y) + 0.5 - cy) / hy;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double t = std::min(d, 1.0);
            uint8_t* shade = p.cellOverlay + i;
            shade[0] = uint8_t(truncate_int((255 - 155 * s - 255) * t + 255));
            shade[1] = shade[2] = uint8_t(truncate_int((0 - 255 * s) * t + 255 * s));
            shade[3] = 100;
            if (p.exclude == nullptr || p.exclude[i + 3] == 0) vote.add(p.source + i, 1 + d * p.centerWeight);
          }
        uint8_t* out = p.dst + (r * p.columns + c) * 4;
        vote.take(out);
        out[3] = 255;
      }
    }
  });
  return TAVRIN_API_OK;
}

}  // namespace

TAVRIN_EXPORT double EstimateNoGridImage(void* params) {
  return guarded(TAVRIN_API_FAILED, [&] { return estimate(params); });
}
