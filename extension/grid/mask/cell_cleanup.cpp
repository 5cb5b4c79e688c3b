/*
 * Finds grid cells that are largely covered by the mask and clears their fill pixels.
 * CleanBackStitchMaskCells gathers pixel counts and bounding boxes per worker, merges them per
 * cell, judges the cells at least half covered one after another with three_corner_rule, and then
 * zeroes the pixels of the condemned cells in a last parallel pass. All stages share the
 * CleanupWorkspace, which must be reserved anew before each run: the totals and clear flags are
 * only added to, and the per-worker sets are given up on the way.
 */
#include <algorithm>
#include <limits>

#include "core/parallel.hpp"
#include "grid/mask/mask_cleanup.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

struct CornerResult {
  int touched = 0;
  bool tl = false, tr = false, bl = false, br = false;
};

// Share of the pixels of a run that are in the blob (0 for an empty run).
double run_share(const std::vector<uint8_t>& blob, int32_t w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t n = 0, in = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x, ++n) in += blob[static_cast<std::size_t>(y) * w + x];
  // An empty run yields 0 and so fails the corner test instead of dividing by zero.
  return n == 0 ? 0.0 : double(in) / double(n);
}

// One corner: some pixel of the inset square in the blob whose row and column
// runs of `zone` pixels toward the box are at least 80 % in the blob.
bool corner_touched(const std::vector<uint8_t>& blob, int32_t w, int32_t h, int32_t zone, int32_t insetX,
                    int32_t insetY, bool right, bool bottom) {
  for (int32_t dy = 0; dy <= insetY; ++dy)
    for (int32_t dx = 0; dx <= insetX; ++dx) {
      const int32_t px = right ? w - 1 - dx : dx, py = bottom ? h - 1 - dy : dy;
      if (blob[static_cast<std::size_t>(py) * w + px] == 0) continue;
      // Both runs start at the pixel and lead away from the corner into the box, so a right corner
      // looks left and a bottom corner looks up.
      const int32_t hx0 = std::max(0, right ? px - zone + 1 : px), hx1 = std::min(w - 1, right ? px : px + zone - 1);
      const int32_t vy0 = std::max(0, bottom ? py - zone + 1 : py), vy1 = std::min(h - 1, bottom ? py : py + zone - 1);
      // With a zone of 12, at least 10 pixels of each run must be in the blob (9 / 12 is 0.75);
      // with a zone of 2, both must be.
      if (run_share(blob, w, hx0, py, hx1, py) >= 0.8 && run_share(blob, w, px, vy0, px, vy1) >= 0.8) return true;
    }
  return false;
}

// The three-corner rule over the local mask of one interior box.
CornerResult three_corner_rule(CleanupWorkspace& ws, int32_t w, int32_t h) {
  // The zone is a third of the shorter side, held to 2 .. 12: a 24 x 30 box gives 8.
  const int32_t zone = std::max(2, std::min(12, std::min(w, h) / 3));
  // The inset leaves room for a full run and keeps opposite corner squares apart: a width of 4
  // gives zone 2 and inset 1, so columns 0 .. 1 and 2 .. 3. A width of 1 gives -1, meaning no
  // corner can be tested.
  const int32_t insetX = std::min({3, w - zone, (w - 2) / 2});
  const int32_t insetY = std::min({3, h - zone, (h - 2) / 2});
  const std::size_t area = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // The buffers are sized for the largest cell, so only the part this box uses is wiped; w * h
  // must not exceed the maxCellArea given to reserve.
  std::fill_n(ws.visited.begin(), area, 0);
  std::fill_n(ws.blob.begin(), area, 0);
  CornerResult best;
  for (int32_t v = 0; v < h; ++v)
    for (int32_t u = 0; u < w; ++u) {
      const std::size_t start = static_cast<std::size_t>(v) * w + u;
      if (ws.local[start] == 0 || ws.visited[start] != 0) continue;
      // 4-connected flood fill with an explicit stack.
      ws.stack.clear();
      ws.blobPixels.clear();
      ws.stack.push_back(static_cast<int32_t>(start));
      // Pixels are marked when pushed, not when popped, so each enters the stack once and the
      // stack stays within its reserved capacity.
      ws.visited[start] = 1;
      while (!ws.stack.empty()) {
        const int32_t i = ws.stack.back();
        ws.stack.pop_back();
        ws.blobPixels.push_back(i);
        const int32_t x = i % w, y = i / w;
        const auto visit = [&](int32_t nx, int32_t ny) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
          const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
          if (ws.local[j] == 0 || ws.visited[j] != 0) return;
          ws.visited[j] = 1;
          ws.stack.push_back(static_cast<int32_t>(j));
        };
        visit(x, y - 1);
        visit(x, y + 1);
        visit(x - 1, y);
        visit(x + 1, y);
      }
      // The blob mask holds one blob at a time, so corners reached by separate blobs are never
      // added together.
      for (int32_t i : ws.blobPixels) ws.blob[static_cast<std::size_t>(i)] = 1;
      CornerResult r;
      if (insetX >= 0 && insetY >= 0) {
        r.tl = corner_touched(ws.blob, w, h, zone, insetX, insetY, false, false);
        r.tr = corner_touched(ws.blob, w, h, zone, insetX, insetY, true, false);
        r.bl = corner_touched(ws.blob, w, h, zone, insetX, insetY, false, true);
        r.br = corner_touched(ws.blob, w, h, zone, insetX, insetY, true, true);
      }
      r.touched = int(r.tl) + int(r.tr) + int(r.bl) + int(r.br);
      // Undone through the pixel list, which costs the size of the blob rather than of the whole
      // box.
      for (int32_t i : ws.blobPixels) ws.blob[static_cast<std::size_t>(i)] = 0;
      if (r.touched >= 3) return r;
    }
  // Still the default result: touched is 0 here even if some blob reached one or two corners.
  return best;
}

}  // namespace

