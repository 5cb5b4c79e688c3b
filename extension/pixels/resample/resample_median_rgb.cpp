// Median RGB resampling: each of red, green, blue and alpha becomes the median
// of that channel over the whole block (transparent pixels included), the
// upper middle value for an even pixel count.
#include <algorithm>
#include <array>
#include <vector>

#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

// Blocks of up to this many pixels are ordered by selection; larger ones by
// per-channel histograms. Both give the same order statistic.
constexpr int64_t kSelectionLimit = 64;

class MedianRgbStat {
 public:
  explicit MedianRgbStat(const Source& src) : src_(src), n_(src.cell * src.cell) {
    if (n_ <= kSelectionLimit)
      for (auto& c : channels_) c.resize(static_cast<std::size_t>(n_));
  }

  Rgba operator()(int64_t x0, int64_t y0) {
    const int64_t k = n_ / 2;
    uint8_t median[4];
    if (n_ <= kSelectionLimit) {
      std::size_t at = 0;
      for (int64_t j = 0; j < src_.cell; ++j) {
        const uint8_t* p = src_.at(x0, y0 + j);
        for (int64_t i = 0; i < src_.cell; ++i, p += 4, ++at)
          for (int c = 0; c < 4; ++c) channels_[c][at] = p[c];
      }
      for (int c = 0; c < 4; ++c) {
        auto& v = channels_[c];
        std::nth_element(v.begin(), v.begin() + k, v.end());
        median[c] = v[static_cast<std::size_t>(k)];
      }
    } else {
      hist_.fill(0);
      for (int64_t j = 0; j < src_.cell; ++j) {
        const uint8_t* p = src_.at(x0, y0 + j);
        for (int64_t i = 0; i < src_.cell; ++i, p += 4) {
          ++hist_[p[0]];
          ++hist_[256 + p[1]];
          ++hist_[512 + p[2]];
          ++hist_[768 + p[3]];
        }
      }
      for (int c = 0; c < 4; ++c) {
        const uint32_t* h = &hist_[256 * c];
        int64_t below = 0;
        int v = 0;
        while (below + h[v] <= k) below += h[v++];
        median[c] = static_cast<uint8_t>(v);
      }
    }
    return Rgba{median[0], median[1], median[2], median[3]};
  }

 private:
  const Source& src_;
  int64_t n_;
  std::vector<uint8_t> channels_[4];
  std::array<uint32_t, 1024> hist_{};
};

KernelFactory prepare_median_rgb(const Source&) {
  return PerBlock([](const Source& view) { return MedianRgbStat(view); });
}

constexpr MethodTraits kMedianRgb{
    Method::MedianRgb, SizeGuard::AtLaunch, LookupTable::None, OpenedMark::TwentiethOnOpen,
    nullptr,           prepare_median_rgb,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResampleMedianRGB(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kMedianRgb, path, width, height, cell);
}

TAVRIN_EXPORT double ResampleMedianRGBPoll() { return resample::Poll(resample::Method::MedianRgb); }
