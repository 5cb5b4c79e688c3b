/*
 * Works out how thick each grid line is drawn and uses those bands to paint the lines and to find
 * their colour. MeasureGridLineBands turns line positions into inclusive bandStart..bandEnd ranges
 * inside AxisLines; logging, painting and colour sampling read these, so it has to run first for
 * each axis. BuildMaskExclusionZone makes a map with one byte per pixel, the form in which
 * EstimateGridlineColour takes the places it must not sample.
 */
#include <algorithm>
#include <cmath>

#include "core/parallel.hpp"
#include "grid/lines/grid_lines.hpp"
#include "grid/numeric.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

// The test is a strict "greater than", so a distance of exactly 36 still counts as the same
// colour. Grey 100 against 120 gives 3 * 400 = 1200 and passes as line; against 121 it gives 1323
// and ends it.
constexpr int32_t kColourChange = 1296;  // squared RGB distance 36

// Half-width of the band of the line at b on side d (-1 or +1): the upper
// median over the positions along the line of how far the line's colour
// reaches before the first clear change; 0 without enough evidence.
int32_t MeasureBandHalfWidth(const Picture& src, bool horizontal, int32_t b, int32_t d, int32_t reach,
                             std::vector<int32_t>& records) {
  const int32_t alongLength = horizontal ? src.height : src.width;
  const int32_t extent = horizontal ? src.width : src.height;
  // A twentieth of the line's length, but at least 8: a 1000 pixel line needs 50 records, a 100
  // pixel line needs 8.
  const int32_t leastEvidence = std::max(8, truncate_int(extent * 0.05));
  records.clear();
  for (int32_t t = 0; t < extent; ++t) {
    const uint8_t* ref = horizontal ? src.at(t, b) : src.at(b, t);
    for (int32_t j = 1; j <= reach; ++j) {
      const int32_t o = b + d * j;
      // Running off the picture, like finding no change within reach, leaves no record. Such
      // positions say nothing about the thickness and only lower the evidence count.
      if (o < 0 || o >= alongLength) break;
      const uint8_t* p = horizontal ? src.at(t, o) : src.at(o, t);
      if (rgb_distance2(p, ref) > kColourChange) {
        // The last pixel that still matched: a change first seen 3 pixels away means a half-width
        // of 2.
        records.push_back(j - 1);
        break;
      }
    }
  }
  if (static_cast<int32_t>(records.size()) < leastEvidence) return 0;
  const auto mid = records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2);
  std::nth_element(records.begin(), mid, records.end());
  return *mid;
}

}  // namespace

BandReport MeasureGridLineBands(const Picture& src, bool horizontal, AxisLines& axis, double cellSize,
                                int32_t bandFloor) {
  const int32_t alongLength = horizontal ? src.height : src.width;
  // A quarter of a cell bounds the search, so that it does not run on into the neighbouring line;
  // a cell of 20 gives 5.
  const int32_t reach = std::max(bandFloor, round_half_away(cellSize * 0.25));
  const std::size_t n = axis.lines.size();
  axis.bandStart.assign(n, 0);
  axis.bandEnd.assign(n, 0);
  const auto lineCount = static_cast<int64_t>(n);
  // One scratch list per worker, reused from line to line, keeps threads from sharing a vector.
  // The band arrays need no lock because a line's entries are written only by the worker that
  // handles it.
  std::vector<std::vector<int32_t>> records(ParallelWorkerCount(lineCount));
  ParallelFor(lineCount, FanOut::CallingThread, [&](uint32_t worker, int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i) {
      const int32_t b = axis.lines[static_cast<std::size_t>(i)];
      const int32_t up = MeasureBandHalfWidth(src, horizontal, b, -1, reach, records[worker]);
      const int32_t down = MeasureBandHalfWidth(src, horizontal, b, +1, reach, records[worker]);
      // The sides are measured separately, so a band may be lopsided. With b=50, up=3, down=1 and
      // a floor of 1 it covers 47..51.
      axis.bandStart[static_cast<std::size_t>(i)] = std::max(0, b - std::max(up, bandFloor));
      axis.bandEnd[static_cast<std::size_t>(i)] = std::min(alongLength - 1, b + std::max(down, bandFloor));
    }
  });
  BandReport report;
  std::vector<int32_t> thickness(n);
  for (std::size_t i = 0; i < n; ++i) thickness[i] = axis.bandEnd[i] - axis.bandStart[i] + 1;
  report.medianThickness = upper_median(thickness);
  // The limit rests on the median before clamping, so a few runaway bands barely move it. A median
  // of 5 gives 12.5, rounded to 13.
  report.clampLimit = std::max(2 * bandFloor + 1, round_half_away(2.5 * report.medianThickness));
  for (std::size_t i = 0; i < n; ++i) {
    if (thickness[i] <= report.clampLimit) continue;
    // The cut is centred on the band, not on the line position. With a limit of 13, a band of
    // 40..59 has its middle at 49 and becomes 43..55.
    const int32_t c = (axis.bandStart[i] + axis.bandEnd[i]) / 2, h = report.clampLimit / 2;
    axis.bandStart[i] = std::max(0, c - h);
    axis.bandEnd[i] = std::min(alongLength - 1, c + h);
    ++report.clamped;
  }
  return report;
}

