// Weighted resampling: the colour mean of a block's stitch pixels, weighted by
// closeness to the block's centre (1 at the centre, 0 at the corners); the
// block is a stitch when its weighted alpha level reaches 1.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

struct Weights {
  std::vector<double> w;  // w[j * cell + i] for block row j, column i
  double total = 0;       // their sum in scan order, the same for every block
};

// Weights fall linearly with distance from the centre. For cell 3, k is 1 and the radius about
// 1.414: the middle pixel gets 1, its four direct neighbours about 0.293, the corners 0, a total
// of about 2.17.
std::shared_ptr<const Weights> make_weights(int64_t cell) {
  auto weights = std::make_shared<Weights>();
  weights->w.resize(static_cast<std::size_t>(cell * cell));
  const double k = (static_cast<double>(cell) - 1) * 0.5;
  const double radius = std::sqrt(2 * k * k);
  for (int64_t j = 0; j < cell; ++j)
    for (int64_t i = 0; i < cell; ++i) {
      double w = 1.0;
      // With cell 1 the radius is 0 and the division would be 0 / 0, so the single pixel keeps
      // weight 1.
      if (radius > 0) {
        const double dj = static_cast<double>(j) - k, di = static_cast<double>(i) - k;
        w = std::max(0.0, 1.0 - std::sqrt(dj * dj + di * di) / radius);
      }
      weights->w[static_cast<std::size_t>(j * cell + i)] = w;
      weights->total += w;
    }
  return weights;
}

// Truncates instead of rounding; the cap keeps a quotient that rounding pushed past 255 within the
// range of the cast.
uint8_t channel(double v) noexcept { return static_cast<uint8_t>(std::min(255.0, std::trunc(v))); }

Rgba weighted_block(const Source& src, const Weights& weights, int64_t x0, int64_t y0) noexcept {
  double alphaWeighted = 0, alphaSum = 0, stitchWeight = 0;
  double wr = 0, wg = 0, wb = 0, sr = 0, sg = 0, sb = 0;
  uint64_t n = 0;
  // Advances with every pixel, transparent ones too, to stay in step with the scan order of the
  // table.
  const double* w = weights.w.data();
  for (int64_t j = 0; j < src.cell; ++j) {
    const uint8_t* p = src.at(x0, y0 + j);
    for (int64_t i = 0; i < src.cell; ++i, p += 4, ++w) {
      const double a = p[3];
      alphaWeighted += a * *w;
      alphaSum += a;
      if (p[3] != 0) {
        ++n;
        stitchWeight += *w;
        wr += p[0] * *w;
        wg += p[1] * *w;
        wb += p[2] * *w;
        sr += p[0];
        sg += p[1];
        sb += p[2];
      }
    }
  }
  // With cell 2 all four pixels are corners, so the total is 0 and the plain alpha mean decides:
  // alphas 255, 0, 0, 0 give 63.75, a stitch.
  const double level =
      weights.total > 0 ? alphaWeighted / weights.total : alphaSum / static_cast<double>(src.cell * src.cell);
  if (std::trunc(level) == 0 || n == 0) return Rgba{};
  if (stitchWeight > 0)
    return Rgba{channel(wr / stitchWeight), channel(wg / stitchWeight), channel(wb / stitchWeight), 255};
  // Reached when the stitch pixels carry no weight, as with cell 2; the colour is then their
  // unweighted mean.
  const double count = static_cast<double>(n);
  return Rgba{channel(sr / count), channel(sg / count), channel(sb / count), 255};
}

// The table depends only on the cell size, so it is built once per job; the kernels share it
// read-only, and the shared pointer keeps it alive while any of them exists.
KernelFactory prepare_weighted(const Source& src) {
  std::shared_ptr<const Weights> weights = make_weights(src.cell);
  return PerBlock([weights](const Source& view) {
    return [&view, weights](int64_t x0, int64_t y0) { return weighted_block(view, *weights, x0, y0); };
  });
}

constexpr MethodTraits kWeighted{
    Method::Weighted, SizeGuard::AtLaunch, LookupTable::None, OpenedMark::TenthAfterLengthCheck,
    nullptr,          prepare_weighted,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleWeighted(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kWeighted, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleWeightedPoll() { return resample::Poll(resample::Method::Weighted); }
