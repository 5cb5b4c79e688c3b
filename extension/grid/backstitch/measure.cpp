/*
 * Pixel measurements on the back-stitch mask, run in parallel over rows, tile rows or tiles. The
 * census turns the mask into a one-byte-per-pixel ink map, which the other ink measures read, so
 * it has to run first. From that map come the typical stroke half-width, then a cheap scan for
 * tiles that may hold solid ink, then exact depths by a distance transform on those tiles alone. A
 * last count tells how much ink a coverage map explains. Workers gather results in slots of their
 * own, which are merged after the loop, so the totals do not depend on how the work was divided.
 */
#include "grid/backstitch/measure.hpp"

#include <algorithm>
#include <cmath>

#include "core/parallel.hpp"

namespace tavrin::ext::grid::bs {

Census CensusMaskInk(const uint8_t* mask, int32_t width, int32_t height, uint8_t* ink) {
  const auto n = static_cast<std::size_t>(ParallelWorkerCount(height));
  // The starting bounds are inside out, minimum at the size and maximum at -1, so a slot without
  // marks changes nothing in the merge. A mask with no marks returns exactly these values with a
  // count of 0.
  std::vector<Census> slots(n, Census{width, -1, height, -1, 0});
  ParallelFor(height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    Census c{width, -1, height, -1, 0};
    for (int64_t y = begin; y < end; ++y) {
      const uint8_t* row = mask + y * int64_t(width) * 4;
      uint8_t* out = ink + y * int64_t(width);
      for (int32_t x = 0; x < width; ++x) {
        // Only the fourth byte of each four-byte pixel decides, and any value but zero marks it.
        // Unmarked pixels are not written, so the caller must hand in a zeroed ink map.
        if (row[int64_t(x) * 4 + 3] == 0) continue;
        out[x] = 1;
        c.minX = std::min(c.minX, x);
        c.maxX = std::max(c.maxX, x);
        c.minY = std::min(c.minY, int32_t(y));
        c.maxY = std::max(c.maxY, int32_t(y));
        ++c.count;
      }
    }
    slots[k] = c;
  });
  Census total{width, -1, height, -1, 0};
  for (const Census& c : slots) {
    total.minX = std::min(total.minX, c.minX);
    total.maxX = std::max(total.maxX, c.maxX);
    total.minY = std::min(total.minY, c.minY);
    total.maxY = std::max(total.maxY, c.maxY);
    total.count += c.count;
  }
  return total;
}

namespace {

// Disc offsets of radius 8, nearest first, each with the least radius r
// (1 .. 8) whose disc holds it.
struct DiscOffset {
  int8_t dx, dy, r;
};

const std::vector<DiscOffset>& probe_offsets() {
  // Built once on first use; C++ guarantees that this holds even when several workers arrive
  // together.
  static const std::vector<DiscOffset> offsets = [] {
    std::vector<DiscOffset> out;
    for (int dy = -8; dy <= 8; ++dy)
      for (int dx = -8; dx <= 8; ++dx) {
        const int d2 = dx * dx + dy * dy;
        if (d2 > 64) continue;
        // This is the distance rounded up, and at least 1: a squared distance of 5 gives 3, and
        // the centre pixel gives 1.
        int r = 1;
        while (r * r < d2) ++r;
        out.push_back({int8_t(dx), int8_t(dy), int8_t(r)});
      }
    std::stable_sort(out.begin(), out.end(), [](const DiscOffset& a, const DiscOffset& b) { return a.r < b.r; });
    return out;
  }();
  return offsets;
}

// The least radius whose disc leaves the picture or meets an unmarked pixel;
// 9 when the whole disc of radius 8 is marked.
double probe_radius(const InkMap& ink, int32_t x, int32_t y) {
  // The offsets are sorted by radius, so the first miss already gives the least one. On the middle
  // row of a long horizontal stroke 3 pixels thick the answer is 2, on its outer rows 1.
  for (const DiscOffset& o : probe_offsets())
    if (!ink.marked(int64_t(x) + o.dx, int64_t(y) + o.dy)) return o.r;
  return 9;
}

}  // namespace

