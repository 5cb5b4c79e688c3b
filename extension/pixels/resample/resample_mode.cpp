// Mode resampling: a block that passes the stitch test becomes the most
// frequent colour of its stitch pixels, opaque; among equally frequent colours
// the one seen first in scan order wins.
#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/resample/counting_map.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

class ModeStat {
 public:
  explicit ModeStat(const Source& src) : src_(src) {}

  Rgba operator()(int64_t x0, int64_t y0) {
    if (!CountStitchPixels(src_, x0, y0, counts_, ColourKey)) return Rgba{};
    return OpaqueFromKey(counts_.value(counts_.most_frequent()));
  }

 private:
  const Source& src_;
  CountingMap counts_;
};

KernelFactory prepare_mode(const Source&) {
  return PerBlock([](const Source& view) { return ModeStat(view); });
}

constexpr MethodTraits kMode{
    Method::Mode, SizeGuard::InJob, LookupTable::None, OpenedMark::TenthOnOpen, nullptr, prepare_mode,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleMode(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kMode, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleModePoll() { return resample::Poll(resample::Method::Mode); }