void CleanupWorkspace::Stats::reset(std::size_t n) {
  interior.assign(n, 0);
  marked.assign(n, 0);
  // The extreme start values let the first pixel set both bounds, and make a set that saw no pixel
  // of a cell drop out of the merge.
  minX.assign(n, kIntMax);
  maxX.assign(n, kIntMin);
  minY.assign(n, kIntMax);
  maxY.assign(n, kIntMin);
}

// The cell count must be columns * rows of the coming run, and workers must cover every worker
// number ParallelFor hands out, as both index these arrays unchecked.
void CleanupWorkspace::reserve(std::size_t cells, std::size_t workers, std::size_t maxCellArea, uint64_t pixels) {
  partial.resize(workers);
  for (Stats& s : partial) s.reset(cells);
  total.reset(cells);
  candidate.assign(cells, 0);
  clear.assign(cells, 0);
  local.assign(maxCellArea, 0);
  visited.assign(maxCellArea, 0);
  blob.assign(maxCellArea, 0);
  stack.reserve(maxCellArea);
  blobPixels.reserve(maxCellArea);
  snapshot.assign(pixels, 0);
}

// Comma-separated in fixed order: all but the top right gives "TL,BL,BR".
std::string FormatCornerList(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight) {
  std::string out;
  const auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!out.empty()) out += ',';
    out += name;
  };
  add(topLeft, "TL");
  add(topRight, "TR");
  add(bottomLeft, "BL");
  add(bottomRight, "BR");
  return out.empty() ? "none" : out;
}

