/*
 * Turns a score profile of one axis into grid line positions in two passes and reports on the
 * first. PickGridLines walks the expected positions in order, each pick held off from the one
 * before, and fills the diagnostics when given some. RefitGridLines takes those picks, fits an
 * evenly spaced lattice through them with the shared fit_line, and searches again in a much
 * narrower window. LogGridAxisDetection only formats the diagnostics, so the log describes pass 1
 * and not the refitted positions.
 */
#include <algorithm>
#include <cmath>

#include "grid/lines/grid_lines.hpp"
#include "grid/numeric.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

// Least squares of position against line index; false when degenerate.
bool fit_line(const std::vector<int32_t>& pos, double& slope, double& intercept) {
  const double n = static_cast<double>(pos.size());
  double sj = 0, sjj = 0, sp = 0, sjp = 0;
  for (std::size_t j = 0; j < pos.size(); ++j) {
    const double jj = static_cast<double>(j);
    sj += jj;
    sjj += jj * jj;
    sp += pos[j];
    sjp += jj * pos[j];
  }
  // The determinant n*sum(j^2) - sum(j)^2 is 6 for three lines (3*5 - 3*3) and 0 for fewer than
  // two, where no slope exists. On false, slope and intercept keep the caller's values.
  const double d = n * sjj - sj * sj;
  if (!(std::fabs(d) > 1e-9)) return false;
  slope = (n * sjp - sp * sj) / d;
  intercept = (sp - slope * sj) / n;
  return true;
}

// The position of the largest score in lo .. hi; the lowest wins a tie.
int32_t best_in(const std::vector<double>& p, int32_t lo, int32_t hi) {
  // Callers must pass lo <= hi, both inside the profile.
  int32_t best = lo;
  for (int32_t i = lo + 1; i <= hi; ++i)
    if (p[static_cast<std::size_t>(i)] > p[static_cast<std::size_t>(best)]) best = i;
  return best;
}

}  // namespace

std::vector<int32_t> PickGridLines(const std::vector<double>& profile, int32_t count, int32_t minSeparation,
                                   double cellSize, GridAxisDiagnostics* diag) {
  const int32_t last = static_cast<int32_t>(profile.size()) - 1;
  const int32_t half = round_half_away(cellSize * 0.5);
  const int32_t w = std::max(minSeparation, half);
  std::vector<int32_t> out;
  out.reserve(static_cast<std::size_t>(count));
  double deviationSum = 0;
  for (int32_t j = 0; j < count; ++j) {
    const double e = j * cellSize;
    int32_t u = std::max(0, round_half_away(e - w));
    int32_t v = std::min(last, round_half_away(e + w));
    // A window lying wholly past the end of the profile is replaced by the whole profile: with
    // last = 99 and w = 5, a line expected at 110 gets u = 105, v = 99 and searches 0 .. 99.
    if (v < u) u = 0, v = last;
    int32_t pick = -1;
    for (int32_t i = u; i <= v; ++i) {
      // Distance counts on both sides, but only against the line picked just before.
      if (j > 0 && std::abs(int64_t(i) - out.back()) < minSeparation) continue;
      if (pick < 0 || profile[static_cast<std::size_t>(i)] > profile[static_cast<std::size_t>(pick)]) pick = i;
    }
    const bool fellBack = pick < 0;
    // The fallback position is the expectation clamped to the profile; it is not tested against
    // minSeparation.
    const int32_t position = fellBack ? std::min(last, std::max(0, round_half_away(e))) : pick;
    const double score = fellBack ? 0.0 : profile[static_cast<std::size_t>(pick)];
    // Counts and maxima build on what the struct already holds, so it must come in fresh for each
    // axis.
    if (diag != nullptr) {
      const double d = std::fabs(position - e);
      deviationSum += d;
      if (d > diag->largestDeviation) {
        diag->largestDeviation = d;
        diag->largestDeviationLine = j;
      }
      // A pick on the window's edge is not pinned where that edge is also the profile's edge,
      // since no higher peak can lie beyond it.
      const bool pinned = !fellBack && ((position == u && u > 0) || (position == v && v < last));
      if (fellBack) ++diag->fellBack;
      if (pinned) ++diag->pinned;
      // The cap limits only the stored texts; the counters above go on past it.
      if ((fellBack || pinned || d > cellSize * 0.25) && diag->worthALook.size() < kWorthALookMax) {
        std::string text = strf("      line %d: expected %.1f, got %d (dev %+.1f), score %.3f", j, e, position,
                                position - e, score);
        if (fellBack) text += "  [FELL BACK -- nothing usable in window]";
        if (pinned) text += "  [PINNED TO WINDOW EDGE -- real peak may be outside]";
        diag->worthALook.push_back(std::move(text));
      }
    }
    out.push_back(position);
  }
  if (diag != nullptr && count >= 1) {
    diag->meanDeviation = deviationSum / count;
    if (count >= 2) {
      int64_t gapSum = 0;
      for (int32_t j = 1; j < count; ++j) {
        const int32_t g = out[static_cast<std::size_t>(j)] - out[static_cast<std::size_t>(j) - 1];
        diag->smallestGap = j == 1 ? g : std::min(diag->smallestGap, g);
        diag->largestGap = j == 1 ? g : std::max(diag->largestGap, g);
        gapSum += g;
      }
      diag->meanGap = static_cast<double>(gapSum) / (count - 1);
      double slope = 0, intercept = 0;
      if (fit_line(out, slope, intercept)) {
        diag->slope = slope;
        diag->intercept = intercept;
        for (int32_t j = 0; j < count; ++j)
          diag->largestResidual =
              std::max(diag->largestResidual, std::fabs(out[static_cast<std::size_t>(j)] - (j * slope + intercept)));
      }
    }
  }
  return out;
}

