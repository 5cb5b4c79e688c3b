/*
 * Locates a picture's content inside its margin, either as a drawn frame or as a plain bounding
 * box. Both searches start from the per-row counts of CountRowDifferences, which must be made
 * first and from the same picture. The frame search pairs up dense rows and looks for dense
 * columns between them, while the bounding box needs just one differing pixel. Rectangles have
 * inclusive edges, and out is left alone when a search fails.
 */
#include "grid/borders/border_estimate.hpp"

#include <algorithm>

#include "core/parallel.hpp"

namespace tavrin::ext::grid {

namespace {
// Rows are measured against the full picture width, columns only against the height between the
// two rows tried. In a picture 100 pixels wide a frame row needs 85 differing pixels.
constexpr double kFrameShare = 0.85;
}

std::vector<int32_t> CountRowDifferences(const BorderPicture& pic) {
  std::vector<int32_t> counts(static_cast<std::size_t>(pic.height), 0);
  // Each row writes its own slot, so the blocks need no locking.
  ParallelFor(pic.height, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      int32_t n = 0;
      for (int32_t x = 0; x < pic.width; ++x) n += pic.differs(x, y) ? 1 : 0;
      counts[static_cast<std::size_t>(y)] = n;
    }
  });
  return counts;
}

bool CornerHasDifference(const BorderPicture& pic, int32_t x, int32_t y) {
  const int32_t x0 = std::max(x - 2, 0), x1 = std::min(x + 2, pic.width - 1);
  const int32_t y0 = std::max(y - 2, 0), y1 = std::min(y + 2, pic.height - 1);
  for (int32_t yy = y0; yy <= y1; ++yy)
    for (int32_t xx = x0; xx <= x1; ++xx)
      if (pic.differs(xx, yy)) return true;
  return false;
}

bool FindBorderFrame(const BorderPicture& pic, const std::vector<int32_t>& rowCounts, BorderRect& out,
                     int64_t directScanPixels) {
  std::vector<int32_t> frameRows;
  for (int32_t y = 0; y < pic.height; ++y) {
    if (static_cast<double>(rowCounts[static_cast<std::size_t>(y)]) / static_cast<double>(pic.width) >= kFrameShare)
      frameRows.push_back(y);
  }
  if (frameRows.size() < 2) return false;

  // Column counts between two frame rows: scanned directly while the scans
  // stay within two reads of the picture (the first pairs usually settle
  // it), then from per-frame-row prefix counts, so a picture with many frame
  // rows costs no column scan per pair tried. Both give the same counts.
  const std::size_t w = static_cast<std::size_t>(pic.width);
  // Counted in pixel reads. A limit of 0 goes to the prefix counts at the first column asked for.
  uint64_t budget = directScanPixels >= 0 ? static_cast<uint64_t>(directScanPixels)
                                          : 2 * static_cast<uint64_t>(pic.width) * static_cast<uint64_t>(pic.height);
  std::vector<int32_t> upTo;  // frame row f, column x: differing pixels in rows 0 .. frameRows[f]
  std::vector<uint8_t> topRow(w);
  const auto build_prefix = [&] {
    upTo.assign(frameRows.size() * w, 0);
    // Each worker owns a block of columns and walks the rows in order.
    ParallelFor(pic.width, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
      const std::size_t x0 = static_cast<std::size_t>(begin), n = static_cast<std::size_t>(end - begin);
      std::vector<int32_t> running(n, 0);
      std::size_t f = 0;
      // The running counts take in every row, but are stored only at frame rows, and the walk ends
      // after the last of these.
      for (int32_t y = 0; f < frameRows.size(); ++y) {
        for (std::size_t i = 0; i < n; ++i) running[i] += pic.differs(static_cast<int64_t>(x0 + i), y) ? 1 : 0;
        if (y == frameRows[f]) {
          std::copy(running.begin(), running.end(), upTo.begin() + static_cast<std::ptrdiff_t>(f * w + x0));
          ++f;
        }
      }
    });
  };

  for (std::size_t t = 0; t < frameRows.size(); ++t) {
    const int32_t top = frameRows[t];
    // The prefix at the top row already includes that row, so the difference of two prefixes drops
    // it. For rows 10 and 50 it covers 11 to 50, and topRow adds row 10 back to make 41.
    for (int32_t x = 0; x < pic.width; ++x) topRow[static_cast<std::size_t>(x)] = pic.differs(x, top) ? 1 : 0;
    // For each top the lowest bottom comes first, so a higher top wins even over a taller pair
    // further down.
    for (std::size_t b = frameRows.size() - 1; b > t; --b) {
      const int32_t bottom = frameRows[b];
      const double rows = static_cast<double>(bottom - top + 1);
      const auto fraction = [&](int32_t x) {
        const std::size_t xi = static_cast<std::size_t>(x);
        int32_t n = 0;
        if (!upTo.empty()) {
          n = upTo[b * w + xi] - upTo[t * w + xi] + topRow[xi];
        } else if (budget >= static_cast<uint64_t>(bottom - top + 1)) {
          budget -= static_cast<uint64_t>(bottom - top + 1);
          for (int32_t y = top; y <= bottom; ++y) n += pic.differs(x, y) ? 1 : 0;
        } else {
          // Filling upTo sends later calls to the first branch, so the table is built at most
          // once.
          build_prefix();
          n = upTo[b * w + xi] - upTo[t * w + xi] + topRow[xi];
        }
        return static_cast<double>(n) / rows;
      };
      int32_t left = -1;
      for (int32_t x = 0; x < pic.width; ++x) {
        if (fraction(x) >= kFrameShare) {
          left = x;
          break;
        }
      }
      if (left < 0) continue;
      int32_t right = left;
      // The scan ends at left, which has already passed, so right is found there at the latest and
      // may equal it.
      for (int32_t x = pic.width - 1; x >= left; --x) {
        if (fraction(x) >= kFrameShare) {
          right = x;
          break;
        }
      }
      // A bare corner rejects only this pair of rows; the search goes on with the next bottom.
      if (CornerHasDifference(pic, right, top) && CornerHasDifference(pic, left, bottom) &&
          CornerHasDifference(pic, right, bottom) && CornerHasDifference(pic, left, top)) {
        out = {left, top, right, bottom};
        return true;
      }
    }
  }
  return false;
}

bool FindContentBounds(const BorderPicture& pic, const std::vector<int32_t>& rowCounts, BorderRect& out) {
  int32_t top = -1, bottom = -1;
  for (int32_t y = 0; y < pic.height; ++y) {
    if (rowCounts[static_cast<std::size_t>(y)] > 0) {
      top = y;
      break;
    }
  }
  if (top < 0) return false;
  // Row top has a positive count, so bottom is set at the latest there.
  for (int32_t y = pic.height - 1; y >= top; --y) {
    if (rowCounts[static_cast<std::size_t>(y)] > 0) {
      bottom = y;
      break;
    }
  }
  // Each row scans only as far as the best column found so far.
  int32_t left = pic.width, right = -1;
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = 0; x < left; ++x) {
      if (pic.differs(x, y)) {
        left = x;
        break;
      }
    }
    // Only columns that could widen the box are read: once it spans 40 to 60, a row is checked
    // from 0 to 39 and from the right edge down to 61.
    for (int32_t x = pic.width - 1; x > right && x >= left; --x) {
      if (pic.differs(x, y)) {
        right = x;
        break;
      }
    }
  }
  out = {left, top, right, bottom};
  return true;
}

}  // namespace tavrin::ext::grid
