// Mean resampling: a block that passes the stitch test becomes the rounded
// mean colour of its stitch pixels (alpha other than 0), opaque; any other
// block becomes (0, 0, 0, 0).
#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

Rgba mean_of_block(const Source& src, int64_t x0, int64_t y0) noexcept {
  uint64_t alpha = 0, n = 0, r = 0, g = 0, b = 0;
  for (int64_t j = 0; j < src.cell; ++j) {
    const uint8_t* p = src.at(x0, y0 + j);
    // Row sums fit 32 bits: cell x cell fits the picture, so cell < 46341.
    uint32_t ra = 0, rn = 0, rr = 0, rg = 0, rb = 0;
    for (int64_t i = 0; i < src.cell; ++i, p += 4) {
      const uint32_t a = p[3];
      const uint32_t stitch = a != 0 ? 0xFFFFFFFFu : 0u;
      ra += a;
      rn += stitch & 1u;
      rr += p[0] & stitch;
      rg += p[1] & stitch;
      rb += p[2] & stitch;
    }
    alpha += ra;
    n += rn;
    r += rr;
    g += rg;
    b += rb;
  }
  if (!PassesStitchTest(alpha, src.cell) || n == 0) return Rgba{};
  const uint64_t half = n / 2;
  return Rgba{static_cast<uint8_t>((r + half) / n), static_cast<uint8_t>((g + half) / n),
              static_cast<uint8_t>((b + half) / n), 255};
}

KernelFactory prepare_mean(const Source&) {
  return PerBlock([](const Source& view) {
    return [&view](int64_t x0, int64_t y0) { return mean_of_block(view, x0, y0); };
  });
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