std::vector<int32_t> RefitGridLines(const std::vector<double>& profile, const std::vector<int32_t>& pass1,
                                    double cellSize) {
  const std::size_t n = pass1.size();
  // Two picks lie exactly on their own fitted line, so a refit needs at least three to correct
  // anything.
  if (n < 3) return pass1;
  const int32_t last = static_cast<int32_t>(profile.size()) - 1;
  double slope = cellSize, intercept = 0;
  if (!fit_line(pass1, slope, intercept)) slope = cellSize;
  std::vector<double> offsets(n);
  for (std::size_t j = 0; j < n; ++j) offsets[j] = pass1[j] - static_cast<double>(j) * slope;
  // The median replaces the fitted intercept so that a stray pick cannot drag the lattice: offsets
  // 2, 2, 9, 2 give 2, where their mean is 3.75.
  const double offset = upper_median(std::move(offsets));
  const int32_t r = std::max(2, round_half_away(cellSize * 0.1));
  std::vector<int32_t> out(n);
  for (std::size_t j = 0; j < n; ++j) {
    const int32_t q = round_half_away(static_cast<double>(j) * slope + offset);
    const int32_t lo = std::max(0, q - r), hi = std::min(last, q + r);
    // The window is empty when the lattice position lies more than r outside the profile; with
    // last = 99, r = 2 and q = 103 it would be 101 .. 99, and the line goes to 99.
    out[j] = lo <= hi ? best_in(profile, lo, hi) : std::min(last, std::max(0, q));
  }
  return out;
}

void LogGridAxisDetection(GridLog& log, const char* axisName, const GridAxisDiagnostics& d, int32_t count,
                          double c, int32_t minSeparation, const ProfileSummary& s) {
  std::string t = strf("  %s lines: %d   assumed spacing %.2fpx   min spacing %dpx\n", axisName, count, c, minSeparation);
  t += strf("    score range      : %.2f .. %.2f   mean %.2f   median %.2f", s.smallest, s.largest, s.mean, s.median);
  if (s.largest - s.smallest < 1) t += "   [WARNING: almost no variation -- no line signal in this image]";
  t += '\n';
  t += strf("    deviation        : mean %.2fpx   max %.2fpx (line %d)\n", d.meanDeviation, d.largestDeviation,
            d.largestDeviationLine);
  t += strf("    spacing found    : %d .. %dpx   mean %.2fpx", d.smallestGap, d.largestGap, d.meanGap);
  // Gaps stay 0 with fewer than two lines, which keeps this warning off.
  if (d.smallestGap > 0 && d.largestGap > 0 && d.largestGap - d.smallestGap > c * 0.25)
    t += "   [WARNING: uneven -- some lines are several px off the true rule]";
  t += '\n';
  t += strf("    linear fit       : slope %.2fpx/line   intercept %.2fpx   max residual %.2fpx", d.slope, d.intercept,
            d.largestResidual);
  const std::string indent(23, ' ');
  // Two percent adds up: at a cell of 20 px it is 0.4 px per line, a whole cell after 50 lines.
  if (c > 0 && std::fabs(d.slope - c) > c * 0.02)
    t += "\n" + indent +
         "[WARNING: fitted spacing disagrees with the stitch count -- the caller's stitch width/height is probably "
         "wrong for this image]";
  if (std::fabs(d.intercept) > c * 0.5)
    t += "\n" + indent +
         "[WARNING: grid does not start at the image edge -- there is a margin the caller isn't accounting for]";
  t += '\n';
  t += strf("    fell back        : %d of %d", d.fellBack, count);
  if (d.fellBack > 0) t += "   [these lines were ASSUMED, not detected]";
  t += '\n';
  t += strf("    pinned to window : %d of %d", d.pinned, count);
  // Integer division: with 25 lines the third pinned one warns, with fewer than 10 the first does.
  if (d.pinned > count / 10) t += "   [WARNING: many peaks want to sit outside their search window]";
  log.line(t);
  if (!d.worthALook.empty()) {
    log.line("    lines worth a look:");
    for (const std::string& text : d.worthALook) log.line(text);
    // The 40 in the text is written out and must change together with kWorthALookMax.
    if (d.worthALook.size() == kWorthALookMax) log.line("      ... (list truncated at 40)");
  }
}

}  // namespace tavrin::ext::grid
