// Where the cells of a tilted page lie: the picked lines are straight rows and
// columns near the rules' mean positions, while a rule of a page turned by a
// small angle moves across by its distance along the page times the angle.
// Each axis's rules are followed through strips of the picture from the
// grid's middle outwards, their offsets fitted by a straight line, and the
// strips moved back onto the middle one read as an even lattice.
#include <algorithm>
#include <cmath>

#include "core/parallel.hpp"
#include "grid/cells/cells.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid {

namespace {

constexpr double kMaxTilt = 0.03;        // about 1.7 degrees
constexpr double kStepTilt = 0.0262;     // 1.5 degrees: how far a rule moves between strips
constexpr double kLeastDrift = 1.0;      // pixels at the grid's ends before the cells move
constexpr int32_t kMostStrips = 32;
constexpr double kPitchReach = 0.04;     // of the picked lines' mean pitch

// How well strip a's profile matches strip b's moved by d, over u0 .. u1.
double match_score(const std::vector<double>& a, const std::vector<double>& b, int32_t d, int32_t u0, int32_t u1) {
  double s = 0;
  const auto n = static_cast<int32_t>(a.size());
  for (int32_t u = std::max(u0, -d); u < std::min(u1, n - d); ++u)
    s += a[static_cast<std::size_t>(u + d)] * b[static_cast<std::size_t>(u)];
  return s;
}

// The move of strip a against strip b in [-reach, reach] where they match
// best, to a fraction of a pixel; false when it peaks at the window's edge.
bool best_move(const std::vector<double>& a, const std::vector<double>& b, int32_t u0, int32_t u1, int32_t reach,
               double& move) {
  std::vector<double> scores(static_cast<std::size_t>(2 * reach + 1));
  std::size_t best = 0;
  for (int32_t d = -reach; d <= reach; ++d) {
    const auto i = static_cast<std::size_t>(d + reach);
    scores[i] = match_score(a, b, d, u0, u1);
    if (scores[i] > scores[best]) best = i;
  }
  if (best == 0 || best + 1 == scores.size() || scores[best] <= 0) return false;
  const double l = scores[best - 1], m = scores[best], r = scores[best + 1];
  const double curve = l - 2 * m + r;
  move = double(best) - reach + (curve < 0 ? 0.5 * (l - r) / curve : 0.0);
  return true;
}

// The even lattice of lines + 1 rules (first at origin, pitch apart) that the
// straightened profile holds most strongly, near the picked lines' ends:
// printed grids are even, so a line picked off its rule on a smeared profile
// does not move its cells.
void fit_lattice(const std::vector<double>& profile, const std::vector<int32_t>& lines, LineDrift& fit) {
  const auto n = static_cast<int32_t>(lines.size()) - 1;
  const double pitch0 = double(lines.back() - lines.front()) / n;
  const auto size = static_cast<int32_t>(profile.size());
  const auto at = [&](double u) {
    const auto i = static_cast<int32_t>(std::floor(u));
    if (i < 0 || i + 1 >= size) return 0.0;
    const double f = u - i;
    return profile[static_cast<std::size_t>(i)] * (1 - f) + profile[static_cast<std::size_t>(i) + 1] * f;
  };
  const auto score = [&](double origin, double pitch) {
    double s = 0;
    for (int32_t i = 0; i <= n; ++i) s += at(origin + i * pitch);
    return s;
  };
  // Rules darker or lighter than the cells: the stronger comb. The picked
  // ends of a tilted grid are its bounding box, a few per cent wider than
  // the grid: coarse steps over that, then fine ones round the best.
  double best = 0, bestOrigin = lines.front(), bestPitch = pitch0;
  const auto search = [&](double pitchFrom, double pitchTo, double pitchStep, double originReach, double originStep,
                          bool nearBest) {
    const double centreOrigin = bestOrigin;
    for (double pitch = pitchFrom; pitch <= pitchTo; pitch += pitchStep) {
      double from = lines.front() - pitch0 / 2, to = lines.back() - n * pitch + pitch0 / 2;
      if (nearBest) from = centreOrigin - originReach, to = centreOrigin + originReach;
      for (double origin = from; origin <= to; origin += originStep) {
        const double s = std::fabs(score(origin, pitch));
        if (s > best) best = s, bestOrigin = origin, bestPitch = pitch;
      }
    }
  };
  search(pitch0 * (1 - kPitchReach), pitch0 * (1 + kPitchReach), 1.0 / n, 0, 0.5, false);
  const double coarse = bestPitch;
  search(coarse - 1.0 / n, coarse + 1.0 / n, 0.1 / n, 0.5, 0.125, true);
  fit.origin = bestOrigin;
  fit.pitch = bestPitch;
}

// The drift of one axis's lines from the luma sums of its strips (profiles[s]
// across the lines, strip s centred at along[s]).
LineDrift fit_axis(const std::vector<std::vector<int64_t>>& profiles, const std::vector<double>& along,
                   const std::vector<int32_t>& lines, double cell, double middle, double halfExtent,
                   std::vector<double>& straight) {
  LineDrift fit;
  fit.middle = middle;
  const std::size_t strips = profiles.size();
  if (strips < 3 || lines.size() < 3) return fit;
  const int32_t k = std::max(2, round_half_away(cell / 5));
  std::vector<std::vector<double>> high(strips);
  for (std::size_t s = 0; s < strips; ++s) {
    const std::vector<int64_t>& p = profiles[s];
    const auto n = static_cast<int32_t>(p.size());
    high[s].assign(p.size(), 0.0);
    for (int32_t u = k; u + k < n; ++u)
      high[s][static_cast<std::size_t>(u)] =
          double(2 * p[static_cast<std::size_t>(u)] - p[static_cast<std::size_t>(u - k)] -
                 p[static_cast<std::size_t>(u + k)]);
  }
  // Each strip against the one before it, from the middle outwards: offsets
  // from the middle strip.
  std::size_t first = 0;
  for (std::size_t s = 1; s < strips; ++s)
    if (std::fabs(along[s] - middle) < std::fabs(along[first] - middle)) first = s;
  std::vector<double> offset(strips, 0.0);
  std::vector<bool> found(strips, false);
  found[first] = true;
  const int32_t u0 = std::max(0, lines.front()), u1 = lines.back() + 1;
  for (int dir : {-1, 1}) {
    std::size_t prev = first;
    for (auto s = static_cast<int64_t>(first) + dir; s >= 0 && s < static_cast<int64_t>(strips); s += dir) {
      const auto i = static_cast<std::size_t>(s);
      const int32_t reach = 1 + static_cast<int32_t>(std::ceil(std::fabs(along[i] - along[prev]) * kStepTilt));
      double move = 0;
      if (!best_move(high[i], high[prev], u0, u1, reach, move)) break;
      offset[i] = offset[prev] + move;
      found[i] = true;
      prev = i;
    }
  }
  // Least squares over the strips followed.
  double n = 0, st = 0, so = 0, stt = 0, sto = 0;
  for (std::size_t s = 0; s < strips; ++s) {
    if (!found[s]) continue;
    const double t = along[s] - middle;
    n += 1, st += t, so += offset[s], stt += t * t, sto += t * offset[s];
  }
  if (n < 3) return fit;
  const double det = n * stt - st * st;
  if (det <= 0) return fit;
  const double b = (n * sto - st * so) / det, a = (so - b * st) / n;  // offsets from the middle strip's
  double residual = 0;
  for (std::size_t s = 0; s < strips; ++s)
    if (found[s]) {
      const double e = offset[s] - a - b * (along[s] - middle);
      residual += e * e;
    }
  // A clean tilt: most strips followed, a straight drift, a small angle.
  if (n * 2 < double(strips) || std::sqrt(residual / n) > std::max(1.0, cell / 8) || std::fabs(b) > kMaxTilt)
    return fit;
  fit.valid = true;
  fit.slope = b;
  fit.tilted = std::fabs(b) * halfExtent >= kLeastDrift;
  // The strips moved back onto the middle one: the rules as a level page
  // would show them.
  straight.assign(high[first].size(), 0.0);
  const auto width = static_cast<int64_t>(straight.size());
  for (std::size_t s = 0; s < strips; ++s) {
    const int64_t shift = round_half_away(b * (along[s] - middle));
    for (int64_t u = 0; u < width; ++u)
      if (u + shift >= 0 && u + shift < width)
        straight[static_cast<std::size_t>(u)] += high[s][static_cast<std::size_t>(u + shift)];
  }
  return fit;
}

}  // namespace

