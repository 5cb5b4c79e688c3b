// Median Lab resampling: every block becomes, unchanged, its pixel nearest in
// L*a*b* to the block's mean L*a*b* (transparent pixels take part); the first
// of equally near pixels in scan order wins.
#include <vector>

#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

// Works in two passes over a block: the first turns each pixel into L*a*b* and adds up the mean,
// the second looks for the entry nearest to that mean. Both buffers share one scan-order index
// (row j, column i is entry j x cell + i) and are fully overwritten by each block, so an instance
// must not be shared between threads.
class MedianLabStat {
 public:
  explicit MedianLabStat(const Source& src)
      : src_(src), lab_(static_cast<std::size_t>(src.cell * src.cell)), px_(lab_.size()) {}

  Rgba operator()(int64_t x0, int64_t y0) {
    double sumL = 0, sumA = 0, sumB = 0;
    std::size_t at = 0;
    for (int64_t j = 0; j < src_.cell; ++j) {
      const uint8_t* p = src_.at(x0, y0 + j);
      for (int64_t i = 0; i < src_.cell; ++i, p += 4, ++at) {
        const Lab lab = LabFromTable(src_.table, p[0], p[1], p[2]);
        lab_[at] = lab;
        // The source bytes are kept, alpha included, because the result is a real pixel and not a
        // colour converted back from L*a*b*.
        px_[at] = LoadPixel(p);
        sumL += lab.L;
        sumA += lab.a;
        sumB += lab.b;
      }
    }
    const double n = static_cast<double>(lab_.size());
    const Lab mean{sumL / n, sumA / n, sumB / n};
    std::size_t best = 0;
    // Reads entry 0 unconditionally, so cell must be at least 1.
    double bestDistance = LabDistanceSquared(lab_[0], mean);
    for (std::size_t i = 1; i < lab_.size(); ++i) {
      const double d = LabDistanceSquared(lab_[i], mean);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return px_[best];
  }

 private:
  const Source& src_;
  // Must stay declared before px_, whose size the constructor takes from lab_.size().
  std::vector<Lab> lab_;
  std::vector<Rgba> px_;
};

KernelFactory prepare_median_lab(const Source&) {
  return PerBlock([](const Source& view) { return MedianLabStat(view); });
}

constexpr MethodTraits kMedianLab{
    Method::MedianLab, SizeGuard::AtLaunch, LookupTable::Lab, OpenedMark::None, nullptr, prepare_median_lab,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleMedianLab(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kMedianLab, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleMedianLabPoll() { return resample::Poll(resample::Method::MedianLab); }
