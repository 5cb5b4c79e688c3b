#include "pdf/import/page_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/import/extract_log.hpp"
#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {
namespace {

// The longest run of every line and the position of the last pixel of its
// first longest run (-1 without dark pixels).
struct Runs {
  std::vector<int32_t> length, end;
  int32_t longest = 0;
};

// Line groups: qualifying lines whose predecessor does not qualify.
int32_t count_groups(const std::vector<char>& q, std::vector<int32_t>* starts) {
  int32_t groups = 0;
  for (size_t i = 0; i < q.size(); ++i)
    if (q[i] && (i == 0 || !q[i - 1])) {
      ++groups;
      if (starts != nullptr) starts->push_back(static_cast<int32_t>(i));
    }
  return groups;
}

int32_t group_pitch(const std::vector<int32_t>& starts) {
  if (starts.size() < 3) return 0;
  std::vector<int32_t> diffs;
  for (size_t i = 1; i < starts.size(); ++i) diffs.push_back(starts[i] - starts[i - 1]);
  std::sort(diffs.begin(), diffs.end());
  return diffs[diffs.size() / 2];
}

int32_t middle_end(const std::vector<char>& q, const std::vector<int32_t>& ends) {
  std::vector<int32_t> v;
  for (size_t i = 0; i < q.size(); ++i)
    if (q[i] && ends[i] >= 0) v.push_back(ends[i]);
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void qualify(const Runs& runs, int32_t extent, std::vector<char>& q, int32_t& count, int32_t& first, int32_t& last) {
  q.assign(runs.length.size(), 0);
  if (runs.longest < static_cast<int32_t>(kMinRuledExtent * extent)) return;
  const int32_t threshold = static_cast<int32_t>(kLineRunFraction * runs.longest);
  for (size_t i = 0; i < q.size(); ++i) {
    if (runs.length[i] < threshold) continue;
    q[i] = 1;
    ++count;
    if (first < 0) first = static_cast<int32_t>(i);
    last = static_cast<int32_t>(i);
  }
}

// Thin ink along each row (horizontal) or column: the pixels whose ink run
// across the line is at most kMaxRuleThickness long.
std::vector<int32_t> thin_ink(const std::vector<uint8_t>& ink, size_t w, size_t h, bool horizontal) {
  const size_t lines = horizontal ? h : w, across = horizontal ? w : h;
  std::vector<int32_t> thin(lines, 0);
  auto at = [&](size_t line, size_t i) { return horizontal ? ink[line * w + i] : ink[i * w + line]; };
  // Runs go across the lines: down a column for rows, along a row for columns.
  for (size_t i = 0; i < across; ++i) {
    size_t start = 0;
    bool in = false;
    for (size_t line = 0; line <= lines; ++line) {
      const bool on = line < lines && at(line, i);
      if (on && !in) start = line, in = true;
      if (!on && in) {
        if (line - start <= static_cast<size_t>(kMaxRuleThickness))
          for (size_t k = start; k < line; ++k) ++thin[k];
        in = false;
      }
    }
  }
  return thin;
}

// Rules: the qualifying lines (q) with at least kRuleShare of the most thin
// ink any line has, when that reaches kMinRuledExtent of the extent; with
// box_from_rules the box is the first and last rule.
void keep_rules(const std::vector<int32_t>& thin, int32_t extent, std::vector<char>& q, int32_t& count,
                int32_t& longest, int32_t& first, int32_t& last, bool box_from_rules) {
  longest = 0;
  for (int32_t v : thin) longest = std::max(longest, v);
  count = 0;
  if (box_from_rules) first = -1, last = -1;
  if (longest < static_cast<int32_t>(kMinRuledExtent * extent)) {
    q.assign(thin.size(), 0);
    return;
  }
  for (size_t i = 0; i < thin.size(); ++i) q[i] = q[i] && thin[i] >= kRuleShare * longest ? 1 : 0;
  // Of the groups of rules, the largest cluster whose gaps stay within three
  // median gaps: a header, margin numbers or a footer lie further off.
  std::vector<int32_t> starts, ends;
  for (size_t i = 0; i < q.size(); ++i) {
    if (q[i] && (i == 0 || !q[i - 1])) starts.push_back(static_cast<int32_t>(i));
    if (q[i] && (i + 1 == q.size() || !q[i + 1])) ends.push_back(static_cast<int32_t>(i));
  }
  if (starts.empty()) return;
  size_t from = 0, to = starts.size() - 1;
  if (starts.size() >= 3) {
    std::vector<int32_t> gaps;
    for (size_t g = 1; g < starts.size(); ++g) gaps.push_back(starts[g] - ends[g - 1]);
    std::vector<int32_t> sorted(gaps);
    std::sort(sorted.begin(), sorted.end());
    const int32_t limit = 3 * std::max(1, sorted[sorted.size() / 2]);
    size_t begin = 0;
    to = 0;
    for (size_t g = 1; g <= starts.size(); ++g)
      if (g == starts.size() || gaps[g - 1] > limit) {
        if (g - 1 - begin > to - from) from = begin, to = g - 1;
        begin = g;
      }
  }
  for (size_t g = 0; g < starts.size(); ++g)
    if (g < from || g > to)
      for (int32_t i = starts[g]; i <= ends[g]; ++i) q[static_cast<size_t>(i)] = 0;
  for (size_t i = 0; i < q.size(); ++i) {
    if (!q[i]) continue;
    ++count;
    if (first < 0 || static_cast<int32_t>(i) < first) first = static_cast<int32_t>(i);
    last = std::max(last, static_cast<int32_t>(i));
  }
}

// Share of ink pixels in the rectangle [x0, x1] x [y0, y1] (clipped).
double ink_share(const std::vector<uint8_t>& ink, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width - 1), y1 = std::min(y1, height - 1);
  if (x1 < x0 || y1 < y0) return 0;
  int64_t n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) n += ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return static_cast<double>(n) / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1));
}

