#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/parallel.hpp"
#include "core/worker_pool.hpp"
#include "grid/borders/border_estimate.hpp"
#include "grid/borders/rule_pixels.hpp"
#include "grid/lines/rule_slope.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxThickness = 12, kMinLines = 3;
constexpr int32_t kPaperContrast = 40, kCutSlack = 6, kHugSlack = 2;
// The outer ring of the picture read for its paper, in pixels.
constexpr int32_t kRing = 8;
// The share of a band of cells beyond the outer line standing out from the
// paper for it to be taken.
constexpr double kFilledShare = 0.6;
constexpr double kMaxSlope = 1.5, kBandLineShare = 0.15, kLightShare = 1.5, kSamePitch = 0.05;

// The grid of one axis on a profile of line evidence (thin-line points per
// sheared row or column): its pitch from the profile's autocorrelation, the
// lattice fitted to the peaks near it, and the outermost slots of the longest
// run of ruled slots around the strongest line. A slot is ruled when its
// evidence reaches kSlotShare of the strongest line; one unruled slot is
// crossed when the slot after it is ruled twice over (a line between dark
// cells), and a band of weak slots up to a heavy rule. Margin numbers,
// headers and footers are off the lattice or separated from the grid by
// empty slots.
struct AxisGrid {
  double pitch = 0, phase = 0;
  int32_t first = 0, last = 0;  // outermost ruled slots
  double strength = 0;          // the evidence of the ruled slots
  double typical = 0;           // and its median
  double position(int32_t slot) const { return phase + slot * pitch; }
};

constexpr double kSlotShare = 0.2, kPeakShare = 0.2, kSymbolRun = 0.5, kRuleRun = 1.2, kMostSlots = 0.8;
constexpr int32_t kMinLag = 4, kMaxLag = 600, kHeavyEvery = 10;
constexpr double kHeavyShare = 0.8, kLostShare = 0.03;

double evidence_near(const std::vector<double>& p, double at, int32_t reach, int32_t* where = nullptr) {
  const int64_t c = std::llround(at), n = static_cast<int64_t>(p.size());
  double best = 0;
  for (int64_t i = std::max<int64_t>(0, c - reach); i <= std::min<int64_t>(n - 1, c + reach); ++i)
    if (p[static_cast<size_t>(i)] > best) {
      best = p[static_cast<size_t>(i)];
      if (where != nullptr) *where = static_cast<int32_t>(i);
    }
  return best;
}

int32_t reach_of(double pitch) { return std::max<int32_t>(2, static_cast<int32_t>(std::lround(0.12 * pitch))); }

// The first autocorrelation peak reaching half the best one.
int32_t comb_spacing(const std::vector<double>& p) {
  const int32_t n = static_cast<int32_t>(p.size());
  const int32_t maxLag = std::min(kMaxLag, n / 3);
  if (maxLag <= kMinLag + 1) return 0;
  double mean = 0;
  for (double v : p) mean += v;
  mean /= n;
  std::vector<double> a(static_cast<size_t>(maxLag) + 2, 0);
  double best = 0;
  for (int32_t lag = kMinLag; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (int32_t j = 0; j + lag < n; ++j) sum += (p[static_cast<size_t>(j)] - mean) * (p[static_cast<size_t>(j + lag)] - mean);
    a[static_cast<size_t>(lag)] = sum / (n - lag);
    if (lag <= maxLag) best = std::max(best, a[static_cast<size_t>(lag)]);
  }
  if (best <= 0) return 0;
  for (int32_t lag = kMinLag + 1; lag <= maxLag; ++lag) {
    const double v = a[static_cast<size_t>(lag)];
    if (v >= 0.5 * best && v >= a[static_cast<size_t>(lag - 1)] && v >= a[static_cast<size_t>(lag + 1)]) return lag;
  }
  return 0;
}

// The bins of the luma folded over a lattice period: for every other pixel
// of row y from column `first`, the bin of (y - x t + origin - phase0) /
// period among kFoldBins parts of the period, (phase - floor(phase)) x
// kFoldBins clamped. The floor is the whole part toward zero with a negative
// rest lifted by one (a phase below 0 is never -0.0 here, origin being 1 or
// more): the same numbers by operations the compiler runs two pixels an
// instruction, and on a level row (t = 0) one phase for the row.
constexpr int32_t kFoldBins = 24;
void fold_bins(int32_t y, int32_t first, int32_t count, double t, int32_t origin, double phase0, double period,
               int32_t* bin) {
  const auto bin_of = [&](double phase) {
    const double rest = phase - static_cast<double>(static_cast<int32_t>(phase));
    int64_t bits;
    std::memcpy(&bits, &rest, sizeof bits);
    const int64_t oneIfNegative = (bits >> 63) & 0x3FF0000000000000;  // 1.0 where rest < 0
    double lift;
    std::memcpy(&lift, &oneIfNegative, sizeof lift);
    const auto b = static_cast<int32_t>((rest + lift) * kFoldBins);
    return b < 0 ? 0 : b > kFoldBins - 1 ? kFoldBins - 1 : b;
  };
  if (t == 0) {
    std::fill(bin, bin + count, bin_of((y - first * t + origin - phase0) / period));
    return;
  }
  for (int32_t k = 0; k < count; ++k) {
    const int32_t x = first + 2 * k;
    bin[k] = bin_of((y - x * t + origin - phase0) / period);
  }
}