void CleanBackStitchMaskCells(GridLog& log, const Mask& mask, const CellIndex& index, int32_t columns, int32_t rows,
                              CleanupWorkspace& ws, CleanupCounts& counts) {
  // Reset ahead of the early return, so the counts of an earlier call never survive.
  counts = {};
  if (index.x == nullptr || index.y == nullptr || columns < 1 || rows < 1) return;
  const std::size_t n = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  // Cells are numbered row by row: with 5 columns, column 2 of row 3 is 17. Pixels whose indices
  // fall outside the grid get -1 and are left out of every stage.
  const auto cellOf = [&](uint64_t i) -> int64_t {
    const int32_t cx = index.x[i], cy = index.y[i];
    if (cx < 0 || cx >= columns || cy < 0 || cy >= rows) return -1;
    return int64_t(cy) * columns + cx;
  };
  // Statistics, one partial set per worker.
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    // Each worker writes only its own set, so the counting needs no locks.
    CleanupWorkspace::Stats& s = ws.partial[k];
    for (int64_t y = begin; y < end; ++y)
      for (int32_t x = 0; x < mask.width; ++x) {
        const int64_t c = cellOf(mask.index(x, y));
        if (c < 0) continue;
        const auto i = static_cast<std::size_t>(c);
        ++s.interior[i];
        if (mask.at(x, y)[3] != 0) ++s.marked[i];
        s.minX[i] = std::min(s.minX[i], x);
        s.maxX[i] = std::max(s.maxX[i], x);
        s.minY[i] = std::min(s.minY[i], static_cast<int32_t>(y));
        s.maxY[i] = std::max(s.maxY[i], static_cast<int32_t>(y));
      }
  });
  // Only the sets the counting pass can have used are merged.
  const uint64_t filled = std::min<uint64_t>(ws.partial.size(), ParallelWorkerCount(mask.height));
  // This pass is split by cell rather than by row, so each total is written by a single worker.
  ParallelFor(static_cast<int64_t>(n), FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t c = begin; c < end; ++c) {
      const auto i = static_cast<std::size_t>(c);
      for (uint64_t k = 0; k < filled; ++k) {
        const CleanupWorkspace::Stats& s = ws.partial[k];
        ws.total.interior[i] += s.interior[i];
        ws.total.marked[i] += s.marked[i];
        ws.total.minX[i] = std::min(ws.total.minX[i], s.minX[i]);
        ws.total.maxX[i] = std::max(ws.total.maxX[i], s.maxX[i]);
        ws.total.minY[i] = std::min(ws.total.minY[i], s.minY[i]);
        ws.total.maxY[i] = std::max(ws.total.maxY[i], s.maxY[i]);
      }
    }
  });
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<CleanupWorkspace::Stats>().swap(ws.partial);
  const CleanupWorkspace::Stats& t = ws.total;
  for (std::size_t i = 0; i < n; ++i)
    ws.candidate[i] = t.interior[i] >= 8 && double(t.marked[i]) / double(t.interior[i]) >= 0.5 ? 1 : 0;
  log.line("  cell cleanup: >=50% coverage requires the 3-corner connectivity rule; right-angle joints may be inset up "
           "to 3 source pixels:");
  log.line("  cell cleanup: alpha 254 (trace) + 255 (fill) both count toward coverage and corners; only alpha 255 is "
           "cleared");
  // Runs on one thread because the cells share the scratch buffers, and it keeps the log in row
  // order.
  for (std::size_t i = 0; i < n; ++i) {
    if (ws.candidate[i] == 0) continue;
    const int32_t c = static_cast<int32_t>(i % static_cast<std::size_t>(columns));
    const int32_t r = static_cast<int32_t>(i / static_cast<std::size_t>(columns));
    // The bounds are inclusive, hence the + 1: columns 10 .. 19 are 10 wide. They are set for
    // every candidate, which has at least 8 pixels.
    const int32_t w = t.maxX[i] - t.minX[i] + 1, h = t.maxY[i] - t.minY[i] + 1;
    for (int32_t v = 0; v < h; ++v)
      for (int32_t u = 0; u < w; ++u) {
        const int64_t x = t.minX[i] + u, y = t.minY[i] + v;
        const uint64_t pi = mask.index(x, y);
        // The bounding box may also cover pixels of other cells or of none; they count as
        // unmarked, so a blob cannot connect through them.
        ws.local[static_cast<std::size_t>(v) * w + u] =
            cellOf(pi) == static_cast<int64_t>(i) && mask.at(x, y)[3] != 0 ? 1 : 0;
      }
    const CornerResult rule = three_corner_rule(ws, w, h);
    const double ratio = 100.0 * t.marked[i] / t.interior[i];
    if (rule.touched >= 3) {
      // Only a flag; the mask itself stays unchanged until all cells are judged.
      ws.clear[i] = 1;
      ++counts.cellsCleared;
      log.line(strf("    cleared cell col %d row %d -- fill ratio %.1f%% (>= %d%% threshold), corners touched by one "
                    "connected blob: %d/4 (>= %d required) [%s] -- BOTH rules satisfied (50%% rule and 3-corner rule)",
                    c, r, ratio, 50, rule.touched, 3, FormatCornerList(rule.tl, rule.tr, rule.bl, rule.br).c_str()));
    } else {
      ++counts.cellsSpared;
      log.line(strf("    spared cell col %d row %d -- fill ratio %.1f%% (passed the %d%% threshold) but no single "
                    "connected blob reached %d/4 corners -- left alone",
                    c, r, ratio, 50, 3));
    }
  }
  if (counts.cellsCleared == 0) return;
  std::vector<uint64_t> cleared(ParallelWorkerCount(mask.height), 0);
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y)
      for (int32_t x = 0; x < mask.width; ++x) {
        const int64_t c = cellOf(mask.index(x, y));
        if (c < 0 || ws.clear[static_cast<std::size_t>(c)] == 0) continue;
        uint8_t* p = mask.at(x, y);
        // Marked pixels with another alpha helped to condemn the cell but stay as they are.
        if (p[3] != kFillAlpha) continue;
        p[0] = p[1] = p[2] = p[3] = 0;
        ++cleared[k];
      }
  });
  // Summed after the pass, since each worker counted in its own slot.
  for (uint64_t v : cleared) counts.pixelsCleared += v;
}

}  // namespace tavrin::ext::grid