// Thicknesses are taken from the bands as they stand after clamping, while the median in the
// report dates from before it. Without lines the range reads 0..0.
void LogGridLineBands(GridLog& log, const char* axisWord, const AxisLines& axis, const BandReport& report) {
  int32_t smallest = 0, largest = 0, thicker = 0;
  for (std::size_t i = 0; i < axis.lines.size(); ++i) {
    const int32_t t = axis.bandEnd[i] - axis.bandStart[i] + 1;
    smallest = i == 0 ? t : std::min(smallest, t);
    largest = i == 0 ? t : std::max(largest, t);
    if (t > report.medianThickness) ++thicker;
  }
  log.line(strf("  %s bands: %d..%dpx   median %dpx   %d line(s) thicker than the median   %d clamped to %dpx",
                axisWord, smallest, largest, report.medianThickness, thicker, report.clamped, report.clampLimit));
}

// Pixels outside the bands keep what they held. Bands are used as indexes unchecked, so the
// overlay must be at least as large as the picture they were measured on.
void PaintGridOverlay(const Mask& overlay, const AxisLines& horizontal, const AxisLines& vertical) {
  std::vector<uint8_t> rowFlags(static_cast<std::size_t>(overlay.height), 0);
  for (std::size_t i = 0; i < horizontal.lines.size(); ++i)
    for (int32_t y = horizontal.bandStart[i]; y <= horizontal.bandEnd[i]; ++y) rowFlags[static_cast<std::size_t>(y)] = 1;
  static constexpr uint8_t kBlue[4] = {30, 90, 255, 255};
  ParallelFor(overlay.height, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      // A row inside a horizontal band is filled from side to side, which already covers the
      // vertical lines crossing it.
      if (rowFlags[static_cast<std::size_t>(y)] != 0) {
        for (int32_t x = 0; x < overlay.width; ++x) std::copy(kBlue, kBlue + 4, overlay.at(x, y));
        continue;
      }
      for (std::size_t i = 0; i < vertical.lines.size(); ++i)
        for (int32_t x = vertical.bandStart[i]; x <= vertical.bandEnd[i]; ++x) std::copy(kBlue, kBlue + 4, overlay.at(x, y));
    }
  });
}