double MeasureStrokeHalfWidth(const InkMap& ink) {
  const int32_t width = ink.width, height = ink.height;
  // One marked pixel in k is probed. A 4000 x 3000 picture gives k = 300; anything under 80,000
  // pixels gives 1, so every mark is probed.
  const uint64_t k = std::max<uint64_t>(1, uint64_t(width) * uint64_t(height) / 40000);
  std::vector<uint64_t> rowCount(static_cast<std::size_t>(height), 0);
  ParallelFor(height, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      const uint8_t* row = ink.ink + y * int64_t(width);
      uint64_t c = 0;
      for (int32_t x = 0; x < width; ++x) c += row[x] != 0;
      rowCount[std::size_t(y)] = c;
    }
  });
  // The running sum gives each row the ordinal of its first marked pixel. The same pixels are
  // therefore sampled however the rows are shared out.
  std::vector<uint64_t> before(static_cast<std::size_t>(height), 0);
  for (int32_t y = 1; y < height; ++y) before[std::size_t(y)] = before[std::size_t(y) - 1] + rowCount[std::size_t(y) - 1];

  std::vector<std::vector<double>> lists(static_cast<std::size_t>(ParallelWorkerCount(height)));
  ParallelFor(height, FanOut::CallingThread, [&](uint32_t w, int64_t begin, int64_t end) {
    std::vector<double>& out = lists[w];
    for (int64_t y = begin; y < end; ++y) {
      if (rowCount[std::size_t(y)] == 0) continue;
      uint64_t ordinal = before[std::size_t(y)];
      const uint8_t* row = ink.ink + y * int64_t(width);
      for (int32_t x = 0; x < width; ++x) {
        if (row[x] == 0) continue;
        if (ordinal % k == 0) out.push_back(probe_radius(ink, x, int32_t(y)));
        ++ordinal;
      }
    }
  });
  std::vector<double> samples;
  for (const auto& l : lists) samples.insert(samples.end(), l.begin(), l.end());
  // Reached only when nothing is marked, since the mark with ordinal 0 is always sampled.
  if (samples.empty()) return 1.0;
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  // Pixels near a stroke's edge probe small, so a high rank is taken to reach the middle of the
  // stroke: of 10 sorted samples, the one at index 8. The upper clamp keeps a mask full of solid
  // ink from raising its own half-width, and with it the depth limit, without bound.
  return std::clamp(samples[std::min(n - 1, 4 * n / 5)], 0.6, 6.0);
}

// Counts marked pixels that have d - 1 marked neighbours in a row on each of four sides, and flags
// their tiles. A side cut off by the picture edge passes. The flags must be zeroed by the caller;
// each worker owns whole tile rows, so no two write the same flag.
uint64_t ScanSolidTiles(const InkMap& ink, const TiledBox& box, int32_t d, uint8_t* tileFlags) {
  const int32_t tilesAcross = box.tilesAcross(), tilesDown = box.tilesDown();
  std::vector<uint64_t> slots(static_cast<std::size_t>(ParallelWorkerCount(tilesDown)), 0);
  const int64_t width = ink.width, height = ink.height;
  ParallelFor(tilesDown, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    uint64_t solid = 0;
    for (int64_t t = begin; t < end; ++t) {
      const int64_t yEnd = std::min<int64_t>(box.by0 + kTile * t + kTile - 1, box.by1);
      for (int64_t y = box.by0 + kTile * t; y <= yEnd; ++y) {
        int64_t x = box.bx0;
        while (x <= box.bx1) {
          if (!ink.marked_at(x, y)) {
            ++x;
            continue;
          }
          // Taking the whole run at once makes the left and right tests simple subtractions. With
          // d = 7, a run of 13 pixels away from the picture edge has just one pixel that passes
          // both.
          const int64_t s = x;
          int64_t e = x;
          while (e + 1 <= box.bx1 && ink.marked_at(e + 1, y)) ++e;
          for (int64_t px = s; px <= e; ++px) {
            const bool leftOk = s == 0 || px - s + 1 >= d;
            const bool rightOk = e == width - 1 || e - px + 1 >= d;
            if (!leftOk || !rightOk) continue;
            bool pass = true;
            // The vertical arms are walked pixel by pixel, and only for pixels that passed the row
            // test.
            for (int64_t m = 1; m < d && pass; ++m) {
              if (y - m < 0) break;
              pass = ink.marked_at(px, y - m);
            }
            for (int64_t m = 1; m < d && pass; ++m) {
              if (y + m >= height) break;
              pass = ink.marked_at(px, y + m);
            }
            if (!pass) continue;
            ++solid;
            tileFlags[t * tilesAcross + (px - box.bx0) / kTile] = 1;
          }
          x = e + 1;
        }
      }
    }
    slots[k] = solid;
  });
  uint64_t total = 0;
  for (uint64_t s : slots) total += s;
  return total;
}

