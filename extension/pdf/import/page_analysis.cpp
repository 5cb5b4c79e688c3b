/*
 * Measures the longest dark run of each pixel row and column of an RGB page and decides from these
 * runs whether the page is a ruled chart. AnalyzePageLines works in stages that each build on
 * earlier ones: dark pixels, inked region, runs, qualifying lines, groups and frame, then a
 * possible extension of the box by about one cell. ClassifyChartPage tests the result against the
 * header's bounds and stops at the first that fails. LogClassification prints the same figures
 * beside those bounds. Box and ink positions are inclusive pixel indexes from 0, with -1 for none.
 */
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
  // A rule several pixels thick counts once: q = 0 1 1 0 1 gives 2 groups with starts 1 and 4.
  int32_t groups = 0;
  for (size_t i = 0; i < q.size(); ++i)
    if (q[i] && (i == 0 || !q[i - 1])) {
      ++groups;
      if (starts != nullptr) starts->push_back(static_cast<int32_t>(i));
    }
  return groups;
}

// The median distance between group starts, or 0 with fewer than three starts, which the caller
// takes as no pitch. Starts 10, 30, 50, 90 give gaps 20, 20, 40 and a pitch of 20, so one missed
// rule does not distort it.
int32_t group_pitch(const std::vector<int32_t>& starts) {
  if (starts.size() < 3) return 0;
  std::vector<int32_t> diffs;
  for (size_t i = 1; i < starts.size(); ++i) diffs.push_back(starts[i] - starts[i - 1]);
  std::sort(diffs.begin(), diffs.end());
  return diffs[diffs.size() / 2];
}

// The median end of the qualifying lines' longest runs, so a few rules that stop short or overrun
// do not decide it; -1 when no line qualifies.
int32_t middle_end(const std::vector<char>& q, const std::vector<int32_t>& ends) {
  std::vector<int32_t> v;
  for (size_t i = 0; i < q.size(); ++i)
    if (q[i] && ends[i] >= 0) v.push_back(ends[i]);
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Marks lines by their run relative to the longest one on the page. With extent 1000 and a longest
// run of 500, the page passes the minimum of 150 and lines of 300 or more qualify. Below the
// minimum nothing is marked and the outputs stay as passed in, so the caller must hand over count
// 0 and first -1.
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

}  // namespace

PageLineAnalysis AnalyzePageLines(const uint8_t* rgb, int32_t width, int32_t height) {
  PageLineAnalysis a;
  if (width <= 0 || height <= 0 || rgb == nullptr) return a;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // The mask is kept because the run pass further down reads it again, which saves a second
  // luminance calculation per pixel.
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
  // A row or column needs 1% of the page in dark pixels, and at least 3, to count as inked, so
  // stray specks do not stretch the region. A width of 2480 asks for 24 pixels.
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
  if (a.ink_top < 0 || a.ink_left < 0) return a;

  Runs rows, columns;
  rows.length.assign(h, 0);
  rows.end.assign(h, -1);
  columns.length.assign(w, 0);
  columns.end.assign(w, -1);
  // Holds the open run of every column, so column runs are measured in the same row by row pass as
  // row runs.
  std::vector<int32_t> current(w, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* d = dark.data() + y * w;
    int32_t run = 0;
    for (size_t x = 0; x < w; ++x) {
      if (d[x]) {
        ++run;
        // The strict comparison keeps the end of the first longest run when a later one ties with
        // it.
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
  // Fills the counts and box edges straight into the result, relying on their defaults of 0 and
  // -1. The edges are the first and last qualifying lines.
  qualify(rows, width, qr, a.qualifying_rows, a.box_top, a.box_bottom);
  qualify(columns, height, qc, a.qualifying_columns, a.box_left, a.box_right);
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
    // With a pitch of 40, the vertical rules must end 20 to 60 pixels below the box. A shorter
    // overhang is not taken for a row of cells, nor is a longer one.
    if (d > 0 && f - a.box_bottom >= d / 2 && f - a.box_bottom <= d + d / 2 && f < height) {
      a.box_bottom = f;
      // The new edge has no qualifying row on it, so the thickness measured at the old edge no
      // longer applies.
      a.frame_bottom = 0;
    }
    const int32_t hp = group_pitch(column_starts);
    const int32_t i = middle_end(qr, rows.end);
    if (hp >= 1 && i - a.box_right >= hp / 2 && i - a.box_right <= hp + hp / 2 && i < width) {
      a.box_right = i;
      a.frame_right = 0;
    }
  }
  return a;
}

Classification ClassifyChartPage(const PageLineAnalysis& a, int32_t width, int32_t height) {
  Classification c;
  // Passing this also proves width and height are above 0, which the divisions at the end need.
  if (!a.has_box(width, height)) {
    c.reason = "no content box detected";
    return c;
  }
  // These counts are pixel lines, so thick rules count several times. A solid block 300 pixels
  // high can give 300 qualifying rows but only one group, which the next test refuses.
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
  // Measured against the shorter side: a box of 400 x 200 allows a frame of 30 pixels, and 31 is
  // refused.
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
  // In a result of AnalyzePageLines with a box, b0 or r0 means that side was moved out to the ends
  // of the crossing rules.
  log.line("      frame thickness      : t%d b%d l%d r%d", a.frame_top, a.frame_bottom, a.frame_left, a.frame_right);
  if (!c.chart) log.line("      FAILED ON            : %s", c.reason.c_str());
}

}  // namespace tavrin::ext::pdf