bool axis_grid(const std::vector<double>& p, const std::vector<double>& along, AxisGrid& g) {
  double top = 0;
  size_t strongest = 0;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] > top) top = p[i], strongest = i;
  if (top <= 0) return false;
  const int32_t spacing = comb_spacing(p);
  if (spacing == 0) return false;
  // Peaks for the fit: local maxima of at least kPeakShare of the strongest.
  std::vector<std::pair<double, double>> peaks;  // position, weight
  for (size_t i = 1; i + 1 < p.size(); ++i)
    if (p[i] >= kPeakShare * top && p[i] > p[i - 1] && p[i] >= p[i + 1]) peaks.push_back({double(i), p[i]});
  g.pitch = spacing;
  g.phase = static_cast<double>(strongest);
  // Least squares over the peaks near their slots, on a window of slots
  // round the strongest line that doubles each pass, so that the whole-pixel
  // spacing's drift never moves a far line onto the wrong slot.
  for (double window = 4; window < 2.0 * static_cast<double>(p.size()) / g.pitch + 8; window *= 2) {
    double sw = 0, sk = 0, sx = 0, skk = 0, skx = 0;
    for (const auto& [x, w] : peaks) {
      const double k = (x - g.phase) / g.pitch, m = std::floor(k + 0.5);
      if (std::fabs(k - m) > 0.25 || std::fabs(m) > window) continue;
      sw += w, sk += w * m, sx += w * x, skk += w * m * m, skx += w * m * x;
    }
    const double d = sw * skk - sk * sk;
    if (sw <= 0 || std::fabs(d) < 1e-9) continue;
    const double pitch = (sw * skx - sk * sx) / d;
    if (!(pitch > kMinLag - 1) || std::fabs(pitch - spacing) > 0.25 * spacing) break;
    const double phase = (sx - sk * pitch) / sw;
    g.pitch = pitch;
    g.phase = phase;
  }
  const int32_t reach = reach_of(g.pitch);
  const int32_t lo = static_cast<int32_t>(std::ceil((-reach - g.phase) / g.pitch));
  const int32_t hi = static_cast<int32_t>(std::floor((static_cast<double>(p.size()) - 1 + reach - g.phase) / g.pitch));
  if (hi - lo < 2) return false;
  std::vector<double> e(static_cast<size_t>(hi - lo + 1));
  int32_t best = lo;
  for (int32_t k = lo; k <= hi; ++k) {
    e[static_cast<size_t>(k - lo)] = evidence_near(p, g.position(k), reach);
    if (e[static_cast<size_t>(k - lo)] > e[static_cast<size_t>(best - lo)]) best = k;
  }
  const double ruled = kSlotShare * e[static_cast<size_t>(best - lo)];
  auto at = [&](int32_t k) { return k < lo || k > hi ? 0.0 : e[static_cast<size_t>(k - lo)]; };
  // A band of cells whose rules are lost (dark cells right across) is
  // crossed up to the next heavy rule, at most kHeavyEvery slots on, when its
  // slots hold some rule evidence, unlike a margin.
  const double bestLine = ruled / kSlotShare;
  auto heavy_after = [&](int32_t k, int32_t step) {
    for (int32_t gap = 2; gap <= kHeavyEvery; ++gap) {
      if (at(k + gap * step) < kHeavyShare * bestLine) continue;
      std::vector<double> band;
      for (int32_t j = 1; j < gap; ++j) band.push_back(at(k + j * step));
      std::nth_element(band.begin(), band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2), band.end());
      return band[band.size() / 2] >= kLostShare * bestLine ? gap : 0;
    }
    return 0;
  };
  auto grow = [&](int32_t k, int32_t step) {
    for (;;) {
      if (at(k + step) >= ruled) k += step;
      else if (at(k + 2 * step) >= 2 * ruled) k += 2 * step;
      else if (const int32_t gap = heavy_after(k, step)) k += gap * step;
      else return k;
    }
  };
  g.first = grow(best, -1);
  g.last = grow(best, 1);
  // Every other slot a symbol row (a symbol drawn alike in every cell sits
  // half a pitch off the rules): the rules run the whole cell between two
  // crossings, longer than the pitch found, on nearly every slot of theirs,
  // symbol strokes far less on nearly every slot of theirs. Then the grid is
  // every other slot.
  std::vector<double> runs[2];
  for (int32_t k = g.first; k <= g.last; ++k) runs[(k - g.first) & 1].push_back(evidence_near(along, g.position(k), reach));
  const auto share = [](const std::vector<double>& v, auto&& test) {
    return static_cast<double>(std::count_if(v.begin(), v.end(), test)) / static_cast<double>(v.size());
  };
  if (g.last - g.first >= 2 * (kMinLines - 1)) {
    for (int32_t keep = 0; keep < 2; ++keep) {
      std::vector<double> rules = runs[keep];
      const std::vector<double>& symbols = runs[1 - keep];
      std::nth_element(rules.begin(), rules.begin() + static_cast<std::ptrdiff_t>(rules.size() / 2), rules.end());
      const double rule = rules[rules.size() / 2];
      if (share(rules, [&](double v) { return v > kRuleRun * g.pitch; }) < kMostSlots ||
          share(symbols, [&](double v) { return v < kSymbolRun * rule; }) < kMostSlots)
        continue;
      g.phase = g.position(g.first + keep);
      const int32_t span = g.last - g.first - keep;
      g.pitch *= 2;
      g.first = 0;
      g.last = span / 2;
      g.strength = 0;
      std::vector<double> run;
      for (int32_t k = g.first; k <= g.last; ++k) {
        const double v = evidence_near(p, g.position(k), reach_of(g.pitch));
        g.strength += v, run.push_back(v);
      }
      std::nth_element(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2), run.end());
      g.typical = run[run.size() / 2];
      return g.last - g.first >= kMinLines - 1;
    }
  }
  std::vector<double> run;
  for (int32_t k = g.first; k <= g.last; ++k) g.strength += at(k), run.push_back(at(k));
  std::nth_element(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2), run.end());
  g.typical = run[run.size() / 2];
  return g.last - g.first >= kMinLines - 1;
}

