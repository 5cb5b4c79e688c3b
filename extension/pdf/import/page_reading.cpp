#include "pdf/import/page_reading.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parallel.hpp"
#include "grid/lines/rule_slope.hpp"

namespace tavrin::ext::pdf {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

double EstimatePageSkew(const uint8_t* rgb, int32_t width, int32_t height) {
  if (rgb == nullptr || width < 2 || height < 2) return 0;
  std::vector<uint8_t> dark(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < dark.size(); ++i) dark[i] = is_dark(rgb + i * 3) ? 1 : 0;
  AddFaintRules(rgb, width, height, false, dark);
  return grid::SlopeOfRules(grid::ThinRunCentres(dark, width, height, kMaxRuleThickness, 2), width, height,
                            kMaxPageSkew);
}

RgbImage StraightenPage(const RgbImage& page, double degrees) {
  RgbImage out;
  out.width = page.width;
  out.height = page.height;
  out.rgb.assign(page.rgb.size(), 255);
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = (page.width - 1) / 2.0, cy = (page.height - 1) / 2.0;
  const int32_t w = page.width, h = page.height;
  ParallelFor(h, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    for (int64_t y = begin; y < end; ++y) {
      uint8_t* d = out.rgb.data() + static_cast<size_t>(y) * w * 3;
      const double dy = static_cast<double>(y) - cy;
      for (int32_t x = 0; x < w; ++x, d += 3) {
        const double dx = x - cx;
        const double sx = cx + dx * c - dy * s, sy = cy + dx * s + dy * c;
        const double fx = std::floor(sx), fy = std::floor(sy);
        const int32_t x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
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

ChartPageReading ReadChartPage(const RgbImage& page) {
  ChartPageReading r;
  const uint8_t* rgb = page.rgb.data();
  r.designed = AnalyzePageLines(rgb, page.width, page.height);
  r.designed_class = ClassifyChartPage(r.designed, page.width, page.height);
  r.analysis = r.designed;
  r.classification = r.designed_class;
  if (page.width < 1 || page.height < 1) return r;
  if (r.designed_class.chart) {
    // Faint rules (a scan's hairlines) the dark threshold missed: the ruled
    // box reaches past the box found, which then holds only the heavier rules.
    const PageLineAnalysis a = AnalyzePageRules(rgb, page.width, page.height, false);
    const PageLineAnalysis& d = r.designed;
    if (ClassifyChartPage(a, page.width, page.height).chart && a.box_left <= d.box_left && a.box_top <= d.box_top &&
        a.box_right >= d.box_right && a.box_bottom >= d.box_bottom &&
        std::max({d.box_left - a.box_left, d.box_top - a.box_top, a.box_right - d.box_right,
                  a.box_bottom - d.box_bottom}) > kBoxSlack) {
      r.analysis = a;
      r.pass = "faint rules widen the box";
    }
    return r;
  }
  auto try_rules = [&r](const RgbImage& image, const char* straight) {
    for (const bool light : {false, true}) {
      const PageLineAnalysis a = AnalyzePageRules(image.rgb.data(), image.width, image.height, light);
      const Classification c = ClassifyChartPage(a, image.width, image.height);
      if (c.chart) {
        r.analysis = a;
        r.classification = c;
        r.pass = light ? "light rules on dark cells" : "rules told from solid blocks";
        if (straight != nullptr) r.pass = std::string(straight) + ", " + r.pass;
        return true;
      }
    }
    return false;
  };
  if (try_rules(page, nullptr)) return r;
  const double skew = EstimatePageSkew(rgb, page.width, page.height);
  if (std::fabs(skew) < kMinPageSkew) return r;
  RgbImage straight = StraightenPage(page, skew);
  const PageLineAnalysis a = AnalyzePageLines(straight.rgb.data(), straight.width, straight.height);
  const Classification c = ClassifyChartPage(a, straight.width, straight.height);
  bool found = c.chart;
  if (found) {
    r.analysis = a;
    r.classification = c;
    r.pass = "page turned straight";
  } else {
    found = try_rules(straight, "page turned straight");
  }
  if (found) {
    r.skew = skew;
    r.straightened = std::move(straight);
  }
  return r;
}

void LogReading(ExtractLog& log, const ChartPageReading& r, int32_t width, int32_t height) {
  if (!log.is_open() || r.pass.empty()) return;
  const PageLineAnalysis& a = r.analysis;
  log.line("      second reading       : %s -- CHART", r.pass.c_str());
  if (r.skew != 0) log.line("      page skew            : %g degrees, turned straight", r.skew);
  log.line("      rules                : rows %d in %d groups, columns %d in %d groups", a.qualifying_rows,
           a.row_groups, a.qualifying_columns, a.column_groups);
  if (a.has_box(width, height))
    log.line("      content box          : %dx%d at (%d,%d)", a.box_right - a.box_left + 1, a.box_bottom - a.box_top + 1,
             a.box_left, a.box_top);
}

}  // namespace tavrin::ext::pdf
