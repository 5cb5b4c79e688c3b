// A scan tints every colour by its paper (each channel times paper / 255), so
// a chart's white cells come out cream and its colours drift toward the
// paper's; the nearest thread colour can then be another one. The paper is
// read from the lightest cells of the grid itself: the capture picture is
// cut to the grid, so no margin is left to read it from.
#include <algorithm>
#include <vector>

#include "grid/cells/cells.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid {

namespace {

constexpr int32_t kLightBand = 16;   // luma below the lightest cells still counted as paper
constexpr uint8_t kDimmest = 200;    // no paper is tinted further in any channel
constexpr uint8_t kWhite = 250;      // a paper this light in every channel is white already
constexpr int32_t kMostCast = 40;    // a paper's channels differ by at most this

int32_t luma_of(const uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }

void divide_pixel(uint8_t* p, const double scale[3]) {
  for (int q = 0; q < 3; ++q) p[q] = static_cast<uint8_t>(std::min(255, round_half_away(p[q] * scale[q])));
}

}  // namespace

bool IsPaperTint(const Rgb8& c) {
  const uint8_t low = std::min({c.r, c.g, c.b}), high = std::max({c.r, c.g, c.b});
  return low >= kDimmest && low < kWhite && high - low <= kMostCast;
}

PaperTint FindPaperTint(const uint8_t* dst, int64_t cells, const RunCounters& counters) {
  PaperTint tint;
  std::vector<int32_t> lumas;
  for (int64_t i = 0; i < cells; ++i)
    if (dst[i * 4 + 3] != 0) lumas.push_back(luma_of(dst + i * 4));
  const auto resolved = static_cast<int64_t>(lumas.size());
  // A clean picture votes exact colours; only a scan's or photo's noise
  // leaves most cells averaged.
  if (resolved < 16 || 2 * static_cast<int64_t>(counters.averaged.load()) < resolved) return tint;
  std::sort(lumas.begin(), lumas.end());
  const int32_t lightest = lumas[static_cast<std::size_t>((resolved - 1) * 99 / 100)];
  std::vector<uint8_t> channel[3];
  for (int64_t i = 0; i < cells; ++i) {
    const uint8_t* p = dst + i * 4;
    if (p[3] == 0 || luma_of(p) < lightest - kLightBand) continue;
    for (int q = 0; q < 3; ++q) channel[q].push_back(p[q]);
  }
  if (static_cast<int64_t>(channel[0].size()) * 10 < resolved) return tint;
  const Rgb8 paper{ChannelMedian(channel[0]), ChannelMedian(channel[1]), ChannelMedian(channel[2])};
  if (!IsPaperTint(paper)) return tint;
  tint.found = true;
  tint.paper = paper;
  return tint;
}

void DividePaperTint(uint8_t* dst, int64_t cells, const Rgb8& paper) {
  const double scale[3] = {255.0 / paper.r, 255.0 / paper.g, 255.0 / paper.b};
  for (int64_t i = 0; i < cells; ++i)
    if (dst[i * 4 + 3] != 0) divide_pixel(dst + i * 4, scale);
}

void DividePaperTintRgb(uint8_t* rgb, int64_t pixels, const Rgb8& paper) {
  const double scale[3] = {255.0 / paper.r, 255.0 / paper.g, 255.0 / paper.b};
  for (int64_t i = 0; i < pixels; ++i) divide_pixel(rgb + i * 3, scale);
}

}  // namespace tavrin::ext::grid
