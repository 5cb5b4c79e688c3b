/*
 * Scans the mask once in bands of rows and turns the totals into a single log entry. Each worker
 * fills its own MaskProbeStats, so the scan shares no counters; the partial results are then
 * folded into one record, from which the shares, ranges, boxes and diagnosis are printed. Alpha
 * and colour are counted apart because the diagnosis must tell a mask with colour but no alpha
 * from an empty one. The mask itself is only read.
 */
#include <algorithm>

#include "core/parallel.hpp"
#include "grid/mask/mask_cleanup.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

// Inclusive pixel bounds. An empty box has its minima at the picture's width and height and its
// maxima at -1, so the first widen sets all four sides and merging an empty box changes nothing.
struct Box {
  int32_t minX, minY, maxX = -1, maxY = -1;
  void widen(int32_t x, int32_t y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  void merge(const Box& o) {
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
  }
};

struct MaskProbeStats {
  uint64_t alphaCount = 0, colourCount = 0;
  int32_t smallestAlpha = 255, largestAlpha = 0;
  Box alphaBox, colourBox;
  std::vector<std::string> examples;
};

}  // namespace

void ProbeBackStitchMask(GridLog& log, const Picture& mask) {
  const uint64_t workers = ParallelWorkerCount(mask.height);
  std::vector<MaskProbeStats> stats(workers);
  // Without this start the minima would stay at 0 instead of moving to the first marked column and
  // row.
  for (MaskProbeStats& s : stats) s.alphaBox = s.colourBox = Box{mask.width, mask.height};
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t k, int64_t begin, int64_t end) {
    MaskProbeStats& s = stats[k];
    for (int64_t y = begin; y < end; ++y)
      for (int32_t x = 0; x < mask.width; ++x) {
        const uint8_t* p = mask.at(x, y);
        if (p[3] != 0) {
          ++s.alphaCount;
          s.smallestAlpha = std::min<int32_t>(s.smallestAlpha, p[3]);
          s.largestAlpha = std::max<int32_t>(s.largestAlpha, p[3]);
          s.alphaBox.widen(x, static_cast<int32_t>(y));
        }
        // Independent of the alpha test: rgba 0,0,0,255 counts as alpha only, 9,0,0,0 as colour
        // only.
        if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
          ++s.colourCount;
          s.colourBox.widen(x, static_cast<int32_t>(y));
          // Five for each worker are enough, as the merge keeps five in all.
          if (s.examples.size() < 5)
            s.examples.push_back(strf("      (%d,%lld) rgba=%u,%u,%u,%u", x, static_cast<long long>(y), p[0], p[1],
                                      p[2], p[3]));
        }
      }
  });
  MaskProbeStats all = std::move(stats[0]);
  for (std::size_t k = 1; k < stats.size(); ++k) {
    const MaskProbeStats& s = stats[k];
    all.alphaCount += s.alphaCount;
    all.colourCount += s.colourCount;
    all.smallestAlpha = std::min(all.smallestAlpha, s.smallestAlpha);
    all.largestAlpha = std::max(all.largestAlpha, s.largestAlpha);
    all.alphaBox.merge(s.alphaBox);
    all.colourBox.merge(s.colourBox);
    for (const std::string& e : s.examples)
      if (all.examples.size() < 5) all.examples.push_back(e);
  }
  const uint64_t total = mask.pixels();
  // A picture without pixels gives 0 instead of dividing by zero; 3072 marked pixels of 307200
  // give 1.000%.
  const double alphaShare = total == 0 ? 0 : double(all.alphaCount) * 100 / double(total);
  const double colourShare = total == 0 ? 0 : double(all.colourCount) * 100 / double(total);
  std::string t = "  back-stitch mask contents (probe):\n";
  t += strf("    buffer         : %dx%d = %llu px\n", mask.width, mask.height, static_cast<unsigned long long>(total));
  t += strf("    nonzero ALPHA  : %llu (%.3f%%)", static_cast<unsigned long long>(all.alphaCount), alphaShare);
  // With no marked pixel the range would still read 255..0 and the box would end at -1, so both
  // are left out.
  if (all.alphaCount > 0)
    t += strf("   alpha range %d..%d   bbox x %d..%d, y %d..%d", all.smallestAlpha, all.largestAlpha, all.alphaBox.minX,
              all.alphaBox.maxX, all.alphaBox.minY, all.alphaBox.maxY);
  t += strf("\n    nonzero RGB    : %llu (%.3f%%)", static_cast<unsigned long long>(all.colourCount), colourShare);
  if (all.colourCount > 0)
    t += strf("   bbox x %d..%d, y %d..%d", all.colourBox.minX, all.colourBox.maxX, all.colourBox.minY,
              all.colourBox.maxY);
  t += '\n';
  // A single pixel with alpha selects this branch, so the colour examples are printed only when
  // alphaCount is 0.
  if (all.alphaCount > 0) {
    t += "    [mask looks populated.]";
    if (alphaShare > 40)
      t += strf("\n    [WARNING: the mask covers %.3f%% of the image -- that is far\n     more than back-stitch strokes "
                "should cover.]",
                alphaShare);
  } else if (all.colourCount > 0) {
    t += "    [DIAGNOSIS: the mask has COLOUR but NO ALPHA. This DLL alpha-tests the\n"
         "     mask and ignores its colour entirely -- write 255 into the alpha byte\n"
         "     when marking a pixel.]\n"
         "    first few nonzero-RGB pixels:";
    for (const std::string& e : all.examples) t += "\n" + e;
  } else {
    t += "    [DIAGNOSIS: the mask buffer is ENTIRELY ZERO -- every byte. Either no\n"
         "     back-stitch mask was supplied for this run, or nothing was written into\n"
         "     the buffer on the GML side before this call.]";
  }
  log.line(t);
}

}  // namespace tavrin::ext::grid
