// Top-left resampling: every block becomes its top-left pixel, unchanged.
#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

// Must name the same row that the kernel reads, y0 = r x cell: only this row is loaded for result
// row r, and at() does no range check.
int64_t sampled_row(int64_t r, int64_t cell) { return TavrinResampleSampledRow(0, r, cell); }

KernelFactory prepare_top_left(const Source&) {
  return PerBlock([](const Source& view) {
    // Captures the worker's view by reference, so each call sees the band loaded at that moment; a
    // copy would keep an old band pointer.
    return [&view](int64_t x0, int64_t y0) { return LoadPixel(view.at(x0, y0)); };
  });
}

constexpr MethodTraits kTopLeft{
    Method::TopLeft,         SizeGuard::InJob, LookupTable::None,
    OpenedMark::TenthOnOpen, sampled_row,      prepare_top_left,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleTopLeft(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kTopLeft, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleTopLeftPoll() { return resample::Poll(resample::Method::TopLeft); }