// Sums into `arrays` bins (each `size` long) over the items 0 .. count - 1 on
// the pool's threads: body(begin, end, sums) adds a block's items into a
// worker's own zeroed arrays, which are then added up in worker order. The
// sums are of whole numbers, so they come out as a single pass gives them.
template <class Body>
void binned_sums(WorkerPool& pool, int64_t count, std::vector<std::vector<double>*> arrays, Body&& body) {
  const size_t workers = static_cast<size_t>(ParallelWorkerCount(count)), n = arrays.size();
  std::vector<std::vector<double>> parts(workers * n);
  for (size_t k = 0; k < parts.size(); ++k) parts[k].assign(arrays[k % n]->size(), 0);
  ParallelFor(pool, count, [&](uint32_t worker, int64_t begin, int64_t end) {
    std::vector<double>* sums = &parts[worker * n];
    body(begin, end, sums);
  });
  for (size_t k = 0; k < parts.size(); ++k) {
    std::vector<double>& to = *arrays[k % n];
    for (size_t i = 0; i < to.size(); ++i) to[i] += parts[k][i];
  }
}

// Samples of the band from `from` to `to` across the rows (along a row line
// when rows, else along a column line) of a picture sheared by t, spanning
// a0 .. a1 of the other axis' lines; value_at(i) reads pixel i.
template <class Value>
void BandSamples(const Value& value_at, int32_t width, int32_t height, double t, double a0, double a1, bool rows,
                 double from, double to, std::vector<int16_t>& out) {
  out.clear();
  const double step = std::max(1.0, (a1 - a0) / 400.0);
  for (double across = std::min(from, to); across <= std::max(from, to); across += 1.0)
    for (double along = a0; along <= a1; along += step) {
      // Sheared (along, across) back to the picture.
      const double x = rows ? along : across - along * t, y = rows ? across + along * t : along;
      const int64_t xi = std::llround(x), yi = std::llround(y);
      if (xi < 0 || yi < 0 || xi >= width || yi >= height) continue;
      out.push_back(static_cast<int16_t>(value_at(static_cast<size_t>(yi) * static_cast<size_t>(width) + static_cast<size_t>(xi))));
    }
}

// The rectangle of a reading's outer lines (sheared positions), reaching the
// outer edge of each.
void rect_of_lines(GridLineReading& g, int32_t width, int32_t height) {
  const double t = g.slope;
  const double top = g.lines[0] - (g.thickness[0] - 1) / 2, bottom = g.lines[1] + (g.thickness[1] - 1) / 2;
  const double left = g.lines[2] - (g.thickness[2] - 1) / 2, right = g.lines[3] + (g.thickness[3] - 1) / 2;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const double yp : {top, bottom})
    for (const double xp : {left, right}) {
      const double x = (xp - yp * t) / (1 + t * t), y = yp + x * t;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  g.rect.left = std::clamp(static_cast<int32_t>(std::floor(x0)), 0, width - 1);
  g.rect.top = std::clamp(static_cast<int32_t>(std::floor(y0)), 0, height - 1);
  g.rect.right = std::clamp(static_cast<int32_t>(std::ceil(x1)), 0, width - 1);
  g.rect.bottom = std::clamp(static_cast<int32_t>(std::ceil(y1)), 0, height - 1);
}

