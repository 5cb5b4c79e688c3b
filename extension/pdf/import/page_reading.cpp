/*
 * Combines the ruling analysis of a page with a search for its ruled grid into one verdict, a box
 * and the picture that box belongs to. ReadChartPage starts from the ruling analysis, then lets
 * the grid confirm, refuse, widen or replace it through take_grid and veto. A tilted page goes
 * through StraightenPage and a second grid search first. Whenever the grid changes the outcome,
 * pass is set, and LogReading stays silent without it.
 */
#include "pdf/import/page_reading.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parallel.hpp"
#include "pdf/import/ruled_grid.hpp"

namespace tavrin::ext::pdf {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Works backwards: each output pixel looks up where it came from in the page, so the turn leaves
// no holes. The page turns about its centre.
RgbImage StraightenPage(const RgbImage& page, double degrees) {
  RgbImage out;
  out.width = page.width;
  out.height = page.height;
  // Pixels skipped in the loop below keep this white.
  out.rgb.assign(page.rgb.size(), 255);
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = (page.width - 1) / 2.0, cy = (page.height - 1) / 2.0;
  const int32_t w = page.width, h = page.height;
  // Each band writes only its own rows of out and only reads page, so the threads need no locking.
  ParallelFor(h, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      uint8_t* d = out.rgb.data() + static_cast<size_t>(y) * w * 3;
      const double dy = static_cast<double>(y) - cy;
      for (int32_t x = 0; x < w; ++x, d += 3) {
        const double dx = x - cx;
        // At 1 degree, a pixel 100 to the right of the centre reads about 1.75 pixels lower, which
        // lifts a falling rule back to level.
        const double sx = cx + dx * c - dy * s, sy = cy + dx * s + dy * c;
        const double fx = std::floor(sx), fy = std::floor(sy);
        const int32_t x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
        // The blend below reads the right and lower neighbours too, so both must lie inside the
        // page.
        if (x0 < 0 || y0 < 0 || x0 + 1 >= w || y0 + 1 >= h) continue;
        const double tx = sx - fx, ty = sy - fy;
        const uint8_t* p = page.rgb.data() + (static_cast<size_t>(y0) * w + x0) * 3;
        const uint8_t* q = p + static_cast<size_t>(w) * 3;
        for (int k = 0; k < 3; ++k) {
          const double top = p[k] + (p[k + 3] - p[k]) * tx, bottom = q[k] + (q[k + 3] - q[k]) * tx;
          d[k] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
        }
      }
    }
  });
  return out;
}

namespace {

// The reading of a page from its ruled grid.
void take_grid(ChartPageReading& r, const RuledGrid& g) {
  // Starts from the ruling analysis, so ink, run and line counts still describe the page as
  // rendered; only box and frame come from the grid.
  PageLineAnalysis a = r.designed;
  a.box_left = g.left, a.box_top = g.top, a.box_right = g.right, a.box_bottom = g.bottom;
  a.frame_left = g.frame_left, a.frame_top = g.frame_top, a.frame_right = g.frame_right, a.frame_bottom = g.frame_bottom;
  r.analysis = a;
  r.classification = Classification{true, ""};
  r.grid = g;
}

// Long dark runs without a ruled grid (a picture of the design, say), or
// with a few cells of one elsewhere, are no chart.
void veto(ChartPageReading& r, const RuledGrid& g) {
  // Only the verdict and pass change; analysis keeps the box of the ruling analysis.
  r.classification = Classification{false, g.found ? "no ruled grid of a chart's size" : "no ruled grid (" + g.reason + ")"};
  r.pass = "ruled grid";
}

}  // namespace