// Distance from each cell to the nearest nonzero source cell, with steps of 1 and about 1.414. It
// is never shorter than the straight line: a cell 1 across and 2 down gets 2.414 instead of 2.236.
// Without any source the values stay at 1e9.
std::vector<float> ChamferDistance(const uint8_t* source, int32_t gw, int32_t gh) {
  const float diag = 1.4142135f;
  std::vector<float> d(std::size_t(gw) * std::size_t(gh));
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = source[i] != 0 ? 0.0f : 1e9f;
  const auto at = [&](int32_t x, int32_t y) -> float& { return d[std::size_t(y) * std::size_t(gw) + std::size_t(x)]; };
  // The first pass carries distances down and to the right, the second brings them back up and to
  // the left. In one row of five with the source in the middle, the first leaves 1e9, 1e9, 0, 1, 2
  // and the second makes it 2, 1, 0, 1, 2. Each pass relies on neighbours it has already updated,
  // so the loop directions matter.
  for (int32_t y = 0; y < gh; ++y)
    for (int32_t x = 0; x < gw; ++x) {
      float v = at(x, y);
      if (x > 0) v = std::min(v, at(x - 1, y) + 1.0f);
      if (y > 0) {
        v = std::min(v, at(x, y - 1) + 1.0f);
        if (x > 0) v = std::min(v, at(x - 1, y - 1) + diag);
        if (x + 1 < gw) v = std::min(v, at(x + 1, y - 1) + diag);
      }
      at(x, y) = v;
    }
  for (int32_t y = gh - 1; y >= 0; --y)
    for (int32_t x = gw - 1; x >= 0; --x) {
      float v = at(x, y);
      if (x + 1 < gw) v = std::min(v, at(x + 1, y) + 1.0f);
      if (y + 1 < gh) {
        v = std::min(v, at(x, y + 1) + 1.0f);
        if (x + 1 < gw) v = std::min(v, at(x + 1, y + 1) + diag);
        if (x > 0) v = std::min(v, at(x - 1, y + 1) + diag);
      }
      at(x, y) = v;
    }
  return d;
}

DeepInk MeasureDeepInk(const std::vector<int32_t>& tiles, const TiledBox& box, int32_t c, const InkMap& ink,
                       double depth) {
  const int32_t tilesAcross = box.tilesAcross();
  const auto items = static_cast<int64_t>(tiles.size());
  std::vector<DeepInk> slots(static_cast<std::size_t>(ParallelWorkerCount(items)));
  ParallelFor(items, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    DeepInk out;
    std::vector<uint8_t> src;
    for (int64_t i = begin; i < end; ++i) {
      const int32_t q = tiles[std::size_t(i)];
      const int32_t t = q / tilesAcross, u = q % tilesAcross;
      const int32_t tx0 = box.bx0 + kTile * u, ty0 = box.by0 + kTile * t;
      const int32_t tx1 = std::min(tx0 + kTile - 1, box.bx1), ty1 = std::min(ty0 + kTile - 1, box.by1);
      // A margin of c around the tile is enough to get every distance up to c right, since a path
      // that short cannot leave the window.
      const int32_t wx0 = std::max(box.bx0, tx0 - c), wx1 = std::min(tx1 + c, box.bx1);
      const int32_t wy0 = std::max(box.by0, ty0 - c), wy1 = std::min(ty1 + c, box.by1);
      const int32_t gw = wx1 - wx0 + 1, gh = wy1 - wy0 + 1;
      src.assign(std::size_t(gw) * std::size_t(gh), 0);
      for (int32_t y = 0; y < gh; ++y)
        for (int32_t x = 0; x < gw; ++x) src[std::size_t(y) * gw + x] = ink.marked_at(wx0 + x, wy0 + y) ? 0 : 1;
      const std::vector<float> dist = ChamferDistance(src.data(), gw, gh);
      // Only the tile's own pixels are counted. Windows of neighbouring tiles overlap, and
      // counting the margins would count ink twice.
      for (int32_t y = ty0; y <= ty1; ++y)
        for (int32_t x = tx0; x <= tx1; ++x) {
          if (!ink.marked_at(x, y)) continue;
          const double v = dist[std::size_t(y - wy0) * gw + std::size_t(x - wx0)];
          // Beyond c a nearer source may lie outside the window, so the value is only known to
          // exceed c. It sets the flag and stays out of widest, but still counts as deep when c is
          // above depth.
          if (v > c) out.saturated = true;
          else out.widest = std::max(out.widest, v);
          if (v > depth) ++out.deep;
        }
    }
    slots[k] = out;
  });
  DeepInk total;
  for (const DeepInk& s : slots) {
    total.saturated = total.saturated || s.saturated;
    total.widest = std::max(total.widest, s.widest);
    total.deep += s.deep;
  }
  return total;
}

uint64_t CountCoveredInk(const InkMap& ink, int32_t minX, int32_t minY, int32_t boxWidth, int32_t boxHeight,
                         const uint8_t* coverage) {
  std::vector<uint64_t> slots(static_cast<std::size_t>(ParallelWorkerCount(boxHeight)), 0);
  ParallelFor(boxHeight, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    uint64_t covered = 0;
    // The coverage rows are boxWidth long and start at the box corner, while the ink is addressed
    // by picture position, hence the offsets on one side only.
    for (int64_t r = begin; r < end; ++r)
      for (int32_t x = 0; x < boxWidth; ++x)
        if (ink.marked_at(minX + x, minY + r) && coverage[r * boxWidth + x] != 0) ++covered;
    slots[k] = covered;
  });
  uint64_t total = 0;
  for (uint64_t s : slots) total += s;
  return total;
}

}  // namespace tavrin::ext::grid::bs