bool read_grid_lines(const uint8_t* rgba, int32_t width, int32_t height, GridLineReading& reading, RuleValue value) {
  BorderRect& out = reading.rect;
  int32_t* pitch = &reading.pitch;
  if (rgba == nullptr || width < 16 || height < 16) return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  WorkerPool pool;
  RulePixels pixels;
  if (!ReadRulePixels(rgba, width, height, kMaxThickness, pool, pixels, value)) return false;
  const uint8_t* l = pixels.luma.get();
  std::vector<const std::vector<RulePoint>*> slopePoints;
  for (const RulePixels::Band& band : pixels.bands) slopePoints.push_back(&band.rowRules[0]), slopePoints.push_back(&band.rowRules[1]);
  const double degrees = SlopeOfRules(slopePoints, width, height, kMaxSlope, &pool);
  const double t = std::tan(degrees * kPi / 180.0);
  // Along the slope: row y' = y - x t, column x' = x + y t.
  const int32_t offset = static_cast<int32_t>(std::ceil(std::fabs(t) * std::max(width, height))) + 1;
  // A line spread over two neighbouring bins counts as one.
  auto smooth = [](std::vector<double>& v) {
    std::vector<double> s(v.size(), 0);
    for (size_t i = 0; i < v.size(); ++i) s[i] = v[i] + (i > 0 ? v[i - 1] : 0) + (i + 1 < v.size() ? v[i + 1] : 0);
    v.swap(s);
  };
  // Per rule colour: points per sheared row or column, the sum of their
  // runs' lengths, and the grid of each axis.
  struct Ruling {
    std::vector<double> rows, columns, rowLengths, columnLengths, rowAlong, columnAlong;
    AxisGrid ys, xs;
    bool ok = false;
  };
  Ruling rulings[2];
  // The mean length, along its rule, of the runs of rule pixels on each
  // sheared row and column: each run adds its length for each of its
  // pixels, at the pixel's sheared row (runs along the rows of the
  // horizontal-rule map) or column (runs down the columns of the
  // vertical-rule map).
  // Per colour r: the sums at 2 r, the pixel counts at 2 r + 1.
  std::vector<double> rowSums[4], columnSums[4];
  for (int r = 0; r < 2; ++r) {
    Ruling& g = rulings[r];
    g.rows.assign(h + 2 * static_cast<size_t>(offset), 0), g.columns.assign(w + 2 * static_cast<size_t>(offset), 0);
    g.rowLengths.assign(g.rows.size(), 0), g.columnLengths.assign(g.columns.size(), 0);
    rowSums[2 * r].assign(g.rows.size(), 0), rowSums[2 * r + 1].assign(g.rows.size(), 0);
    columnSums[2 * r].assign(g.columns.size(), 0), columnSums[2 * r + 1].assign(g.columns.size(), 0);
  }
  const SlopeShifts shifts(t, std::max(width, height));
  const auto bin_of = [offset](int64_t at, size_t size) {
    const int64_t bin = at + offset;
    return bin >= 0 && bin < static_cast<int64_t>(size) ? static_cast<size_t>(bin) : SIZE_MAX;
  };
  // Points and runs, a band's a worker.
  const auto bands = static_cast<int64_t>(pixels.bands.size());
  binned_sums(pool, bands,
              {&rulings[0].rows, &rulings[0].rowLengths, &rulings[0].columns, &rulings[0].columnLengths,
               &rulings[1].rows, &rulings[1].rowLengths, &rulings[1].columns, &rulings[1].columnLengths},
              [&](int64_t begin, int64_t end, std::vector<double>* part) {
                for (int64_t k = begin; k < end; ++k)
                  for (int r = 0; r < 2; ++r) {
                    const RulePixels::Band& band = pixels.bands[static_cast<size_t>(k)];
                    std::vector<double>* sums = part + 4 * r;
                    for (const RulePoint& p : band.rowRules[r])
                      if (const size_t i = bin_of(shifts.minus(p.y, p.x), sums[0].size()); i != SIZE_MAX)
                        sums[0][i] += 1, sums[1][i] += p.length;
                    for (const RulePoint& p : band.columnRules[r])  // transposed: p.x is the row, p.y the column
                      if (const size_t i = bin_of(shifts.plus(p.y, p.x), sums[2].size()); i != SIZE_MAX)
                        sums[2][i] += 1, sums[3][i] += p.length;
                  }
              });
  for (Ruling& g : rulings) smooth(g.rows), smooth(g.columns), smooth(g.rowLengths), smooth(g.columnLengths);
  const auto along = [&](bool rows, std::vector<double>* sums) {
    binned_sums(pool, bands, {&sums[0], &sums[1], &sums[2], &sums[3]},
                [&](int64_t begin, int64_t end, std::vector<double>* part) {
                  for (int64_t k = begin; k < end; ++k) {
                    const RulePixels::Band& band = pixels.bands[static_cast<size_t>(k)];
                    for (const RuleRun& run : rows ? band.rowRuns : band.columnRuns) {
                      std::vector<double>& sum = part[2 * (run.colour - 1)];
                      std::vector<double>& n = part[2 * (run.colour - 1) + 1];
                      const double length = run.length;
                      for (int32_t i = run.from; i < run.to; ++i) {
                        const int64_t at = rows ? shifts.minus(run.line, i) : shifts.plus(run.line, i);
                        if (const size_t bin = bin_of(at, sum.size()); bin != SIZE_MAX) sum[bin] += length, n[bin] += 1;
                      }
                    }
                  }
                });
  };
  along(true, rowSums);  // y - x t
  along(false, columnSums);  // x + y t
  const auto mean = [](std::vector<double>& sum, const std::vector<double>& count) {
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = count[i] > 0 ? sum[i] / count[i] : 0;
    return sum;
  };
  for (int r = 0; r < 2; ++r) {
    Ruling& g = rulings[r];
    g.rowAlong = mean(rowSums[2 * r], rowSums[2 * r + 1]);
    g.columnAlong = mean(columnSums[2 * r], columnSums[2 * r + 1]);
    g.ok = axis_grid(g.rows, g.rowAlong, g.ys) && axis_grid(g.columns, g.columnAlong, g.xs);
  }
  // The rules are the narrow ones of the two: when both colours make a grid
  // of one pitch (light cells between dark rules, or dark cells between
  // light rules), the mean luma over one period of the dark grid's rows (its
  // lattice folded, inside the grid) is darker than its middle for less than
  // half the period where the rules are dark. Otherwise the stronger grid,
  // dark unless light is far stronger.
  const auto strength = [](const Ruling& g) { return g.ys.strength + g.xs.strength; };
  if (!rulings[0].ok && !rulings[1].ok) return false;
  int chosen = !rulings[0].ok || (rulings[1].ok && strength(rulings[1]) > kLightShare * strength(rulings[0])) ? 1 : 0;
  if (rulings[0].ok && rulings[1].ok &&
      std::fabs(rulings[0].ys.pitch - rulings[1].ys.pitch) <= 0.05 * rulings[0].ys.pitch) {
    const AxisGrid& a = rulings[0].ys;
    const AxisGrid& b = rulings[0].xs;
    constexpr int kBins = kFoldBins;
    double sum[kBins] = {}, count[kBins] = {};
    const double x0 = std::max(0.0, b.position(b.first) - offset), x1 = std::min(width - 1.0, b.position(b.last) - offset);
    const double y0 = a.position(a.first) - offset, y1 = a.position(a.last) - offset;
    // Rows in blocks on the pool, each with sums of its own (whole numbers,
    // so the blocks add up exactly).
    const int32_t firstRow = std::max(0, static_cast<int32_t>(y0)), lastRow = std::min(height - 1, static_cast<int32_t>(y1));
    const int32_t firstColumn = static_cast<int32_t>(x0), lastColumn = static_cast<int32_t>(x1);
    const int64_t foldRows = std::max(0, lastRow - firstRow + 1);
    std::vector<std::array<double, 2 * kBins>> parts(static_cast<size_t>(ParallelWorkerCount(foldRows)));
    ParallelFor(pool, foldRows, [&](uint32_t worker, int64_t begin, int64_t end) {
      std::array<double, 2 * kBins>& part = parts[worker];
      part.fill(0);
      std::vector<int32_t> bins(lastColumn >= firstColumn ? static_cast<size_t>((lastColumn - firstColumn) / 2 + 1) : 0);
      for (int32_t y = firstRow + static_cast<int32_t>(begin); y < firstRow + end; ++y) {
        // Each pixel's bin first, then the luma of each stretch of one bin.
        int32_t* bin = bins.data();
        fold_bins(y, firstColumn, static_cast<int32_t>(bins.size()), t, offset, a.phase, a.pitch, bin);
        const uint8_t* row = l + static_cast<size_t>(y) * w;
        const size_t n = bins.size();
        for (size_t k = 0; k < n;) {
          const int32_t b = bin[k];
          uint32_t sum = 0;
          const size_t from = k;
          for (; k < n && bin[k] == b; ++k) sum += row[static_cast<size_t>(firstColumn) + 2 * k];
          part[static_cast<size_t>(b)] += sum, part[static_cast<size_t>(kBins + b)] += static_cast<double>(k - from);
        }
      }
    });
    for (const auto& part : parts)
      for (int i = 0; i < kBins; ++i) sum[i] += part[static_cast<size_t>(i)], count[i] += part[static_cast<size_t>(kBins + i)];
    // Only the bins some pixel fell in: on a level page with a whole-pixel
    // pitch the rows fill just `pitch` of them.
    double lo = 1e300, hi = -1e300, mean[kBins] = {};
    int filled = 0;
    for (int i = 0; i < kBins; ++i) {
      if (count[i] == 0) continue;
      mean[i] = sum[i] / count[i];
      lo = std::min(lo, mean[i]), hi = std::max(hi, mean[i]);
      ++filled;
    }
    int dark = 0;
    for (int i = 0; i < kBins; ++i) dark += count[i] > 0 && mean[i] < (lo + hi) / 2;
    chosen = 2 * dark > filled ? 1 : 0;
  }
  Ruling& ruling = rulings[chosen];
  std::vector<double>& rowProfile = ruling.rows;
  std::vector<double>& columnProfile = ruling.columns;
  const std::vector<double>& rowLengths = ruling.rowLengths;
  const std::vector<double>& columnLengths = ruling.columnLengths;
  const AxisGrid& ys = ruling.ys;
  const AxisGrid& xs = ruling.xs;
  reading.slope = t;
  reading.offset = offset;
  reading.rowLattice = {ys.pitch, ys.phase, ys.typical};
  reading.columnLattice = {xs.pitch, xs.phase, xs.typical};
  // Each outer line as found near its slot, and how thick it is there.
  const auto outer = [&](const AxisGrid& g, const std::vector<double>& profile, const std::vector<double>& lengths,
                         int32_t slot, double& thickness) {
    int32_t at = static_cast<int32_t>(std::lround(g.position(slot)));
    evidence_near(profile, g.position(slot), reach_of(g.pitch), &at);
    thickness = profile[static_cast<size_t>(at)] > 0 ? lengths[static_cast<size_t>(at)] / profile[static_cast<size_t>(at)] : 1;
    return static_cast<double>(at);
  };
  double rowThickness[2], columnThickness[2];
  double top = outer(ys, rowProfile, rowLengths, ys.first, rowThickness[0]) - offset;
  double bottom = outer(ys, rowProfile, rowLengths, ys.last, rowThickness[1]) - offset;
  double left = outer(xs, columnProfile, columnLengths, xs.first, columnThickness[0]) - offset;
  double right = outer(xs, columnProfile, columnLengths, xs.last, columnThickness[1]) - offset;
  // Cells beyond the outermost line (a rule as light as the paper, such as a
  // white frame round dark fabric): the band of a pitch outside the line is
  // filled when most of it stands out from the paper a pitch further on.
  const auto band = [&](bool rows, double from, double to, std::vector<int16_t>& out) {
    BandSamples([&](size_t i) { return l[i]; }, width, height, t, rows ? left : top, rows ? right : bottom, rows,
                from, to, out);
  };
  const auto widen = [&](bool rows, double& line, double pitch, double outward) -> int32_t {
    std::vector<int16_t> inner, paper;
    band(rows, line + outward * 0.2 * pitch, line + outward * 0.8 * pitch, inner);
    band(rows, line + outward * 1.2 * pitch, line + outward * 1.8 * pitch, paper);
    if (inner.size() < 16 || paper.size() < 16) return 0;
    std::nth_element(paper.begin(), paper.begin() + static_cast<std::ptrdiff_t>(paper.size() / 2), paper.end());
    const int32_t level = paper[paper.size() / 2];
    size_t off = 0;
    for (int16_t v : inner) off += std::abs(v - level) > kPaperContrast;
    if (off < kFilledShare * static_cast<double>(inner.size())) return 0;
    line += outward * pitch;
    return 1;
  };
  reading.cellsDown = ys.last - ys.first + widen(true, top, ys.pitch, -1) + widen(true, bottom, ys.pitch, 1);
  reading.cellsAcross = xs.last - xs.first + widen(false, left, xs.pitch, -1) + widen(false, right, xs.pitch, 1);
  reading.lines = {top, bottom, left, right};
  reading.thickness = {rowThickness[0], rowThickness[1], columnThickness[0], columnThickness[1]};
  reading.value = value;
  rect_of_lines(reading, width, height);
  *pitch = static_cast<int32_t>(std::lround((ys.pitch + xs.pitch) / 2));
  reading.rows = std::move(rowProfile);
  reading.columns = std::move(columnProfile);
  return out.right > out.left && out.bottom > out.top;
}

