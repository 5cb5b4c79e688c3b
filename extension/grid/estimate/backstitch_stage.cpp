/*
 * Runs back-stitch detection over the picture and the mask, then turns its results into the
 * caller's segment list and a recoloured mask. The detector reads the mask first; only then are
 * the marked pixels reset to yellow and the new markers painted on top, so markers of an earlier
 * run do not pile up. Alpha decides what counts as marked and is not changed here. A failed
 * detection still refreshes the mask, but writes a count of 0.
 */
#include "grid/estimate/backstitch_stage.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "api/grid.h"
#include "core/args.hpp"
#include "core/parallel.hpp"
#include "grid/backstitch/numbers.hpp"

namespace tavrin::ext::grid {

// Negative grid sizes count as 0, so they cannot reach the limit's arithmetic.
int32_t StageSegmentCapacity(int32_t columns, int32_t rows) noexcept {
  return int32_t(TAVRIN_CAPTURE_SEGMENTS_LIMIT(std::max(0, columns), std::max(0, rows)));
}

namespace {

// Per-worker counts over the picture rows, summed.
template <class RowBody>
uint64_t count_rows(int32_t height, RowBody body) {
  // Each worker sums into its local n and stores it once in its own slot, so no locking is needed.
  // The plain assignment relies on a worker index getting one range per call; a second range would
  // overwrite the first.
  std::vector<uint64_t> slots(static_cast<std::size_t>(ParallelWorkerCount(height)), 0);
  ParallelFor(height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    uint64_t n = 0;
    for (int64_t y = begin; y < end; ++y) n += body(y);
    slots[k] = n;
  });
  uint64_t total = 0;
  for (uint64_t s : slots) total += s;
  return total;
}

}  // namespace

