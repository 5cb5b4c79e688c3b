// Mean resampling: a block that passes the stitch test becomes the rounded
// mean colour of its stitch pixels (alpha other than 0), opaque; any other
// block becomes (0, 0, 0, 0).
#include "api/resample.h"
#include "core/export.hpp"
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// source column (eight columns at a time down the band where the CPU has
// AVX2), then each block adds its cell columns. Integer sums, so the result
// is the same as adding the block's pixels one by one.
class MeanKernel final : public RowKernel {
 public:
  MeanKernel(const Source& view, AddBandFn addBand) : src_(view), addBand_(addBand) { sums_.resize(columns()); }

  void row(int64_t r, uint8_t* out) override {
    const int64_t cell = src_.cell, y0 = r * cell;
    addBand_(sums_, src_.at(0, y0), src_.width * 4, cell, columns());
    // A block's 32-bit totals cannot overflow while 255 x cell x cell fits.
    const bool narrow = cell <= 4104;
    for (int64_t c = 0; c < src_.outW; ++c) {
      const auto x0 = static_cast<std::size_t>(c * cell), x1 = x0 + static_cast<std::size_t>(cell);
      uint64_t total[4] = {0, 0, 0, 0}, n = 0;
      for (auto x = x0; x < x1; ++x) n += sums_.n[x];
      if (narrow) {
        add_columns_narrow(x0, x1, total);
      } else {
        for (auto x = x0; x < x1; ++x)
          for (int k = 0; k < 4; ++k) total[k] += sums_.rgba[4 * x + static_cast<std::size_t>(k)];
      }
      const Rgba px = mean_colour(total[3], n, total[0], total[1], total[2], cell);
      std::memcpy(out + 4 * c, &px, 4);
    }
  }

 private:
  // Only the columns of whole blocks count.
  int64_t columns() const noexcept { return src_.outW * src_.cell; }

  // total[k] = the sum of channel k over columns x0 .. x1 - 1, in 32-bit
  // lanes.
  void add_columns_narrow(std::size_t x0, std::size_t x1, uint64_t* total) const noexcept {
    const uint32_t* at = sums_.rgba.data();
#if defined(__SSE2__)
    __m128i sum = _mm_setzero_si128();
    for (auto x = x0; x < x1; ++x)
      sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * x)));
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
    for (int k = 0; k < 4; ++k) total[k] = lanes[k];
#else
    uint32_t lanes[4] = {0, 0, 0, 0};
    for (auto x = x0; x < x1; ++x)
      for (int k = 0; k < 4; ++k) lanes[k] += at[4 * x + static_cast<std::size_t>(k)];
    for (int k = 0; k < 4; ++k) total[k] = lanes[k];
#endif
  }

  const Source& src_;
  AddBandFn addBand_;
  ColumnSums sums_;
};

KernelFactory prepare_mean(const Source&) {
  const AddBandFn addBand = BestAddBand();
  return [addBand](const Source& view) -> std::unique_ptr<RowKernel> {
    return std::make_unique<MeanKernel>(view, addBand);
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