// Rules lost inside the grid (thin dark rules on dark cells, light ones on
// bright cells, whose luma hardly differs from the cells'): cells go on past
// a side of the lines' rectangle. The band from a fifth to four fifths of a
// pitch beyond the side is at least half off the paper (the median luma of
// the picture's outer ring), where a whole grid has its margin.
bool cells_past_grid(const uint8_t* rgba, int32_t width, int32_t height, const GridLineReading& g) {
  const auto luma = [&](int32_t x, int32_t y) {
    const uint8_t* p = rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
  };
  std::vector<int32_t> ring;
  for (int32_t y = 0; y < height; y += 4)
    for (int32_t x = 0; x < width; x += 4)
      if (x < kRing || y < kRing || x >= width - kRing || y >= height - kRing) ring.push_back(luma(x, y));
  if (ring.empty()) return false;
  std::nth_element(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2), ring.end());
  const int32_t paper = ring[ring.size() / 2];
  const double pitch = (g.rowLattice.pitch + g.columnLattice.pitch) / 2;
  const auto near = static_cast<int32_t>(std::lround(0.2 * pitch)), far = static_cast<int32_t>(std::lround(0.8 * pitch));
  // One side: depth d beyond it (outward), its length sampled every other pixel.
  const auto off_paper = [&](bool rows, int32_t side, int32_t outward) {
    int64_t samples = 0, off = 0;
    for (int32_t d = near; d <= far; ++d) {
      const int32_t at = side + outward * d;
      if (at < 0 || at >= (rows ? height : width)) return false;
      const int32_t from = rows ? g.rect.left : g.rect.top, to = rows ? g.rect.right : g.rect.bottom;
      for (int32_t a = from; a <= to; a += 2) {
        ++samples;
        off += std::abs((rows ? luma(a, at) : luma(at, a)) - paper) > kPaperContrast;
      }
    }
    return samples > 0 && 2 * off >= samples;
  };
  return off_paper(true, g.rect.top, -1) || off_paper(true, g.rect.bottom, 1) || off_paper(false, g.rect.left, -1) ||
         off_paper(false, g.rect.right, 1);
}

