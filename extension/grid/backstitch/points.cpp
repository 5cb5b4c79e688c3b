/*
 * Decides whether a small pixel box on the node lattice holds a mark, and condenses an accepted
 * box into the record that linking works from. CountBox supplies the tallies; AdmitPoint tries its
 * rules on them from cheapest to dearest, then has the box's ink checked for being one piece.
 * SummarisePoint runs on admitted boxes and fills in the pixels, seed and reach. Box ends are
 * inclusive throughout, and nothing is kept between calls.
 */
#include "grid/backstitch/points.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "grid/numeric.hpp"

namespace tavrin::ext::grid::bs {

double NodeCoordinate(const std::vector<int32_t>& lines, int32_t i) {
  if (i % 2 == 0) return lines[std::size_t(i / 2)];
  return (double(lines[std::size_t((i - 1) / 2)]) + double(lines[std::size_t((i + 1) / 2)])) * 0.5;
}

std::pair<int32_t, int32_t> CentredSpan(int32_t c, int32_t s) {
  const int32_t lo = c - s / 2;
  return {lo, lo + s - 1};
}

bool InkConnectedInBox(const uint8_t* bytes, int32_t width, int32_t height, int32_t x0, int32_t x1, int32_t y0,
                       int32_t y1, int32_t stride, int32_t offset, bool requireCentre) {
  if (x0 < 0 || y0 < 0 || x1 >= width || y1 >= height || x1 < x0 || y1 < y0) return false;
  const int32_t bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  const int32_t cx = (x1 - x0) / 2, cy = (y1 - y0) / 2;
  const auto marked = [&](int32_t bx, int32_t by) {
    return bytes[(int64_t(y0 + by) * width + (x0 + bx)) * stride + offset] != 0;
  };
  int32_t sx = -1, sy = -1;
  if (marked(cx, cy)) {
    sx = cx, sy = cy;
  } else {
    if (requireCentre) return false;
    // Takes the mark nearest the centre; among equals the first in row order stays.
    int64_t best = -1;
    for (int32_t by = 0; by < bh; ++by)
      for (int32_t bx = 0; bx < bw; ++bx) {
        if (!marked(bx, by)) continue;
        const int64_t d = int64_t(by - cy) * (by - cy) + int64_t(bx - cx) * (bx - cx);
        if (best < 0 || d < best) best = d, sx = bx, sy = by;
      }
    if (best < 0) return false;
  }
  int64_t total = 0;
  for (int32_t by = 0; by < bh; ++by)
    for (int32_t bx = 0; bx < bw; ++bx) total += marked(bx, by);
  std::vector<uint8_t> seen(std::size_t(bw) * std::size_t(bh), 0);
  std::vector<std::pair<int32_t, int32_t>> queue{{sx, sy}};
  seen[std::size_t(sy) * bw + sx] = 1;
  int64_t visited = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    // Must be a copy: emplace_back below may move the queue's storage while px and py are still in
    // use.
    const auto [px, py] = queue[head];
    ++visited;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t nx = px + dx, ny = py + dy;
        if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) continue;
        uint8_t& s = seen[std::size_t(ny) * bw + nx];
        if (s != 0 || !marked(nx, ny)) continue;
        s = 1;
        queue.emplace_back(nx, ny);
      }
  }
  return visited == total;
}

bool IsStrokeTerminus(const TerminusContext& ctx, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t boxPixels,
                      int32_t inkPixels) {
  // At least a third of the box must be marked: a 16-pixel box needs 6 marks.
  if (boxPixels <= 0 || 3LL * inkPixels < boxPixels) return false;
  const InkMap& ink = ctx.ink;
  const double R = ctx.radius;
  const double cx = (double(x0) + x1) * 0.5, cy = (double(y0) + y1) * 0.5;
  const int64_t wx0 = std::max<int64_t>(0, int64_t(std::floor(cx - R)));
  const int64_t wx1 = std::min<int64_t>(ink.width - 1, int64_t(std::ceil(cx + R)));
  const int64_t wy0 = std::max<int64_t>(0, int64_t(std::floor(cy - R)));
  const int64_t wy1 = std::min<int64_t>(ink.height - 1, int64_t(std::ceil(cy + R)));
  if (wx1 < wx0 || wy1 < wy0) return false;
  const int64_t ww = wx1 - wx0 + 1, wh = wy1 - wy0 + 1;
  std::vector<uint8_t> seen(std::size_t(ww * wh), 0);
  std::vector<std::pair<int64_t, int64_t>> stack, component;
  // Every mark of the box seeds the fill, so component gathers all ink of the window that is
  // joined to the box.
  for (int64_t y = std::max<int64_t>(y0, wy0); y <= std::min<int64_t>(y1, wy1); ++y)
    for (int64_t x = std::max<int64_t>(x0, wx0); x <= std::min<int64_t>(x1, wx1); ++x) {
      if (!ink.marked_at(x, y)) continue;
      seen[std::size_t((y - wy0) * ww + (x - wx0))] = 1;
      stack.emplace_back(x, y);
    }
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    component.emplace_back(x, y);
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const int64_t nx = x + dx, ny = y + dy;
        if (nx < wx0 || nx > wx1 || ny < wy0 || ny > wy1) continue;
        uint8_t& s = seen[std::size_t((ny - wy0) * ww + (nx - wx0))];
        if (s != 0 || !ink.marked_at(nx, ny)) continue;
        s = 1;
        stack.emplace_back(nx, ny);
      }
  }
  // The stroke has to go on outside the box, with at least as much ink there as inside.
  if (component.size() < 2 * std::size_t(inkPixels)) return false;
  double mx = 0, my = 0;
  for (const auto& [x, y] : component) mx += double(x), my += double(y);
  mx /= double(component.size());
  my /= double(component.size());
  double sxx = 0, syy = 0, sxy = 0;
  for (const auto& [x, y] : component) {
    const double dx = double(x) - mx, dy = double(y) - my;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  const double T = sxx + syy;
  // l1 and l2 are the eigenvalues of the component's 2x2 scatter matrix, the spread along and
  // across its main axis. Five pixels in a row give sxx = 10, syy = 0, so l1 = 10 and l2 = 0. A
  // ratio below 3 is too round to be a stroke.
  const double S = std::sqrt(std::max(0.0, (sxx - syy) * (sxx - syy) + 4 * sxy * sxy));
  const double l1 = (T + S) / 2, l2 = (T - S) / 2;
  if (l1 <= 0 || l1 < 3 * std::max(1e-9, l2)) return false;
  const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
  const double c = std::cos(theta), s = std::sin(theta);
  // Distance of the box centre from the main axis; an axis that passes beside the box belongs to
  // ink that does not end in it.
  if (std::fabs((cx - mx) * s - (cy - my) * c) > ctx.halfWidth + 1) return false;
  double ux = c, uy = s;
  // Turns the axis to point from the box towards the bulk of the ink, so negative projections
  // below lie behind the stroke's end.
  if ((mx - cx) * c + (my - cy) * s < 0) ux = -ux, uy = -uy;
  double pmin = 1e9, pmax = -1e9;
  for (const auto& [x, y] : component) {
    const double p = (double(x) - cx) * ux + (double(y) - cy) * uy;
    pmin = std::min(pmin, p);
    pmax = std::max(pmax, p);
  }
  const double side = std::max(double(x1) - x0 + 1, double(y1) - y0 + 1);
  // Ink too far behind the box means the stroke runs through it: for a 4-pixel side the limit is
  // 3.5 pixels behind the centre.
  if (pmin < -(side * 0.5 + 1.5)) return false;
  if (pmax < R * 0.5) return false;
  return true;
}