GridDrift MeasureGridDrift(const Picture& src, const std::vector<int32_t>& X, const std::vector<int32_t>& Y) {
  GridDrift drift;
  if (X.size() < 4 || Y.size() < 4 || X.front() >= X.back() || Y.front() >= Y.back()) return drift;
  const int32_t x0 = std::max(0, X.front()), x1 = std::min(src.width, X.back());
  const int32_t y0 = std::max(0, Y.front()), y1 = std::min(src.height, Y.back());
  if (x1 - x0 < 8 || y1 - y0 < 8) return drift;
  const double cellW = double(X.back() - X.front()) / double(X.size() - 1);
  const double cellH = double(Y.back() - Y.front()) / double(Y.size() - 1);
  // Strips thin enough that a rule moves less than half a cell from one to
  // the next at the largest tilt followed.
  const auto strip_size = [](double cell, int32_t extent) {
    const double most = std::max(16.0, 0.5 * (cell / 2 - 1) / kStepTilt);
    const double least = double(extent) / kMostStrips;
    return std::max(8, static_cast<int32_t>(std::max(least, std::min(most, double(extent) / 3))));
  };
  const int32_t rowStrip = strip_size(cellW, y1 - y0), columnStrip = strip_size(cellH, x1 - x0);
  const int32_t rowStrips = (y1 - y0) / rowStrip, columnStrips = (x1 - x0) / columnStrip;
  if (rowStrips < 3 || columnStrips < 3) return drift;
  // Column profiles of each strip of rows (the vertical lines), row profiles
  // of each strip of columns (the horizontal lines). A worker sums columns
  // only for the strips its rows fall in; those are added up after.
  const auto strip_of = [&](int64_t y) -> int64_t {
    return y >= y0 && y < y0 + int64_t{rowStrips} * rowStrip ? (y - y0) / rowStrip : -1;
  };
  const auto workers = static_cast<std::size_t>(ParallelWorkerCount(src.height));
  struct Part {
    int64_t first = 0;
    std::vector<std::vector<int64_t>> sums;
  };
  std::vector<Part> parts(workers);
  std::vector<std::vector<int64_t>> rowSums(static_cast<std::size_t>(columnStrips),
                                            std::vector<int64_t>(static_cast<std::size_t>(src.height), 0));
  ParallelFor(src.height, FanOut::AllThreads, [&](uint32_t worker, int64_t begin, int64_t end) {
    Part& mine = parts[worker];
    for (int64_t y = begin; y < end; ++y) {
      const int64_t rs = strip_of(y);
      int64_t* across = nullptr;
      if (rs >= 0) {
        if (mine.sums.empty()) mine.first = rs;
        while (static_cast<int64_t>(mine.sums.size()) <= rs - mine.first)
          mine.sums.emplace_back(static_cast<std::size_t>(src.width), 0);
        across = mine.sums[static_cast<std::size_t>(rs - mine.first)].data();
      }
      for (int32_t x = 0; x < src.width; ++x) {
        const uint8_t* p = src.at(x, y);
        const int64_t luma = 299 * p[0] + 587 * p[1] + 114 * p[2];
        if (across != nullptr) across[x] += luma;
        if (x >= x0 && x < x1) {
          const int32_t cs = (x - x0) / columnStrip;
          if (cs < columnStrips) rowSums[static_cast<std::size_t>(cs)][static_cast<std::size_t>(y)] += luma;
        }
      }
    }
  });
  std::vector<std::vector<int64_t>> columnSums(static_cast<std::size_t>(rowStrips),
                                               std::vector<int64_t>(static_cast<std::size_t>(src.width), 0));
  for (const Part& part : parts)
    for (std::size_t k = 0; k < part.sums.size(); ++k)
      for (std::size_t x = 0; x < part.sums[k].size(); ++x)
        columnSums[static_cast<std::size_t>(part.first) + k][x] += part.sums[k][x];
  std::vector<double> rowCentres, columnCentres;
  for (int32_t s = 0; s < rowStrips; ++s) rowCentres.push_back(y0 + (s + 0.5) * rowStrip);
  for (int32_t s = 0; s < columnStrips; ++s) columnCentres.push_back(x0 + (s + 0.5) * columnStrip);
  std::vector<double> straightX, straightY;
  drift.vertical = fit_axis(columnSums, rowCentres, X, cellW, 0.5 * (y0 + y1), 0.5 * (y1 - y0), straightX);
  drift.horizontal = fit_axis(rowSums, columnCentres, Y, cellH, 0.5 * (x0 + x1), 0.5 * (x1 - x0), straightY);
  if (drift.moves_cells()) {
    fit_lattice(straightX, X, drift.vertical);
    fit_lattice(straightY, Y, drift.horizontal);
  }
  return drift;
}

bool GridDrift::moves_cells() const noexcept {
  return (vertical.tilted || horizontal.tilted) && vertical.valid && horizontal.valid;
}

}  // namespace tavrin::ext::grid