// The cells between a reading's outer lines.
int64_t cells_of(const GridLineReading& g) { return int64_t{g.cellsAcross} * g.cellsDown; }

}  // namespace

bool ReadGridLines(const uint8_t* rgba, int32_t width, int32_t height, GridLineReading& reading) {
  bool read = false;
  try {
    read = read_grid_lines(rgba, width, height, reading, RuleValue::kLuma);
    if (read && !cells_past_grid(rgba, width, height, reading)) return true;
  } catch (const std::bad_alloc&) {
    return false;  // no working memory: no reading, the designed results stand
  }
  // The rules read from the pixels' brightest channel (dark rules) and from
  // their darkest (light rules): taken where one spans more cells of the
  // same pitch round the grid read so far, or where the luma found no grid
  // of square cells and one of them does (the luma's lattice fitted to
  // symbol strokes on one axis).
  const auto square = [](const GridLineReading& g) {
    const double a = g.columnLattice.pitch, b = g.rowLattice.pitch;
    return std::fabs(a - b) <= kSamePitch * (a + b) / 2;
  };
  const bool base = read && square(reading);
  bool taken = false;
  try {
    for (const RuleValue value : {RuleValue::kBrightest, RuleValue::kDarkest}) {
      GridLineReading other;
      if (!read_grid_lines(rgba, width, height, other, value)) continue;
      if (!base && !taken && read && !square(other)) continue;
      if (base || taken) {
        const auto same = [](const LatticeAxis& a, const LatticeAxis& b) {
          return std::fabs(a.pitch - b.pitch) <= kSamePitch * b.pitch;
        };
        const int32_t slack = std::max(4, reading.pitch / 2);
        const BorderRect& a = other.rect;
        const BorderRect& b = reading.rect;
        const bool round = a.left <= b.left + slack && a.top <= b.top + slack && a.right >= b.right - slack &&
                           a.bottom >= b.bottom - slack;
        if (!same(other.rowLattice, reading.rowLattice) || !same(other.columnLattice, reading.columnLattice) ||
            !round || cells_of(other) <= cells_of(reading))
          continue;
      }
      reading = std::move(other);
      reading.fromChannels = true;
      taken = true;
    }
  } catch (const std::bad_alloc&) {
    // no working memory for the second readings: the first stands
  }
  return read || taken;
}

