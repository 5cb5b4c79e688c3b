// Mean resampling: a block that passes the stitch test becomes the rounded
// mean colour of its stitch pixels (alpha other than 0), opaque; any other
// block becomes (0, 0, 0, 0).
#include "api/resample.h"
#include "core/export.hpp"
#include <cstring>

#include "pixels/resample/column_sums.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

// The block's colour from its sums: the rounded mean of its stitch pixels
// when the block passes the stitch test, else transparent.
Rgba mean_colour(uint64_t alpha, uint64_t n, uint64_t r, uint64_t g, uint64_t b, int64_t cell) noexcept {
  if (!PassesStitchTest(alpha, cell) || n == 0) return Rgba{};
  const uint64_t half = n / 2;
  return Rgba{static_cast<uint8_t>((r + half) / n), static_cast<uint8_t>((g + half) / n),
              static_cast<uint8_t>((b + half) / n), 255};
}

// A result row at a time: the band's cell rows are first added up per
// source column (wide SIMD where the CPU has it), then each block adds its
// cell columns. Integer sums, so the result is the same as adding the
// block's pixels one by one.
class MeanKernel final : public RowKernel {
 public:
  MeanKernel(const Source& view, AddRowFn addRow) : src_(view), addRow_(addRow) { sums_.resize(columns()); }

  void row(int64_t r, uint8_t* out) override {
    const int64_t cell = src_.cell, y0 = r * cell, width = columns();
    sums_.clear();
    for (int64_t j = 0; j < cell; ++j) addRow_(sums_, src_.at(0, y0 + j), width);
    for (int64_t c = 0; c < src_.outW; ++c) {
      uint64_t alpha = 0, n = 0, red = 0, green = 0, blue = 0;
      const auto x0 = static_cast<std::size_t>(c * cell);
      for (auto x = x0; x < x0 + static_cast<std::size_t>(cell); ++x) {
        alpha += sums_.a[x];
        n += sums_.n[x];
        red += sums_.r[x];
        green += sums_.g[x];
        blue += sums_.b[x];
      }
      const Rgba px = mean_colour(alpha, n, red, green, blue, cell);
      std::memcpy(out + 4 * c, &px, 4);
    }
  }

 private:
  // Only the columns of whole blocks count.
  int64_t columns() const noexcept { return src_.outW * src_.cell; }

  const Source& src_;
  AddRowFn addRow_;
  ColumnSums sums_;
};

KernelFactory prepare_mean(const Source&) {
  const AddRowFn addRow = BestAddRow();
  return [addRow](const Source& view) -> std::unique_ptr<RowKernel> {
    return std::make_unique<MeanKernel>(view, addRow);
  };
}

constexpr MethodTraits kMean{
    Method::Mean, SizeGuard::InJob, LookupTable::None, OpenedMark::TenthOnOpen, nullptr, prepare_mean,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleMean(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kMean, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleMeanPoll() { return resample::Poll(resample::Method::Mean); }