// Yields 255 where a mask pixel with non-zero alpha lies within r rows and r columns, else 0. With
// r=2 a lone pixel at (10, 10) marks 8..12 both ways. r must not be negative, as it is cast to an
// unsigned type.
std::vector<uint8_t> BuildMaskExclusionZone(const Picture& mask, int32_t r) {
  // Dilation by a (2r + 1) square, done separably: first each row is widened
  // by r from prefix counts, then each column through a sliding window of
  // row counts. Linear in the picture, whatever the mask holds.
  const std::size_t w = static_cast<std::size_t>(mask.width);
  std::vector<uint8_t> zone(mask.pixels(), 0);
  std::vector<uint8_t> wide(mask.pixels(), 0);
  std::vector<uint8_t> anyRow(static_cast<std::size_t>(mask.height), 0);
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    std::vector<int32_t> prefix(w + 1);
    for (int64_t y = begin; y < end; ++y) {
      prefix[0] = 0;
      for (std::size_t x = 0; x < w; ++x) prefix[x + 1] = prefix[x] + (mask.at(int64_t(x), y)[3] != 0 ? 1 : 0);
      if (prefix[w] == 0) continue;
      anyRow[static_cast<std::size_t>(y)] = 1;
      uint8_t* out = wide.data() + static_cast<std::size_t>(y) * w;
      for (std::size_t x = 0; x < w; ++x) {
        // Comparing before subtracting keeps the unsigned difference from wrapping. For x=1 and
        // r=3 the range is 0 up to but not including 5.
        const std::size_t lo = x >= static_cast<std::size_t>(r) ? x - static_cast<std::size_t>(r) : 0;
        const std::size_t hi = std::min(w, x + static_cast<std::size_t>(r) + 1);
        out[x] = prefix[hi] - prefix[lo] > 0 ? 1 : 0;
      }
    }
  });
  if (std::find(anyRow.begin(), anyRow.end(), 1) == anyRow.end()) return zone;
  ParallelFor(mask.height, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    std::vector<int32_t> window(w, 0);
    const int64_t h = mask.height;
    const auto add = [&](int64_t y, int32_t sign) {
      // Rows outside the picture and rows without mask pixels are skipped on entering and on
      // leaving alike, so the counts stay balanced.
      if (y < 0 || y >= h || anyRow[static_cast<std::size_t>(y)] == 0) return;
      const uint8_t* row = wide.data() + static_cast<std::size_t>(y) * w;
      for (std::size_t x = 0; x < w; ++x) window[x] += sign * row[x];
    };
    // Each worker fills its own window, one row short, because the loop adds row y + r before
    // writing. Starting at 100 with r=2 it loads 98..101, and 102 follows.
    for (int64_t y = begin - r; y <= begin + r - 1; ++y) add(y, 1);
    for (int64_t y = begin; y < end; ++y) {
      add(y + r, 1);
      uint8_t* out = zone.data() + static_cast<std::size_t>(y) * w;
      for (std::size_t x = 0; x < w; ++x) out[x] = window[x] > 0 ? 255 : 0;
      add(y - r, -1);
    }
  });
  return zone;
}

// Samples every fourth pixel along the middle of each band and averages only the fullest colour
// bucket, so stitches or symbols crossing a line do not tint the result. An empty zone excludes
// nothing; otherwise it must match src in size. With no samples the default Rgb8 is returned.
Rgb8 EstimateGridlineColour(const Picture& src, const AxisLines& horizontal, const AxisLines& vertical,
                            const std::vector<uint8_t>& zone) {
  struct Bin {
    uint32_t count = 0;
    uint64_t r = 0, g = 0, b = 0;
  };
  std::vector<Bin> bins(1u << 15);
  const auto sample = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= src.width || y >= src.height) return;
    if (!zone.empty() && zone[src.index(x, y)] != 0) return;
    const uint8_t* p = src.at(x, y);
    // Five bits per channel pick the bucket: (200, 100, 40) becomes 25, 12, 5 and lands in 25989.
    // The sums keep all eight bits, so the average is not tied to steps of 8.
    Bin& bin = bins[(uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3)];
    ++bin.count;
    bin.r += p[0];
    bin.g += p[1];
    bin.b += p[2];
  };
  for (std::size_t i = 0; i < horizontal.lines.size(); ++i) {
    const int32_t y = (horizontal.bandStart[i] + horizontal.bandEnd[i]) / 2;
    for (int32_t x = 0; x < src.width; x += 4) sample(x, y);
  }
  for (std::size_t i = 0; i < vertical.lines.size(); ++i) {
    const int32_t x = (vertical.bandStart[i] + vertical.bandEnd[i]) / 2;
    for (int32_t y = 0; y < src.height; y += 4) sample(x, y);
  }
  const Bin* best = nullptr;
  for (const Bin& bin : bins)
    if (bin.count > 0 && (best == nullptr || bin.count > best->count)) best = &bin;
  if (best == nullptr) return {};
  const auto avg = [&](uint64_t sum) { return static_cast<uint8_t>(round_half_away(double(sum) / best->count)); };
  return {avg(best->r), avg(best->g), avg(best->b)};
}

}  // namespace tavrin::ext::grid
