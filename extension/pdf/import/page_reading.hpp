#pragma once
// The reading of a rendered page as a chart: the ruling analysis first; when
// that does not make the page a chart, rules told from solid blocks of dark
// cells (dark rules, then light rules on dark fabric), then the page turned
// straight when its rules are tilted. A chart page whose faint rules reach
// past its box is cut at the rules.
#include <cstdint>
#include <string>

#include "pdf/import/extraction_run.hpp"
#include "pdf/import/page_analysis.hpp"

namespace tavrin::ext::pdf {

// Tilts read: up to 1.5 degrees either way; below 0.05 a page is straight.
inline constexpr double kMaxPageSkew = 1.5;
inline constexpr double kMinPageSkew = 0.05;
// A ruled box wider than the box of a chart page by more than this on a side
// replaces it.
inline constexpr int32_t kBoxSlack = 2;

// The slope in degrees of the page's longest horizontal rules (positive: they
// fall to the right), to a hundredth of a degree.
double EstimatePageSkew(const uint8_t* rgb, int32_t width, int32_t height);

// The page turned so that rules falling by `degrees` lie level (same size,
// white where nothing of the page lands).
RgbImage StraightenPage(const RgbImage& page, double degrees);

struct ChartPageReading {
  PageLineAnalysis designed;  // the ruling analysis of the page as rendered
  Classification designed_class;
  PageLineAnalysis analysis;  // the reading that decided
  Classification classification;
  std::string pass;           // empty: the ruling analysis decided
  double skew = 0;            // degrees turned back (0: not turned)
  RgbImage straightened;      // the turned page, when skew != 0
  // The picture the box of `analysis` is measured on.
  const RgbImage& picture(const RgbImage& page) const { return skew != 0 ? straightened : page; }
};
ChartPageReading ReadChartPage(const RgbImage& page);

// Log lines of a second reading that made the page a chart (none otherwise).
void LogReading(ExtractLog& log, const ChartPageReading& r, int32_t width, int32_t height);

}  // namespace tavrin::ext::pdf