enum class Reading { Designed, DarkRules, LightRules };

// The analysis over a mask of ink pixels (1) of a width x height page. With
// rules, only rows (columns) whose longest run is a rule -- ink at most
// kMaxRuleThickness pixels across along most of it -- qualify for the line
// counts, groups and frames; the box still spans every qualifying run, so dark
// cells at the chart's edges stay inside it.
void analyze_mask(const std::vector<uint8_t>& ink, int32_t width, int32_t height, Reading reading,
                  PageLineAnalysis& a) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  Runs rows, columns;
  rows.length.assign(h, 0);
  rows.end.assign(h, -1);
  columns.length.assign(w, 0);
  columns.end.assign(w, -1);
  std::vector<int32_t> current(w, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* d = ink.data() + y * w;
    int32_t run = 0;
    for (size_t x = 0; x < w; ++x) {
      if (d[x]) {
        ++run;
        if (run > rows.length[y]) rows.length[y] = run, rows.end[y] = static_cast<int32_t>(x);
        ++current[x];
        if (current[x] > columns.length[x]) columns.length[x] = current[x], columns.end[x] = static_cast<int32_t>(y);
      } else {
        run = 0;
        current[x] = 0;
      }
    }
    rows.longest = std::max(rows.longest, rows.length[y]);
  }
  for (size_t x = 0; x < w; ++x) columns.longest = std::max(columns.longest, columns.length[x]);
  a.longest_row_run = rows.longest;
  a.longest_column_run = columns.longest;

  std::vector<char> qr, qc;
  qualify(rows, width, qr, a.qualifying_rows, a.box_top, a.box_bottom);
  qualify(columns, height, qc, a.qualifying_columns, a.box_left, a.box_right);
  if (reading != Reading::Designed) {
    const bool light = reading == Reading::LightRules;
    keep_rules(thin_ink(ink, w, h, true), width, qr, a.qualifying_rows, a.longest_row_run, a.box_top, a.box_bottom,
               light);
    keep_rules(thin_ink(ink, w, h, false), height, qc, a.qualifying_columns, a.longest_column_run, a.box_left,
               a.box_right, light);
  }
  std::vector<int32_t> row_starts, column_starts;
  a.row_groups = count_groups(qr, &row_starts);
  a.column_groups = count_groups(qc, &column_starts);

  auto frame = [](const std::vector<char>& q, int32_t from, int32_t to, int32_t step) {
    int32_t n = 0;
    for (int32_t i = from; step > 0 ? i <= to : i >= to; i += step) {
      if (!q[static_cast<size_t>(i)]) break;
      ++n;
    }
    return n;
  };
  if (a.box_top >= 0 && a.box_top <= a.box_bottom) {
    a.frame_top = frame(qr, a.box_top, a.box_bottom, 1);
    a.frame_bottom = frame(qr, a.box_bottom, a.box_top, -1);
  }
  if (a.box_left >= 0 && a.box_left <= a.box_right) {
    a.frame_left = frame(qc, a.box_left, a.box_right, 1);
    a.frame_right = frame(qc, a.box_right, a.box_left, -1);
  }

  // Vertical rules that run on about one cell below the last horizontal rule
  // found (and likewise to the right) take the last row of cells in.
  if (a.qualifying_rows > 0 && a.qualifying_columns > 0) {
    const int32_t d = group_pitch(row_starts);
    const int32_t f = middle_end(qc, columns.end);
    if (d > 0 && f - a.box_bottom >= d / 2 && f - a.box_bottom <= d + d / 2 && f < height) {
      a.box_bottom = f;
      a.frame_bottom = 0;
    }
    const int32_t hp = group_pitch(column_starts);
    const int32_t i = middle_end(qr, rows.end);
    if (hp >= 1 && i - a.box_right >= hp / 2 && i - a.box_right <= hp + hp / 2 && i < width) {
      a.box_right = i;
      a.frame_right = 0;
    }
  }
  // Light rules on dark fabric: the outer rules join the light paper, so the
  // box found is a cell short on each side where dark cells lie beyond it.
  if (reading == Reading::LightRules && a.box_top >= 0 && a.box_left >= 0) {
    const int32_t d = group_pitch(row_starts), hp = group_pitch(column_starts);
    const auto dark_band = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      return 1.0 - ink_share(ink, width, height, x0, y0, x1, y1) >= 0.5;
    };
    if (d > 0 && a.box_top - d >= 0 && dark_band(a.box_left, a.box_top - d, a.box_right, a.box_top - 1))
      a.box_top -= d, a.frame_top = 0;
    if (d > 0 && a.box_bottom + d < height && dark_band(a.box_left, a.box_bottom + 1, a.box_right, a.box_bottom + d))
      a.box_bottom += d, a.frame_bottom = 0;
    if (hp > 0 && a.box_left - hp >= 0 && dark_band(a.box_left - hp, a.box_top, a.box_left - 1, a.box_bottom))
      a.box_left -= hp, a.frame_left = 0;
    if (hp > 0 && a.box_right + hp < width && dark_band(a.box_right + 1, a.box_top, a.box_right + hp, a.box_bottom))
      a.box_right += hp, a.frame_right = 0;
  }
}