bool TakeCellsPastLines(const uint8_t* rgba, int32_t width, int32_t height, GridLineReading& g) {
  const auto value_at = [&](size_t i) {
    const uint8_t* p = rgba + i * 4;
    switch (g.value) {
      case RuleValue::kBrightest: return std::max({p[0], p[1], p[2]});
      case RuleValue::kDarkest: return std::min({p[0], p[1], p[2]});
      case RuleValue::kLuma: break;
    }
    return static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
  };
  std::vector<uint8_t> ring;
  for (int32_t y = 0; y < height; y += 4)
    for (int32_t x = 0; x < width; x += 4)
      if (x < kRing || y < kRing || x >= width - kRing || y >= height - kRing)
        ring.push_back(value_at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)));
  if (ring.empty()) return false;
  std::nth_element(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2), ring.end());
  const int32_t paper = ring[ring.size() / 2];
  std::vector<int16_t> samples;
  const auto filled = [&](int side, double from, double to) {
    const bool rows = side < 2;
    BandSamples(value_at, width, height, g.slope, rows ? g.lines[2] : g.lines[0], rows ? g.lines[3] : g.lines[1], rows,
                from, to, samples);
    if (samples.size() < 16) return -1;
    size_t off = 0;
    for (int16_t v : samples) off += std::abs(v - paper) > kPaperContrast;
    return off >= kFilledShare * static_cast<double>(samples.size()) ? 1 : 0;
  };
  bool moved = false;
  for (int side = 0; side < 4; ++side) {
    const double pitch = side < 2 ? g.rowLattice.pitch : g.columnLattice.pitch;
    const double outward = side % 2 == 0 ? -1 : 1;
    int32_t bands = 0;
    int state = 0;
    while ((state = filled(side, g.lines[side] + outward * (bands + 0.2) * pitch,
                           g.lines[side] + outward * (bands + 0.8) * pitch)) == 1)
      ++bands;
    if (state < 0 || bands == 0) continue;
    g.lines[side] += outward * bands * pitch;
    (side < 2 ? g.cellsDown : g.cellsAcross) += bands;
    moved = true;
  }
  if (moved) rect_of_lines(g, width, height);
  return moved;
}

