#include "grid/lines/rule_slope.hpp"

#include <algorithm>
#include <cmath>

#include "core/parallel.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The coarse search in tenths of a degree, then hundredths round the best;
// each step's angles scored by `score` over a list, the first best kept.
template <class Score>
double search_slope(double maxDegrees, double zeroScore, Score&& score) {
  double best = 0, bestScore = zeroScore;
  const auto search = [&](double from, double to, double step) {
    std::vector<double> angles, scores;
    for (int32_t i = 0; from + i * step <= to + step / 2; ++i) angles.push_back(from + i * step);
    score(angles, scores);
    for (size_t i = 0; i < angles.size(); ++i)
      if (scores[i] > bestScore) bestScore = scores[i], best = angles[i];
  };
  search(-maxDegrees, maxDegrees, 0.1);
  const double coarse = best;
  search(coarse - 0.1, coarse + 0.1, 0.01);
  return std::round(best * 100) / 100;
}

}  // namespace

SlopeShifts::SlopeShifts(double slope, int32_t n) : slope_(slope), shift_(static_cast<size_t>(std::max(n, 0))) {
  for (int32_t i = 0; i < n; ++i) {
    const double c = i * slope, whole = std::floor(c), part = c - whole;
    shift_[static_cast<size_t>(i)] =
        std::fabs(part - 0.5) < 1e-6 ? kTie : static_cast<int32_t>(whole) + (part > 0.5 ? 1 : 0);
  }
}

double SlopeOfRules(const std::vector<RulePoint>& points, int32_t width, int32_t height, double maxDegrees) {
  return SlopeOfRules({&points}, width, height, maxDegrees, nullptr);
}

double SlopeOfRules(const std::vector<const std::vector<RulePoint>*>& sets, int32_t width, int32_t height,
                    double maxDegrees, WorkerPool* pool) {
  size_t total = 0;
  for (const std::vector<RulePoint>* s : sets) total += s->size();
  if (total == 0 || width < 1 || height < 1) return 0;
  // The points by column, and by blocks of kBlock columns the rows they
  // hold with their counts: at a slope every column moves by a whole number
  // of rows (SlopeShifts) but at a tie, and the columns of a block by the
  // same number but where that number steps (at most once in a block, the
  // slope being under 1 / kBlock), so a block adds its rows at once and only
  // the columns moving otherwise are taken back and added point by point.
  // Points outside the picture are added on their own.
  constexpr int32_t kBlock = 16;
  const auto columns = static_cast<size_t>(width);
  std::vector<uint32_t> start(columns + 1, 0);
  std::vector<RulePoint> loose;
  const auto inside = [&](const RulePoint& p) { return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height; };
  for (const std::vector<RulePoint>* s : sets)
    for (const RulePoint& p : *s) {
      if (inside(p)) ++start[static_cast<size_t>(p.x) + 1];
      else loose.push_back(p);
    }
  for (size_t x = 0; x < columns; ++x) start[x + 1] += start[x];
  std::vector<int32_t> ys(start[columns]);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const std::vector<RulePoint>* s : sets)
      for (const RulePoint& p : *s)
        if (inside(p)) ys[fill[static_cast<size_t>(p.x)]++] = p.y;
  }
  struct RowCount {
    int32_t row, count;
  };
  const size_t blocks = (columns + kBlock - 1) / kBlock;
  std::vector<uint32_t> blockStart(blocks + 1, 0);
  std::vector<RowCount> blockRows;
  {
    std::vector<int32_t> count(static_cast<size_t>(height), 0);
    for (size_t j = 0; j < blocks; ++j) {
      const size_t from = start[j * kBlock], to = start[std::min(columns, (j + 1) * kBlock)];
      int32_t lo = height, hi = -1;
      for (size_t k = from; k < to; ++k) ++count[static_cast<size_t>(ys[k])], lo = std::min(lo, ys[k]), hi = std::max(hi, ys[k]);
      for (int32_t y = lo; y <= hi; ++y)
        if (int32_t& c = count[static_cast<size_t>(y)]; c != 0) blockRows.push_back({y, c}), c = 0;
      blockStart[j + 1] = static_cast<uint32_t>(blockRows.size());
    }
  }
  // The sum of squared counts of the rows sloped by degrees.
  const auto score = [&](double degrees, std::vector<int32_t>& bins) {
    const double slope = std::tan(degrees * kPi / 180.0);
    const int32_t offset = static_cast<int32_t>(std::ceil(std::fabs(slope) * width)) + 1;
    bins.assign(static_cast<size_t>(height) + 2 * static_cast<size_t>(offset), 0);
    const auto n = static_cast<int64_t>(bins.size());
    const auto add = [&](int64_t row, int32_t count) {
      if (row >= 0 && row < n) bins[static_cast<size_t>(row)] += count;
    };
    const SlopeShifts shifts(slope, width);
    for (size_t j = 0; j < blocks; ++j) {
      const auto c0 = static_cast<int32_t>(j * kBlock), c1 = static_cast<int32_t>(std::min(columns, (j + 1) * kBlock));
      // The block's most common shift (the first or the last column's).
      int32_t first = 0, last = 0, same = 0;
      const bool whole = shifts.shift(c0, first) && shifts.shift(c1 - 1, last);
      for (int32_t c = c0; c < c1; ++c) {
        int32_t k = 0;
        same += shifts.shift(c, k) && k == first ? 1 : 0;
      }
      const int32_t base = 2 * same >= c1 - c0 || !whole ? first : last;
      const int64_t at = int64_t{offset} - base;
      for (uint32_t e = blockStart[j]; e < blockStart[j + 1]; ++e) add(blockRows[e].row + at, blockRows[e].count);
      if (whole && first == last && same == c1 - c0) continue;
      for (int32_t c = c0; c < c1; ++c) {
        int32_t k = 0;
        if (shifts.shift(c, k) && k == base) continue;
        for (uint32_t q = start[static_cast<size_t>(c)]; q < start[static_cast<size_t>(c) + 1]; ++q)
          add(ys[q] + at, -1), add(shifts.minus(ys[q], c) + offset, 1);
      }
    }
    for (const RulePoint& p : loose) add(shifts.minus(p.y, p.x) + offset, 1);
    double sum = 0;
    for (int32_t v : bins) sum += static_cast<double>(v) * v;
    return sum;
  };
  std::vector<int32_t> zeroBins;
  const double zero = score(0, zeroBins);
  return search_slope(maxDegrees, zero, [&](const std::vector<double>& angles, std::vector<double>& scores) {
    scores.assign(angles.size(), 0);
    const auto block = [&](int64_t begin, int64_t end) {
      std::vector<int32_t> bins;
      for (int64_t i = begin; i < end; ++i) scores[static_cast<size_t>(i)] = score(angles[static_cast<size_t>(i)], bins);
    };
    if (pool == nullptr) block(0, static_cast<int64_t>(angles.size()));
    else ParallelFor(*pool, static_cast<int64_t>(angles.size()), [&](uint32_t, int64_t b, int64_t e) { block(b, e); });
  });
}

std::vector<RulePoint> ThinRunCentres(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                      int32_t maxThickness, int32_t step) {
  std::vector<RulePoint> points;
  for (int32_t x = 0; x < width; x += step) {
    int32_t start = -1;
    for (int32_t y = 0; y <= height; ++y) {
      const bool on = y < height && mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      if (on && start < 0) start = y;
      if (!on && start >= 0) {
        if (y - start <= maxThickness) points.push_back({x, (start + y - 1) / 2, y - start});
        start = -1;
      }
    }
  }
  return points;
}

}  // namespace tavrin::ext::grid