ChartPageReading ReadChartPage(const RgbImage& page) {
  ChartPageReading r;
  const uint8_t* rgb = page.rgb.data();
  r.designed = AnalyzePageLines(rgb, page.width, page.height);
  r.designed_class = ClassifyChartPage(r.designed, page.width, page.height);
  r.analysis = r.designed;
  r.classification = r.designed_class;
  // An empty page keeps the ruling analysis's refusal and is not searched for a grid.
  if (page.width < 1 || page.height < 1) return r;
  RuledGrid g = FindRuledGrid(rgb, page.width, page.height);
  r.grid = g;
  // A grid of a chart page, not a few cells of a picture or a table. Light
  // rules hide beside cells of any colour, so a light grid shows its cells'
  // rules; dark ones hide only among dark cells.
  auto chart_sized = [](const RuledGrid& grid) {
    const int32_t columns = grid.light ? grid.seen_columns : grid.columns, rows = grid.light ? grid.seen_rows : grid.rows;
    return grid.found && columns >= kMinChartGridCells && rows >= kMinChartGridCells;
  };
  const char* rules = "rules told from solid blocks";
  if (g.skew != 0) {
    // A tilted page is read turned straight, and its tile cut from that.
    RgbImage straight = StraightenPage(page, g.skew);
    const RuledGrid level = FindRuledGrid(straight.rgb.data(), straight.width, straight.height, true);
    // Returning here leaves skew at 0, so picture() gives the page as rendered, which is what
    // analysis was measured on.
    if (!chart_sized(level)) {
      if (r.designed_class.chart) veto(r, level);
      return r;
    }
    take_grid(r, level);
    // The grid was found on the turned page, so the angle of the original is put back in.
    r.grid.skew = g.skew;
    r.pass = std::string("page turned straight, ") + (level.light ? "light rules on dark cells" : rules);
    r.skew = g.skew;
    r.straightened = std::move(straight);
    return r;
  }
  if (r.designed_class.chart) {
    const PageLineAnalysis& d = r.designed;
    // Boxes may differ by about one cell and still count as the same: a pitch of 24.6 allows 24
    // pixels a side.
    const int32_t slack = std::max(kBoxSlack, static_cast<int32_t>(std::max(g.pitch_x, g.pitch_y)));
    const bool same_box = std::max({std::abs(d.box_left - g.left), std::abs(d.box_top - g.top),
                                    std::abs(d.box_right - g.right), std::abs(d.box_bottom - g.bottom)}) <= slack;
    // A grid below the chart size still confirms the page when its box matches.
    if (!g.found || (!chart_sized(g) && !same_box)) {
      veto(r, g);
    } else if (g.left <= d.box_left && g.top <= d.box_top && g.right >= d.box_right && g.bottom >= d.box_bottom &&
               std::max({d.box_left - g.left, d.box_top - g.top, g.right - d.box_right, g.bottom - d.box_bottom}) >
                   kBoxSlack) {
      // Rules the dark threshold missed (a scan's faint hairlines, rules
      // beside dark cells) reach past the box found.
      take_grid(r, g);
      r.pass = "faint rules widen the box";
    }
    return r;
  }
  if (chart_sized(g)) {
    take_grid(r, g);
    r.pass = g.light ? "light rules on dark cells" : rules;
  }
  return r;
}

void LogReading(ExtractLog& log, const ChartPageReading& r, int32_t width, int32_t height) {
  if (!log.is_open() || r.pass.empty()) return;
  const PageLineAnalysis& a = r.analysis;
  log.line("      second reading       : %s -- %s", r.pass.c_str(), r.classification.chart ? "CHART" : "not a chart");
  if (!r.classification.chart) {
    log.line("      FAILED ON            : %s", r.classification.reason.c_str());
    return;
  }
  if (r.skew != 0) log.line("      page skew            : %g degrees, turned straight", r.skew);
  const RuledGrid& g = r.grid;
  // A grid of n cells has n + 1 rules, so 40 columns are reported against 41.
  log.line("      ruled grid           : %d x %d cells of %.2f x %.2f px, %d of %d + %d of %d rules seen", g.columns,
           g.rows, g.pitch_x, g.pitch_y, g.column_rules, g.columns + 1, g.row_rules, g.rows + 1);
  if (a.has_box(width, height))
    log.line("      content box          : %dx%d at (%d,%d)", a.box_right - a.box_left + 1, a.box_bottom - a.box_top + 1,
             a.box_left, a.box_top);
}

}  // namespace tavrin::ext::pdf