bool SettleOnGridLines(const uint8_t* rgba, int32_t width, int32_t height, bool found, BorderRect& rect) {
  GridLineReading g;
  if (!ReadGridLines(rgba, width, height, g)) return found;
  // Where the lines' rectangle replaces the designed one, it takes in the
  // rows of cells past its outer lines whose rules were lost as well.
  if (!found) {
    TakeCellsPastLines(rgba, width, height, g);
    rect = g.rect;
    return true;
  }
  // A rectangle round the whole grid and within the usual tolerance of its
  // outer lines on every side (a frame a few pixels out) is held to
  // kHugSlack of them where the gap is paper: the lines' rectangle is read to
  // their outer edge.
  const int32_t near = std::max(4, g.pitch / 2);
  // The rules read again from the channels found what the luma lost inside
  // the grid; a designed rectangle within max(4, half a pitch) of their
  // outer lines on every side stands (their far lines may lie a few pixels
  // off).
  if (g.fromChannels && std::abs(rect.left - g.rect.left) <= near && std::abs(rect.top - g.rect.top) <= near &&
      std::abs(rect.right - g.rect.right) <= near && std::abs(rect.bottom - g.rect.bottom) <= near)
    return true;
  const bool hugs = rect.left <= g.rect.left && rect.top <= g.rect.top && rect.right >= g.rect.right &&
                    rect.bottom >= g.rect.bottom && g.rect.left - rect.left <= near && g.rect.top - rect.top <= near &&
                    rect.right - g.rect.right <= near && rect.bottom - g.rect.bottom <= near;
  const int32_t tol = hugs ? kHugSlack : near;
  // The grid continues between two positions of a profile (sheared
  // positions) when at least half of its lattice slots there carry a line of
  // kBandLineShare of the grid's typical line: weak rules of a blurred chart
  // do, margin numbers, a header or a footer do not.
  auto lines_between = [&](const std::vector<double>& profile, const LatticeAxis& axis, double from, double to) {
    const double lo = std::min(from, to) + g.offset, hi = std::max(from, to) + g.offset;
    const int32_t reach = reach_of(axis.pitch);
    int32_t slots = 0, ruled = 0;
    for (double k = std::ceil((lo - axis.phase) / axis.pitch); axis.phase + k * axis.pitch <= hi; ++k) {
      ++slots;
      ruled += evidence_near(profile, axis.phase + k * axis.pitch, reach) >= kBandLineShare * axis.typical;
    }
    return slots > 0 && 2 * ruled >= slots;
  };
  const double midX = (g.rect.left + g.rect.right) / 2.0, midY = (g.rect.top + g.rect.bottom) / 2.0;
  // A side is unfilled when the rectangle reaches past the grid by more than
  // tol with no line there; at the picture's edge, where an outer line cannot
  // be told, by a pitch and a half at least.
  // Cells right inside a side (a blurred chart whose rules the grid reading
  // lost): most of the pitch-wide strip there stands out from the paper, the
  // colour of the picture's top-left pixel.
  const auto luma = [&](int32_t x, int32_t y) {
    const uint8_t* p = rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
  };
  const int32_t paper = luma(0, 0);
  const auto cells_inside = [&](int32_t side, int32_t grid, bool rows, int32_t depth) {
    const int32_t inward = side < grid ? 1 : -1;
    int64_t samples = 0, off = 0;
    for (int32_t d = 0; d < depth; ++d) {
      const int32_t at = side + inward * d;
      if (at < 0 || at >= (rows ? height : width)) break;
      const int32_t from = rows ? rect.left : rect.top, to = rows ? rect.right : rect.bottom;
      for (int32_t a = from; a <= to; a += 2) {
        ++samples;
        off += std::abs((rows ? luma(a, at) : luma(at, a)) - paper) > kPaperContrast;
      }
    }
    return samples > 0 && 2 * off >= samples;
  };
  auto unfilled = [&](int32_t side, int32_t grid, bool rows, int32_t edge) {
    const int32_t gap = std::abs(side - grid);
    if (gap <= tol || (side == edge && gap < g.pitch * 3 / 2)) return false;
    // A hugging frame's gap is paper in its outer half (the inner half may
    // hold a blurred outer line's edge).
    if (cells_inside(side, grid, rows, hugs ? gap / 2 : g.pitch)) return false;
    const int32_t inward = side < grid ? 2 : -2;
    const double a = side, b = grid - inward;
    return rows ? !lines_between(g.rows, g.rowLattice, a - midX * g.slope, b - midX * g.slope)
                : !lines_between(g.columns, g.columnLattice, a + midY * g.slope, b + midY * g.slope);
  };
  const bool left = rect.left < g.rect.left && unfilled(rect.left, g.rect.left, false, 0);
  const bool right = rect.right > g.rect.right && unfilled(rect.right, g.rect.right, false, width - 1);
  const bool top = rect.top < g.rect.top && unfilled(rect.top, g.rect.top, true, 0);
  const bool bottom = rect.bottom > g.rect.bottom && unfilled(rect.bottom, g.rect.bottom, true, height - 1);
  // A rectangle that cuts the grid (a frame found inside filled cells): the
  // grid's outer lines lie past a side by more than kCutSlack, and more than
  // a tilted outer line climbs along the side (a frame inside the corners of
  // a tilted page keeps to the outer lines).
  const double climbX = std::fabs(g.slope) * (g.rect.bottom - g.rect.top);
  const double climbY = std::fabs(g.slope) * (g.rect.right - g.rect.left);
  const bool cut = rect.left > g.rect.left + kCutSlack + climbX || rect.top > g.rect.top + kCutSlack + climbY ||
                   rect.right < g.rect.right - kCutSlack - climbX || rect.bottom < g.rect.bottom - kCutSlack - climbY;
  if (left || right || top || bottom || cut) {
    TakeCellsPastLines(rgba, width, height, g);
    rect = g.rect;
  }
  return true;
}

}  // namespace tavrin::ext::grid
