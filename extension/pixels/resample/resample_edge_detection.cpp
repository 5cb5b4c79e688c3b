// Edge-detection resampling: a block whose stitch pixels stay close in L*a*b*
// to its first stitch pixel (mean squared distance below 800) becomes their
// truncated mean colour; a block that spreads further becomes its most
// frequent stitch colour. Both are opaque; a block that fails the stitch test
// becomes (0, 0, 0, 0).
#include <cmath>

#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/resample/counting_map.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

constexpr double kEdgeSpread = 800.0;

class EdgeStat {
 public:
  explicit EdgeStat(const Source& src) : src_(src) {}

  Rgba operator()(int64_t x0, int64_t y0) {
    uint64_t alpha = 0, n = 0;
    double spread = 0, sr = 0, sg = 0, sb = 0;
    Lab reference;
    for (int64_t j = 0; j < src_.cell; ++j) {
      const uint8_t* p = src_.at(x0, y0 + j);
      for (int64_t i = 0; i < src_.cell; ++i, p += 4) {
        alpha += p[3];
        if (p[3] == 0) continue;
        const Lab lab = LabFromTable(src_.table, p[0], p[1], p[2]);
        if (n == 0) reference = lab;
        spread += LabDistanceSquared(lab, reference);
        ++n;
        sr += p[0];
        sg += p[1];
        sb += p[2];
      }
    }
    if (!PassesStitchTest(alpha, src_.cell) || n == 0) return Rgba{};
    const double count = static_cast<double>(n);
    if (spread / count < kEdgeSpread)
      return Rgba{static_cast<uint8_t>(std::trunc(sr / count)), static_cast<uint8_t>(std::trunc(sg / count)),
                  static_cast<uint8_t>(std::trunc(sb / count)), 255};
    // Only edge blocks need the colour counts: a second pass over the block.
    CountStitchPixels(src_, x0, y0, counts_, ColourKey);
    return OpaqueFromKey(counts_.value(counts_.most_frequent()));
  }

 private:
  const Source& src_;
  CountingMap counts_;
};

KernelFactory prepare_edge_detection(const Source&) {
  return PerBlock([](const Source& view) { return EdgeStat(view); });
}

constexpr MethodTraits kEdgeDetection{
    Method::EdgeDetection,  SizeGuard::AtLaunch, LookupTable::Lab, OpenedMark::None, nullptr,
    prepare_edge_detection,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleEdgeDetection(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kEdgeDetection, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleEdgeDetectionPoll() { return resample::Poll(resample::Method::EdgeDetection); }
