// Top-left resampling: every block becomes its top-left pixel, unchanged.
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

// Both lambdas hold src by reference, so the Source must outlive each kernel made here.
KernelFactory prepare_top_left(const Source& src) {
  return PerBlock(src, [&src] { return [&src](int64_t x0, int64_t y0) { return LoadPixel(src.at(x0, y0)); }; });
}

// The method tag must stay the one ResampleTopLeftPoll passes, since the poll finds its job by
// that tag and not by this table.
constexpr MethodTraits kTopLeft{Method::TopLeft, SizeGuard::InJob, LookupTable::None, OpenedMark::TenthOnOpen,
                                prepare_top_left};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleTopLeft(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kTopLeft, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleTopLeftPoll() { return resample::Poll(resample::Method::TopLeft); }
