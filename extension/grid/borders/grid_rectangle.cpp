#include <algorithm>
#include <cmath>

#include "grid/borders/border_estimate.hpp"
#include "grid/lines/rule_slope.hpp"

namespace tavrin::ext::grid {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kContrast = 30, kMaxThickness = 12, kMinLines = 3;
constexpr double kMaxSlope = 1.5, kLineShare = 0.5, kBandLineShare = 0.25;

// Thin lines across one direction: a pixel darker (or lighter) by kContrast
// than both pixels 3 or 6 away along the direction.
bool ridge(const std::vector<int16_t>& l, size_t i, size_t step, size_t before, size_t after) {
  const int32_t v = l[i];
  for (const size_t d : {size_t{3}, size_t{6}}) {
    if (d > before || d > after) continue;
    const int32_t a = l[i - d * step], b = l[i + d * step];
    if (v + kContrast < std::min(a, b) || v - kContrast > std::max(a, b)) return true;
  }
  return false;
}

// Positions of the lines of a profile: peaks of runs at kLineShare of the
// highest value, kept as the largest cluster whose gaps stay within three
// median gaps (a rule far off, such as a header's underline, is not the grid).
std::vector<int32_t> lines_of(const std::vector<double>& profile) {
  double top = 0;
  for (double v : profile) top = std::max(top, v);
  std::vector<int32_t> lines;
  if (top <= 0) return lines;
  const int32_t n = static_cast<int32_t>(profile.size());
  for (int32_t i = 0; i < n;) {
    if (profile[static_cast<size_t>(i)] < kLineShare * top) {
      ++i;
      continue;
    }
    int32_t j = i, peak = i;
    while (j + 1 < n && profile[static_cast<size_t>(j + 1)] >= kLineShare * top) {
      ++j;
      if (profile[static_cast<size_t>(j)] > profile[static_cast<size_t>(peak)]) peak = j;
    }
    lines.push_back(peak);
    i = j + 1;
  }
  if (lines.size() < 2) return lines;
  std::vector<int32_t> gaps;
  for (size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i] - lines[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  const int32_t limit = 3 * gaps[gaps.size() / 2];
  size_t bestFrom = 0, bestTo = 0, from = 0;
  for (size_t i = 1; i <= lines.size(); ++i) {
    if (i == lines.size() || lines[i] - lines[i - 1] > limit) {
      if (i - 1 - from > bestTo - bestFrom) bestFrom = from, bestTo = i - 1;
      from = i;
    }
  }
  return std::vector<int32_t>(lines.begin() + static_cast<std::ptrdiff_t>(bestFrom),
                              lines.begin() + static_cast<std::ptrdiff_t>(bestTo) + 1);
}

}  // namespace

bool FindGridLineRectangle(const uint8_t* rgba, int32_t width, int32_t height, BorderRect& out, int32_t* pitch) {
  GridLineReading reading;
  if (!ReadGridLines(rgba, width, height, reading)) return false;
  out = reading.rect;
  if (pitch != nullptr) *pitch = reading.pitch;
  return true;
}

bool ReadGridLines(const uint8_t* rgba, int32_t width, int32_t height, GridLineReading& reading) {
  BorderRect& out = reading.rect;
  int32_t* pitch = &reading.pitch;
  if (rgba == nullptr || width < 16 || height < 16) return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<int16_t> l(w * h);
  for (size_t i = 0; i < w * h; ++i) {
    const uint8_t* p = rgba + i * 4;
    l[i] = static_cast<int16_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
  }
  // Horizontal lines are thin down the columns; vertical ones along the rows
  // (kept transposed so both are read down columns).
  std::vector<uint8_t> across(w * h, 0), down(w * h, 0);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const size_t i = y * w + x;
      across[i] = ridge(l, i, w, y, h - 1 - y) ? 1 : 0;
      down[x * h + y] = ridge(l, i, 1, x, w - 1 - x) ? 1 : 0;
    }
  const std::vector<RulePoint> rows = ThinRunCentres(across, width, height, kMaxThickness, 1);
  const std::vector<RulePoint> columns = ThinRunCentres(down, height, width, kMaxThickness, 1);
  const double degrees = SlopeOfRules(rows, width, height, kMaxSlope);
  const double t = std::tan(degrees * kPi / 180.0);
  // Along the slope: row y' = y - x t, column x' = x + y t.
  const int32_t offset = static_cast<int32_t>(std::ceil(std::fabs(t) * std::max(width, height))) + 1;
  std::vector<double> rowProfile(h + 2 * static_cast<size_t>(offset), 0), columnProfile(w + 2 * static_cast<size_t>(offset), 0);
  for (const RulePoint& p : rows) {
    const int64_t r = std::lround(p.y - p.x * t) + offset;
    if (r >= 0 && r < static_cast<int64_t>(rowProfile.size())) rowProfile[static_cast<size_t>(r)] += 1;
  }
  for (const RulePoint& p : columns) {  // transposed: p.x is the row, p.y the column
    const int64_t c = std::lround(p.y + p.x * t) + offset;
    if (c >= 0 && c < static_cast<int64_t>(columnProfile.size())) columnProfile[static_cast<size_t>(c)] += 1;
  }
  // A line spread over two neighbouring bins counts as one.
  auto smooth = [](std::vector<double>& v) {
    std::vector<double> s(v.size(), 0);
    for (size_t i = 0; i < v.size(); ++i) s[i] = v[i] + (i > 0 ? v[i - 1] : 0) + (i + 1 < v.size() ? v[i + 1] : 0);
    v.swap(s);
  };
  smooth(rowProfile);
  smooth(columnProfile);
  reading.slope = t;
  reading.offset = offset;
  const std::vector<int32_t> ys = lines_of(rowProfile), xs = lines_of(columnProfile);
  if (static_cast<int32_t>(ys.size()) < kMinLines || static_cast<int32_t>(xs.size()) < kMinLines) return false;
  const double top = ys.front() - offset, bottom = ys.back() - offset;
  const double left = xs.front() - offset, right = xs.back() - offset;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const double yp : {top, bottom})
    for (const double xp : {left, right}) {
      const double x = (xp - yp * t) / (1 + t * t), y = yp + x * t;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  out.left = std::clamp(static_cast<int32_t>(std::floor(x0)) - 1, 0, width - 1);
  out.top = std::clamp(static_cast<int32_t>(std::floor(y0)) - 1, 0, height - 1);
  out.right = std::clamp(static_cast<int32_t>(std::ceil(x1)) + 1, 0, width - 1);
  out.bottom = std::clamp(static_cast<int32_t>(std::ceil(y1)) + 1, 0, height - 1);
  if (pitch != nullptr) {
    std::vector<int32_t> gaps;
    for (size_t i = 1; i < ys.size(); ++i) gaps.push_back(ys[i] - ys[i - 1]);
    for (size_t i = 1; i < xs.size(); ++i) gaps.push_back(xs[i] - xs[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    *pitch = gaps[gaps.size() / 2];
  }
  reading.rows = std::move(rowProfile);
  reading.columns = std::move(columnProfile);
  return out.right > out.left && out.bottom > out.top;
}

bool SettleOnGridLines(const uint8_t* rgba, int32_t width, int32_t height, bool found, BorderRect& rect) {
  GridLineReading g;
  if (!ReadGridLines(rgba, width, height, g)) return found;
  if (!found) {
    rect = g.rect;
    return true;
  }
  const int32_t tol = std::max(4, g.pitch / 2);
  // Line evidence between two positions of a profile (sheared positions).
  auto lines_between = [&](const std::vector<double>& profile, double from, double to) {
    double top = 0;
    for (double v : profile) top = std::max(top, v);
    const int64_t a = std::max<int64_t>(0, std::lround(std::min(from, to)) + g.offset);
    const int64_t b = std::min<int64_t>(static_cast<int64_t>(profile.size()) - 1, std::lround(std::max(from, to)) + g.offset);
    for (int64_t i = a; i <= b; ++i)
      if (profile[static_cast<size_t>(i)] >= kBandLineShare * top) return true;
    return false;
  };
  const double midX = (g.rect.left + g.rect.right) / 2.0, midY = (g.rect.top + g.rect.bottom) / 2.0;
  // A side is unfilled when the rectangle reaches past the grid by more than
  // tol with no line there; at the picture's edge, where an outer line cannot
  // be told, by a pitch and a half at least.
  auto unfilled = [&](int32_t side, int32_t grid, bool rows, int32_t edge) {
    const int32_t gap = std::abs(side - grid);
    if (gap <= tol || (side == edge && gap < g.pitch * 3 / 2)) return false;
    const int32_t inward = side < grid ? 2 : -2;
    const double a = side, b = grid - inward;
    return rows ? !lines_between(g.rows, a - midX * g.slope, b - midX * g.slope)
                : !lines_between(g.columns, a + midY * g.slope, b + midY * g.slope);
  };
  const bool left = rect.left < g.rect.left && unfilled(rect.left, g.rect.left, false, 0);
  const bool right = rect.right > g.rect.right && unfilled(rect.right, g.rect.right, false, width - 1);
  const bool top = rect.top < g.rect.top && unfilled(rect.top, g.rect.top, true, 0);
  const bool bottom = rect.bottom > g.rect.bottom && unfilled(rect.bottom, g.rect.bottom, true, height - 1);
  if (left || right || top || bottom) rect = g.rect;
  return true;
}

}  // namespace tavrin::ext::grid
