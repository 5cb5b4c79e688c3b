// The pair tests of the linking loops and the records they share.
#include <algorithm>
#include <cmath>

#include "grid/backstitch/points.hpp"
#include "grid/numeric.hpp"

namespace tavrin::ext::grid::bs {

namespace {

int64_t round_px(double v) { return round_half_away(v); }

// Some marked pixel within the disc (|dx|, |dy| <= R, dx^2 + dy^2 <= r2)
// around (px, py).
bool disc_has_ink(const InkMap& ink, int64_t px, int64_t py, int64_t R, double r2) {
  // R only bounds the square scanned, while r2 decides membership. With a radius of 2.5, R is 3,
  // yet only offsets with a squared length up to 6.25 count.
  for (int64_t dy = -R; dy <= R; ++dy) {
    const int64_t y = py + dy;
    if (y < 0 || y >= ink.height) continue;
    for (int64_t dx = -R; dx <= R; ++dx) {
      if (double(dx * dx + dy * dy) > r2) continue;
      const int64_t x = px + dx;
      if (x >= 0 && x < ink.width && ink.marked_at(x, y)) return true;
    }
  }
  return false;
}

}  // namespace

// Probes 13 evenly spaced points from centre to centre, both included, and gives up at the first
// one without ink in reach. The spacing grows with the pair: centres 120 pixels apart are probed
// every 10 pixels, so true does not prove unbroken ink.
bool CorridorPreCheck(const PreCheckContext& ctx, const JointRecord& a, const JointRecord& b) {
  const double rho = std::max(a.reach, b.reach) + ctx.extraRadius;
  const auto R = static_cast<int64_t>(std::ceil(rho));
  for (int k = 0; k <= 12; ++k) {
    const double t = k / 12.0;
    const int64_t px = round_px(a.centreX + t * (b.centreX - a.centreX));
    const int64_t py = round_px(a.centreY + t * (b.centreY - a.centreY));
    if (!disc_has_ink(ctx.ink, px, py, R, rho * rho)) return false;
  }
  return true;
}

// Moves from a towards b in half-pixel steps, up to largestStep, and takes the seed at the first
// position whose disc holds ink. On false, pixel keeps its old value.
bool FindDirectionalSeed(const SeedContext& ctx, const JointRecord& a, const JointRecord& b, int32_t& pixel) {
  double ux = b.centreX - a.centreX, uy = b.centreY - a.centreY;
  const double len = std::sqrt(ux * ux + uy * uy);
  // Coincident centres give no direction and would divide by zero below.
  if (len < 1e-6 || ctx.largestStep < 0.5) return false;
  ux /= len, uy /= len;
  const InkMap& ink = ctx.ink;
  const int64_t R = ctx.discRadius;
  for (int step = 1; 0.5 * step <= ctx.largestStep; ++step) {
    const double s = 0.5 * step;
    const int64_t px = round_px(a.centreX + s * ux), py = round_px(a.centreY + s * uy);
    // Only the probe's centre must be outside a's box, edges counting as inside; its disc may
    // still reach back into it.
    if (px >= a.boxX0 && px <= a.boxX1 && py >= a.boxY0 && py <= a.boxY1) continue;
    int64_t best = -1, bestX = 0, bestY = 0;
    for (int64_t dy = -R; dy <= R; ++dy)
      for (int64_t dx = -R; dx <= R; ++dx) {
        const int64_t d2 = dx * dx + dy * dy;
        if (double(d2) > ctx.discRadius2 || !ink.marked(px + dx, py + dy)) continue;
        // The strict comparison keeps the first of equally near pixels in row order: with ink at
        // offsets (0, -1) and (1, 0), both at 1, the upper one wins.
        if (best < 0 || d2 < best) best = d2, bestX = px + dx, bestY = py + dy;
      }
    if (best >= 0) {
      pixel = int32_t(bestY * ink.width + bestX);
      return true;
    }
  }
  return false;
}

// Holds when each sample up to the end, or up to an arrival by slack, has a marked pixel in its
// disc close enough in colour to the seed. Colours are compared with the seed, not with the
// previous sample, so a slow drift along the line still ends the walk.
bool WalkCentreLine(WalkContext& ctx, double fromX, double fromY, double toX, double toY, int32_t seedPixel,
                    bool* arrivedBySlack) {
  ++ctx.walks;
  if (arrivedBySlack != nullptr) *arrivedBySlack = false;
  const double dx = toX - fromX, dy = toY - fromY;
  const double L = std::sqrt(dx * dx + dy * dy);
  if (L < 1e-6 || seedPixel < 0) return false;
  // Samples lie at most half a pixel apart: L = 10 gives n = 20 and 21 samples. The minimum of 2
  // keeps a middle sample on very short lines.
  const int64_t n = std::max<int64_t>(2, int64_t(std::ceil(2 * L)));
  const InkMap& ink = ctx.ink;
  const uint8_t* seed = ctx.source + int64_t(seedPixel) * 4;
  const int64_t R = ctx.discRadius;
  for (int64_t i = 0; i <= n; ++i) {
    ++ctx.steps;
    const double t = double(i) / double(n);
    const int64_t px = round_px(fromX + t * dx), py = round_px(fromY + t * dy);
    bool any = false;
    double best = -1;
    // A best of -1 means no marked pixel yet. Scanning stops at the first colour within the limit,
    // so best is then not the true minimum, which is enough for the test below.
    for (int64_t oy = -R; oy <= R && !(best >= 0 && best <= ctx.colourLimit); ++oy) {
      const int64_t y = py + oy;
      if (y < 0 || y >= ink.height) continue;
      for (int64_t ox = -R; ox <= R; ++ox) {
        if (double(ox * ox + oy * oy) > ctx.discRadius2) continue;
        const int64_t x = px + ox;
        if (x < 0 || x >= ink.width || !ink.marked_at(x, y)) continue;
        any = true;
        const double d = rgb_distance2(ctx.source + (y * ink.width + x) * 4, seed);
        if (best < 0 || d < best) best = d;
        if (best <= ctx.colourLimit) break;
      }
    }
    // A gap in the ink fails even close to the end; the slack below forgives a colour mismatch
    // only.
    if (!any) return false;
    if (best > ctx.colourLimit) {
      // The length still to go decides: with L = 20 and t = 0.9, 2 pixels remain, so an endSlack
      // of 3 accepts the line without looking at the later samples.
      if ((1 - t) * L <= ctx.endSlack) {
        if (arrivedBySlack != nullptr) *arrivedBySlack = true;
        return true;
      }
      return false;
    }
  }
  return true;
}

// Looks up candidates along the line in node coordinates, then judges each by its centre in
// pixels. The blocker reported is the first met on the walk from a, not necessarily the one
// nearest the line.
bool FindBlockingJoint(const BlockerContext& ctx, const JointRecord& a, const JointRecord& b, int32_t* blocker) {
  if (blocker != nullptr) *blocker = -1;
  const double dx = b.centreX - a.centreX, dy = b.centreY - a.centreY;
  const double d2 = dx * dx + dy * dy;
  if (d2 < 1e-9) return false;
  // The larger of the column and row distances; at 1 or less the nodes are neighbours, diagonals
  // included, and no node lies between them.
  const int64_t m = std::max(std::llabs(int64_t(b.nodeColumn) - a.nodeColumn), std::llabs(int64_t(b.nodeRow) - a.nodeRow));
  if (m <= 1) return false;
  // Half-node steps, ends left out. From node (0, 0) to (3, 1), m is 3 and N is 6; i = 2 rounds to
  // node (1, 0), and the block of nodes around it is searched.
  const int64_t N = 2 * m;
  const double r2 = ctx.radius * ctx.radius;
  const std::vector<JointRecord>& pts = *ctx.points;
  for (int64_t i = 1; i < N; ++i) {
    const double t = double(i) / double(N);
    const int64_t u = round_px(a.nodeColumn + t * (double(b.nodeColumn) - a.nodeColumn));
    const int64_t v = round_px(a.nodeRow + t * (double(b.nodeRow) - a.nodeRow));
    for (int64_t row = v - 1; row <= v + 1; ++row)
      for (int64_t col = u - 1; col <= u + 1; ++col) {
        if (col < 0 || row < 0 || col >= ctx.nodesX || row >= ctx.nodesY) continue;
        const int32_t idx = (*ctx.nodeGrid)[std::size_t(row * ctx.nodesX + col)];
        if (idx < 0) continue;
        const JointRecord& j = pts[std::size_t(idx)];
        // The ends are recognised by node position, since the records carry no index here to
        // compare with idx.
        if ((j.nodeColumn == a.nodeColumn && j.nodeRow == a.nodeRow) ||
            (j.nodeColumn == b.nodeColumn && j.nodeRow == b.nodeRow))
          continue;
        const double ax = j.centreX - a.centreX, ay = j.centreY - a.centreY;
        const double bx = j.centreX - b.centreX, by = j.centreY - b.centreY;
        // A joint within the radius of either end counts as part of that end, not as an obstacle.
        if (ax * ax + ay * ay <= r2 || bx * bx + by * by <= r2) continue;
        // The joint's projection as a fraction of the line. For a = (0, 0), b = (10, 0) and a
        // joint at (4, 1), s is 0.4 and the distance to the line is 1, so a radius of 2 makes it a
        // blocker.
        const double s = (ax * dx + ay * dy) / d2;
        if (!(s > 0 && s < 1)) continue;
        const double ex = ax - s * dx, ey = ay - s * dy;
        if (std::sqrt(ex * ex + ey * ey) > ctx.radius) continue;
        if (blocker != nullptr) *blocker = idx;
        return true;
      }
  }
  return false;
}

// Samples at most a pixel apart, so neighbouring discs overlap and push the same pixels
// repeatedly. Coincident centres still give the pixels of one disc.
void CollectCorridorPixels(const CorridorContext& ctx, const JointRecord& a, const JointRecord& b,
                           std::vector<int32_t>& out) {
  out.clear();
  const double dx = b.centreX - a.centreX, dy = b.centreY - a.centreY;
  const double L = std::sqrt(dx * dx + dy * dy);
  const int64_t n = std::max<int64_t>(2, int64_t(std::ceil(L)));
  const InkMap& ink = ctx.ink;
  const int64_t R = ctx.discRadius;
  for (int64_t i = 0; i <= n; ++i) {
    const double t = double(i) / double(n);
    const int64_t px = round_px(a.centreX + t * dx), py = round_px(a.centreY + t * dy);
    for (int64_t oy = -R; oy <= R; ++oy)
      for (int64_t ox = -R; ox <= R; ++ox) {
        if (double(ox * ox + oy * oy) > ctx.discRadius2) continue;
        if (ink.marked(px + ox, py + oy)) out.push_back(int32_t((py + oy) * ink.width + px + ox));
      }
  }
  // Sorting must come first, as unique drops only adjacent repeats; callers get ascending,
  // distinct indices.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Byte 0 lands in the lowest bits and the source's fourth byte is replaced by 0xFF: bytes 0x10,
// 0x20, 0x30 give 0xFF302010.
uint32_t PixelColour(const uint8_t* source, int32_t pixel) {
  const uint8_t* p = source + int64_t(pixel) * 4;
  return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

SegmentCandidate MakeSegmentCandidate(const PairLink& link, const std::vector<JointRecord>& points,
                                      const uint8_t* source, double length) {
  const JointRecord& a = points[std::size_t(link.first)];
  const JointRecord& b = points[std::size_t(link.second)];
  SegmentCandidate c;
  c.columnA = a.nodeColumn, c.rowA = a.nodeRow, c.columnB = b.nodeColumn, c.rowB = b.nodeRow;
  c.xA = a.centreX, c.yA = a.centreY, c.xB = b.centreX, c.yB = b.centreY;
  c.length = length;
  // A link without a seed pixel is coloured opaque black.
  c.colour = link.seedPixel >= 0 ? PixelColour(source, link.seedPixel) : 0xFF000000u;
  return c;
}

namespace {
// The sign of the cross product tells on which side of the line p-q the point s lies; values
// within 1e-9 count as on it.
int orient(double px, double py, double qx, double qy, double sx, double sy) {
  const double v = (sy - py) * (qx - px) - (sx - px) * (qy - py);
  return v > 1e-9 ? 1 : (v < -1e-9 ? -1 : 0);
}
}  // namespace

bool CrossesAcceptedCandidate(const SegmentCandidate& c, const std::vector<SegmentCandidate>& accepted) {
  for (const SegmentCandidate& s : accepted) {
    const int o1 = orient(c.xA, c.yA, c.xB, c.yB, s.xA, s.yA), o2 = orient(c.xA, c.yA, c.xB, c.yB, s.xB, s.yB);
    const int o3 = orient(s.xA, s.yA, s.xB, s.yB, c.xA, c.yA), o4 = orient(s.xA, s.yA, s.xB, s.yB, c.xB, c.yB);
    // Only a proper crossing counts, each segment having its ends strictly on both sides of the
    // other. Segments that share a joint, touch or overlap on one line yield a zero and pass.
    if (o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0 && o1 != o2 && o3 != o4) return true;
  }
  return false;
}

// Puts the smaller (column, row) first, so both directions of a link give one key: (5, 2) and (3,
// 7) become {3, 7, 5, 2}.
NodePair NodePairKey(int32_t columnA, int32_t rowA, int32_t columnB, int32_t rowB) {
  if (std::pair(columnB, rowB) < std::pair(columnA, rowA)) return {columnB, rowB, columnA, rowA};
  return {columnA, rowA, columnB, rowB};
}

// The result depends on the order of the fields, so look-ups need pairs ordered by NodePairKey.
std::size_t NodePairHash::operator()(const NodePair& p) const noexcept {
  uint64_t h = 1469598103934665603ull;
  for (int32_t v : {p.columnA, p.rowA, p.columnB, p.rowB}) {
    h ^= uint32_t(v);
    h *= 1099511628211ull;
    // Multiplication carries only upwards; the shift brings high bits back into the low ones.
    h ^= h >> 29;
  }
  return std::size_t(h);
}

// The smaller index fills the upper half, so (7, 3) and (3, 7) both give 3 * 2^32 + 7.
uint64_t IndexPairKey(int32_t i, int32_t j) {
  return uint64_t(uint32_t(std::min(i, j))) << 32 | uint32_t(std::max(i, j));
}

}  // namespace tavrin::ext::grid::bs
