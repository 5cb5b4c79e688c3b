#pragma once
// The reading of a rendered page as a chart: the ruling analysis first, then
// the page's ruled grid (ruled_grid.hpp). Where the ruling analysis takes a
// page for a chart, the grid confirms it (a page without one is no chart) and
// faint rules that reach past its box widen the box; where it does not, a
// grid makes the page a chart: rules told from solid blocks of dark cells,
// light rules on dark fabric. A page whose rules are tilted is read turned
// straight and cut from the turned page.
#include <cstdint>
#include <string>

#include "pdf/import/extraction_run.hpp"
#include "pdf/import/page_analysis.hpp"
#include "pdf/import/ruled_grid.hpp"

namespace tavrin::ext::pdf {

// A ruled box wider than the box of a chart page by more than this on a side
// replaces it.
inline constexpr int32_t kBoxSlack = 2;
// A ruled grid that makes a page a chart by itself spans at least this many
// cells each way; a smaller one confirms a chart of the ruling analysis only
// where it is that chart's box.
inline constexpr int32_t kMinChartGridCells = 10;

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
  RuledGrid grid;             // the ruled grid found (on the turned page when turned)
  // The picture the box of `analysis` is measured on.
  const RgbImage& picture(const RgbImage& page) const { return skew != 0 ? straightened : page; }
};
ChartPageReading ReadChartPage(const RgbImage& page);

// Log lines of a second reading: what it decided (none when the ruling
// analysis decided alone).
void LogReading(ExtractLog& log, const ChartPageReading& r, int32_t width, int32_t height);

}  // namespace tavrin::ext::pdf
