// Centre resampling: every block becomes the pixel at (cell div 2, cell div 2)
// inside it, unchanged; for an even cell that is right of and below the
// geometric centre.
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

KernelFactory prepare_center(const Source& src) {
  return PerBlock(src, [&src] {
    return [&src](int64_t x0, int64_t y0) {
      const int64_t half = src.cell / 2;
      return LoadPixel(src.at(x0 + half, y0 + half));
    };
  });
}

constexpr MethodTraits kCenter{Method::Center, SizeGuard::InJob, LookupTable::None, OpenedMark::TenthOnOpen,
                               prepare_center};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleCenter(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kCenter, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleCenterPoll() { return resample::Poll(resample::Method::Center); }