// The dark mask and the inked region of a page.
std::vector<uint8_t> dark_mask(const uint8_t* rgb, int32_t width, int32_t height, PageLineAnalysis& a) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> dark(w * h);
  std::vector<int32_t> row_count(h, 0), column_count(w, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* p = rgb + y * w * 3;
    uint8_t* d = dark.data() + y * w;
    int32_t n = 0;
    for (size_t x = 0; x < w; ++x, p += 3) {
      d[x] = is_dark(p) ? 1 : 0;
      n += d[x];
      column_count[x] += d[x];
    }
    row_count[y] = n;
  }
  const int32_t row_need = std::max(3, static_cast<int32_t>(0.01 * width));
  const int32_t column_need = std::max(3, static_cast<int32_t>(0.01 * height));
  for (size_t y = 0; y < h; ++y)
    if (row_count[y] >= row_need) {
      if (a.ink_top < 0) a.ink_top = static_cast<int32_t>(y);
      a.ink_bottom = static_cast<int32_t>(y);
    }
  for (size_t x = 0; x < w; ++x)
    if (column_count[x] >= column_need) {
      if (a.ink_left < 0) a.ink_left = static_cast<int32_t>(x);
      a.ink_right = static_cast<int32_t>(x);
    }
  return dark;
}

}  // namespace

void AddFaintRules(const uint8_t* rgb, int32_t width, int32_t height, bool light, std::vector<uint8_t>& ink) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<int16_t> l(w * h);
  for (size_t i = 0; i < w * h; ++i) {
    const uint8_t* p = rgb + i * 3;
    l[i] = static_cast<int16_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
  }
  const int32_t sign = light ? -1 : 1, ink_level = sign * kDarkLuminanceThreshold;
  // Darker (lighter) than both pixels d away, across or down; or than the
  // paper side where the other side is ink (a rule along a dark cell).
  auto ridge = [&](size_t i, size_t step, size_t before, size_t after) {
    for (const size_t d : {size_t{3}, size_t{5}}) {
      if (d > before || d > after) continue;
      const int32_t v = sign * l[i], a = sign * l[i - d * step], b = sign * l[i + d * step];
      if (v + kFaintRuleContrast <= std::min(a, b)) return true;
      if (v + kFaintRuleContrast <= std::max(a, b) && std::min(a, b) < ink_level) return true;
    }
    return false;
  };
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const size_t i = y * w + x;
      if (light) ink[i] = ink[i] ? 0 : 1;
      if (!ink[i] && (ridge(i, w, y, h - 1 - y) || ridge(i, 1, x, w - 1 - x))) ink[i] = 1;
    }
}