void RepaintDetectMarkers(const Mask& mask, const std::vector<bs::DetectMarker>& markers, bool colouredMarkers) {
  const int64_t W = mask.width, H = mask.height;
  const auto marked = [&](int64_t x, int64_t y) { return mask.at(x, y)[3] != 0; };
  for (const bs::DetectMarker& m : markers) {
    // The point is the middle of the marker's rectangle, taken in 64 bits: x0 10 and x1 15 give
    // 12. If that pixel is unmarked, the point moves to the nearest marked pixel of the rectangle.
    // On a tie the first in row order stays, since only a smaller distance replaces it.
    int64_t px = int64_t(m.x0) + (int64_t(m.x1) - m.x0) / 2, py = int64_t(m.y0) + (int64_t(m.y1) - m.y0) / 2;
    if (px >= 0 && py >= 0 && px < W && py < H && !marked(px, py)) {
      int64_t best = -1, bx = px, by = py;
      for (int64_t y = std::max<int64_t>(0, m.y0); y <= std::min<int64_t>(m.y1, H - 1); ++y)
        for (int64_t x = std::max<int64_t>(0, m.x0); x <= std::min<int64_t>(m.x1, W - 1); ++x) {
          if (!marked(x, y)) continue;
          const int64_t d = (x - px) * (x - px) + (y - py) * (y - py);
          if (best < 0 || d < best) best = d, bx = x, by = y;
        }
      if (best >= 0) px = bx, py = by;
    }
    const int64_t x0 = std::max<int64_t>(0, px - 1), x1 = std::min<int64_t>(px + 1, W - 1);
    const int64_t y0 = std::max<int64_t>(0, py - 1), y1 = std::min<int64_t>(py + 1, H - 1);
    // A point outside the mask can clip to an empty box: px -5 gives x0 0 and x1 -4.
    if (x1 < x0 || y1 < y0 || x0 >= W || y0 >= H) continue;
    if (!bs::InkConnectedInBox(mask.px, mask.width, mask.height, int32_t(x0), int32_t(x1), int32_t(y0), int32_t(y1), 4,
                               3, true))
      continue;
    // A pure red marker keeps its colour even with colouredMarkers off; the others then turn lime.
    const bool own = colouredMarkers || (m.red == 255 && m.green == 0 && m.blue == 0);
    const uint8_t r = own ? m.red : bs::kLimeMarker.red, g = own ? m.green : bs::kLimeMarker.green,
                  b = own ? m.blue : bs::kLimeMarker.blue;
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        uint8_t* p = mask.at(x, y);
        // Unmarked pixels are skipped, so the paint follows the shape of the marks instead of
        // filling the box.
        if (p[3] == 0) continue;
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
}

BackStitchStageResult RunBackStitchStage(GridLog& log, const BackStitchStageInput& in) {
  BackStitchStageResult result;
  if (in.segmentsOut == nullptr || in.mask.px == nullptr) {
    log.line("--- back-stitch segments ---");
    if (in.segmentsOut == nullptr) {
      log.line("  no segment buffer supplied by the caller -- skipped.");
    } else {
      log.line("  no back-stitch mask supplied -- nothing to recover; count written as 0.");
      // Without this 0 the caller could read a count left over from before.
      block_put<int32_t>(in.segmentsOut, TAVRIN_CAPTURE_SEGMENTS_COUNT, 0);
    }
    return result;
  }

  const bs::BackStitchDetectSettings settings;  // no tolerance override
  const int32_t capacity = StageSegmentCapacity(in.columns, in.rows);
  std::vector<bs::CaptureSegment> records(static_cast<std::size_t>(capacity));
  bs::BackStitchDetectStats stats;
  std::vector<bs::DetectMarker> markers;
  std::string text;
  // The outputs are written by now, so working memory that cannot be had
  // ends detection as a rejection rather than failing the call.
  int32_t n = -1;
  try {
    n = bs::DetectBackStitchSegments(in.source.px, in.mask.px, in.source.width, in.source.height, in.vertical->lines,
                                     in.horizontal->lines, in.horizontal->bandStart, in.horizontal->bandEnd,
                                     in.vertical->bandStart, in.vertical->bandEnd, settings, records.data(), capacity,
                                     stats, &markers, &text);
  } catch (const std::bad_alloc&) {
    n = -1;
    // Markers gathered before the allocation failed would otherwise be painted below.
    markers.clear();
  }

  const Mask& mask = in.mask;
  const int64_t width = mask.width;
  const uint64_t recoloured = count_rows(mask.height, [&](int64_t y) {
    uint64_t c = 0;
    uint8_t* p = mask.at(0, y);
    for (int64_t x = 0; x < width; ++x, p += 4) {
      if (p[3] != 0) {
        // Only pixels whose colour really changes are counted, so a mask that is already yellow
        // reports 0. Unmarked pixels are blackened without being counted.
        c += !(p[0] == 255 && p[1] == 255 && p[2] == 0);
        p[0] = 255, p[1] = 255, p[2] = 0;
      } else {
        p[0] = p[1] = p[2] = 0;
      }
    }
    return c;
  });
  const uint64_t marked = count_rows(mask.height, [&](int64_t y) {
    uint64_t c = 0;
    const uint8_t* p = mask.at(0, y);
    for (int64_t x = 0; x < width; ++x, p += 4) c += p[3] != 0;
    return c;
  });
  // Set before the failure check below, so a rejected detection still reports its marked pixels.
  result.markedPixels = int32_t(std::min<uint64_t>(marked, 2147483647u));
  RepaintDetectMarkers(mask, markers, in.colouredMarkers);

  log.line("--- back-stitch segments ---");
  log.line("  marker refresh: " + bs::num(recoloured) + " pixels reset to yellow; current markers repainted; alpha preserved");
  if (n < 0) {
    log.line("  detector rejected its inputs -- 0 segments written.");
    block_put<int32_t>(in.segmentsOut, TAVRIN_CAPTURE_SEGMENTS_COUNT, 0);
    return result;
  }
  log.line(text);
  block_put<int32_t>(in.segmentsOut, TAVRIN_CAPTURE_SEGMENTS_COUNT, n);
  for (int32_t i = 0; i < n; ++i) {
    // Each field goes to its own offset in the list, so the layout of CaptureSegment in memory
    // need not match it.
    unsigned char* rec = in.segmentsOut + TAVRIN_CAPTURE_SEGMENTS_FIRST + std::size_t(i) * TAVRIN_CAPTURE_SEGMENT_SIZE;
    const bs::CaptureSegment& s = records[std::size_t(i)];
    block_put<int32_t>(rec, TAVRIN_CAPTURE_SEGMENT_X1, s.x1);
    block_put<int32_t>(rec, TAVRIN_CAPTURE_SEGMENT_Y1, s.y1);
    block_put<int32_t>(rec, TAVRIN_CAPTURE_SEGMENT_X2, s.x2);
    block_put<int32_t>(rec, TAVRIN_CAPTURE_SEGMENT_Y2, s.y2);
    block_put<uint32_t>(rec, TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR, s.colour);
    block_put<uint32_t>(rec, TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR, s.colourAgain);
  }
  result.segments = n;
  return result;
}

}  // namespace tavrin::ext::grid
