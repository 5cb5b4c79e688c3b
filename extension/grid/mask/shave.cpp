/*
 * Shaves thin marks off the mask in two passes and words the cleanup result for the log. The first
 * pass records in the snapshot which pixels are marked; the second decides from the snapshot alone
 * and clears in the mask. A pixel cleared early therefore cannot cost its neighbours their
 * support, and the result does not depend on how the rows are split.
 */
#include "core/parallel.hpp"
#include "grid/mask/mask_cleanup.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

// The caller must size snapshot for every index of the mask, since it is written here without
// growing.
void ShaveThinMaskPixels(const Mask& mask, std::vector<uint8_t>& snapshot, uint64_t& shaved) {
  shaved = 0;
  const uint64_t workers = ParallelWorkerCount(mask.height);
  std::vector<uint64_t> counts(workers, 0);
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y)
      for (int32_t x = 0; x < mask.width; ++x) {
        const uint8_t on = mask.at(x, y)[3] != 0 ? 1 : 0;
        snapshot[mask.index(x, y)] = on;
        counts[k] += on;
      }
  });
  uint64_t marked = 0;
  for (uint64_t c : counts) marked += c;
  if (marked == 0) return;
  const int64_t w = mask.width, h = mask.height;
  const auto on = [&](int64_t x, int64_t y) { return snapshot[mask.index(x, y)] != 0; };
  // A full 2 x 2 block with its top-left corner at (x, y), inside the picture.
  const auto block = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x + 1 < w && y + 1 < h && on(x, y) && on(x + 1, y) && on(x, y + 1) && on(x + 1, y + 1);
  };
  // The counters held marked pixels until now and are reused for cleared ones.
  std::fill(counts.begin(), counts.end(), 0);
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y)
      for (int64_t x = 0; x < w; ++x) {
        if (!on(x, y)) continue;
        // The pixel may be any of a block's four corners, hence four tests. A solid 2 x 2 square
        // stays whole, but a single fill pixel sticking out beside it goes.
        if (block(x - 1, y - 1) || block(x, y - 1) || block(x - 1, y) || block(x, y)) continue;
        uint8_t* p = mask.at(x, y);
        // A kept traced pixel is in the snapshot too, so it also supports its neighbours.
        if (p[3] == kTracedAlpha) continue;
        p[0] = p[1] = p[2] = p[3] = 0;
        ++counts[k];
      }
  });
  for (uint64_t c : counts) shaved += c;
}

std::string FormatMaskCleanupReport(const CleanupCounts& counts, uint64_t shaved) {
  std::string t = "--- backstitch mask cleanup ---\n";
  t += strf("  cells over %d%% filled AND touching >= %d/4 corners (the three's rule), measured against the red cell "
            "overlay: %llu\n",
            50, 3, static_cast<unsigned long long>(counts.cellsCleared));
  t += strf("  cells that passed the fill-ratio test but were spared by the corner rule (touched %d or fewer corners): "
            "%llu\n",
            2, static_cast<unsigned long long>(counts.cellsSpared));
  t += strf("  mask pixels cleared: %llu\n", static_cast<unsigned long long>(counts.pixelsCleared));
  t += strf("  1px-thin pixels shaved (no 2x2 support at that spot): %llu", static_cast<unsigned long long>(shaved));
  if (counts.pixelsCleared > 0 || shaved > 0) t += "  (written back into the caller's mask buffer)";
  return t;
}

}  // namespace tavrin::ext::grid