PageLineAnalysis AnalyzePageLines(const uint8_t* rgb, int32_t width, int32_t height) {
  PageLineAnalysis a;
  if (width <= 0 || height <= 0 || rgb == nullptr) return a;
  const std::vector<uint8_t> dark = dark_mask(rgb, width, height, a);
  if (a.ink_top < 0 || a.ink_left < 0) return a;
  analyze_mask(dark, width, height, Reading::Designed, a);
  return a;
}

PageLineAnalysis AnalyzePageRules(const uint8_t* rgb, int32_t width, int32_t height, bool lightRules) {
  PageLineAnalysis a;
  if (width <= 0 || height <= 0 || rgb == nullptr) return a;
  std::vector<uint8_t> ink = dark_mask(rgb, width, height, a);
  if (a.ink_top < 0 || a.ink_left < 0) return a;
  AddFaintRules(rgb, width, height, lightRules, ink);
  analyze_mask(ink, width, height, lightRules ? Reading::LightRules : Reading::DarkRules, a);
  return a;
}

Classification ClassifyChartPage(const PageLineAnalysis& a, int32_t width, int32_t height) {
  Classification c;
  if (!a.has_box(width, height)) {
    c.reason = "no content box detected";
    return c;
  }
  if (a.qualifying_rows < kMinChartQualifyingLines || a.qualifying_columns < kMinChartQualifyingLines) {
    c.reason = "too few qualifying lines";
    return c;
  }
  if (a.row_groups < kMinChartLineGroups || a.column_groups < kMinChartLineGroups) {
    c.reason = "too few separate line groups (looks like a solid block, not a grid)";
    return c;
  }
  const int32_t bw = a.box_right - a.box_left + 1, bh = a.box_bottom - a.box_top + 1;
  const int32_t thickest = std::max({a.frame_top, a.frame_bottom, a.frame_left, a.frame_right});
  const int32_t shorter = std::min(bw, bh);
  const double limit = kMaxFrameThicknessFraction * shorter;
  if (thickest > limit) {
    c.reason = c_format("'lines' are too thick to be rules (%dpx against a %dpx box, limit %dpx) -- looks like solid "
                        "blocks, e.g. a colour key",
                        thickest, shorter, static_cast<int32_t>(limit));
    return c;
  }
  if (static_cast<double>(bw) / width < kMinChartBoxExtent || static_cast<double>(bh) / height < kMinChartBoxExtent) {
    c.reason = "content box too small a fraction of the page";
    return c;
  }
  c.chart = true;
  return c;
}

void LogClassification(ExtractLog& log, int page, const PageLineAnalysis& a, int32_t width, int32_t height,
                       const Classification& c) {
  if (!log.is_open()) return;
  log.line("    classify page %d: %s", page, c.chart ? "CHART" : "not a chart");
  if (a.ink_top >= 0 && a.ink_left >= 0)
    log.line("      inked region         : %dx%d at (%d,%d)", a.ink_right - a.ink_left + 1, a.ink_bottom - a.ink_top + 1,
             a.ink_left, a.ink_top);
  else
    log.line("      inked region         : NONE (blank page)");
  log.line("      longest row run      : %d of %dpx (need >= %g of the width; lines >= %g of it)", a.longest_row_run,
           width, kMinRuledExtent, kLineRunFraction);
  log.line("      longest column run   : %d of %dpx (need >= %g of the height; lines >= %g of it)",
           a.longest_column_run, height, kMinRuledExtent, kLineRunFraction);
  log.line("      qualifying lines     : rows %d, columns %d (need >= %d each)", a.qualifying_rows, a.qualifying_columns,
           kMinChartQualifyingLines);
  log.line("      line groups          : rows %d, columns %d (need >= %d each)", a.row_groups, a.column_groups,
           kMinChartLineGroups);
  if (a.has_box(width, height)) {
    const int32_t bw = a.box_right - a.box_left + 1, bh = a.box_bottom - a.box_top + 1;
    log.line("      content box          : %dx%d at (%d,%d), %g x %g of the page (need >= %g)", bw, bh, a.box_left,
             a.box_top, static_cast<double>(bw) / width, static_cast<double>(bh) / height, kMinChartBoxExtent);
  } else {
    log.line("      content box          : NONE DETECTED (one or both axes had no qualifying lines)");
  }
  log.line("      frame thickness      : t%d b%d l%d r%d", a.frame_top, a.frame_bottom, a.frame_left, a.frame_right);
  if (!c.chart) log.line("      FAILED ON            : %s", c.reason.c_str());
}

}  // namespace tavrin::ext::pdf
