// Centre resampling: every block becomes the pixel at (cell div 2, cell div 2)
// inside it, unchanged; for an even cell that is right of and below the
// geometric centre.
#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

int64_t sampled_row(int64_t r, int64_t cell) { return TavrinResampleSampledRow(1, r, cell); }

KernelFactory prepare_center(const Source&) {
  return PerBlock([](const Source& view) {
    return [&view](int64_t x0, int64_t y0) {
      const int64_t half = view.cell / 2;
      return LoadPixel(view.at(x0 + half, y0 + half));
    };
  });
}

constexpr MethodTraits kCenter{
    Method::Center, SizeGuard::InJob, LookupTable::None, OpenedMark::TenthOnOpen, sampled_row, prepare_center,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleCenter(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kCenter, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleCenterPoll() { return resample::Poll(resample::Method::Center); }