void SummarisePoint(JointRecord& r, const InkMap& ink, const uint8_t* source) {
  r.endPixels.clear();
  for (int64_t y = std::max<int64_t>(r.boxY0, 0); y <= std::min<int64_t>(r.boxY1, ink.height - 1); ++y)
    for (int64_t x = std::max<int64_t>(r.boxX0, 0); x <= std::min<int64_t>(r.boxX1, ink.width - 1); ++x)
      if (ink.marked_at(x, y)) r.endPixels.push_back(int32_t(y * ink.width + x));
  r.centreX = (double(r.boxX0) + r.boxX1) * 0.5;
  r.centreY = (double(r.boxY0) + r.boxY1) * 0.5;
  if (r.endPixels.empty()) {
    r.seedPixel = -1;
    r.reach = 0;
    return;
  }
  // The seed is the marked pixel with the smallest summed colour distance to the others, so one
  // stray colour cannot win: of greys 10, 12 and 200 it picks 12. The cost grows with the square
  // of the marked count.
  double bestSum = -1;
  for (int32_t p : r.endPixels) {
    const uint8_t* a = source + int64_t(p) * 4;
    double sum = 0;
    for (int32_t q : r.endPixels) sum += std::sqrt(double(rgb_distance2(a, source + int64_t(q) * 4)));
    if (bestSum < 0 || sum < bestSum) bestSum = sum, r.seedPixel = p;
  }
  double reach = 0;
  for (int32_t p : r.endPixels) {
    const double x = p % ink.width, y = p / ink.width;
    reach = std::max(reach, std::sqrt((x - r.centreX) * (x - r.centreX) + (y - r.centreY) * (y - r.centreY)));
  }
  r.reach = reach;
}

BoxCount CountBox(const InkMap& ink, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  BoxCount c;
  if (x1 < x0 || y1 < y0) return c;
  for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, ink.height - 1); ++y)
    for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, ink.width - 1); ++x) {
      ++c.boxPixels;
      c.inkPixels += ink.marked_at(x, y);
    }
  // Corners are tested at the unclipped positions, so one outside the picture counts as unmarked.
  c.corners = ink.marked(x0, y0) + ink.marked(x1, y0) + ink.marked(x0, y1) + ink.marked(x1, y1);
  c.whole = x0 >= 0 && y0 >= 0 && x1 < ink.width && y1 < ink.height;
  return c;
}

PointRule AdmitPoint(const TerminusContext& term, const BoxCount& count, int32_t x0, int32_t x1, int32_t y0,
                     int32_t y1) {
  PointRule rule = PointRule::None;
  if (count.corners >= 3) rule = PointRule::Corners;
  else if (count.ink_rule()) rule = PointRule::Ink;
  else if (IsStrokeTerminus(term, x0, x1, y0, y1, count.boxPixels, count.inkPixels)) rule = PointRule::Terminus;
  if (rule == PointRule::None) return rule;
  // The corner and ink rules also need a marked centre pixel, while a stroke end may stop short of
  // it. A box that leaves the picture fails here whichever rule matched.
  if (!InkConnectedInBox(term.ink.ink, term.ink.width, term.ink.height, x0, x1, y0, y1, 1, 0,
                         rule != PointRule::Terminus))
    return PointRule::None;
  return rule;
}

}  // namespace tavrin::ext::grid::bs
