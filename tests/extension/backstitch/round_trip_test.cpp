// Drawn segment sets come back exactly from the extraction, whatever the
// number of workers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

struct P {
  double x, y;
};

double point_segment(P p, P a, P b) {
  const double bx = b.x - a.x, by = b.y - a.y, len2 = bx * bx + by * by;
  double t = len2 == 0 ? 0 : ((p.x - a.x) * bx + (p.y - a.y) * by) / len2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - a.x - t * bx, p.y - a.y - t * by);
}

double orient(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Whether two segments lie on one line and share more than a point: a colour
// drawn later would hide the other there.
bool overlap_on_one_line(const Segment& s, const Segment& t) {
  const P a{double(s.x1), double(s.y1)}, b{double(s.x2), double(s.y2)};
  const P c{double(t.x1), double(t.y1)}, d{double(t.x2), double(t.y2)};
  if (orient(a, b, c) != 0 || orient(a, b, d) != 0) return false;
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double p0 = (c.x - a.x) * dx + (c.y - a.y) * dy, p1 = (d.x - a.x) * dx + (d.y - a.y) * dy;
  return std::max(p0, p1) > 0 && std::min(p0, p1) < len2;
}

// Sine of the angle between two segments' lines.
double sine_between(const Segment& s, const Segment& t) {
  const double ax = s.x2 - s.x1, ay = s.y2 - s.y1, bx = t.x2 - t.x1, by = t.y2 - t.y1;
  return std::fabs(ax * by - ay * bx) / (std::hypot(ax, ay) * std::hypot(bx, by));
}

// Distance in nodes between two segments (0 when they cross).
double segment_distance(const Segment& s, const Segment& t) {
  const P a{double(s.x1), double(s.y1)}, b{double(s.x2), double(s.y2)};
  const P c{double(t.x1), double(t.y1)}, d{double(t.x2), double(t.y2)};
  const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return 0;
  return std::min({point_segment(a, c, d), point_segment(b, c, d), point_segment(c, a, b), point_segment(d, a, b)});
}

// Whether a segment of another colour, drawn over s or under it, hides what
// tells s apart: a stretch of it running along or crossing at a narrow angle
// (longer than the 2.5 pixels the extraction bridges), or an end node near a
// line without lying on it (the two are then one shortcut apart).
bool hides(const Segment& s, const Segment& t) {
  if (overlap_on_one_line(s, t)) return true;
  if (segment_distance(s, t) >= 1) return false;
  if (sine_between(s, t) < 0.7) return true;
  const auto near_end = [](const Segment& a, const Segment& b) {
    for (const P e : {P{double(a.x1), double(a.y1)}, P{double(a.x2), double(a.y2)}}) {
      const double d = point_segment(e, {double(b.x1), double(b.y1)}, {double(b.x2), double(b.y2)});
      if (d > 0 && d < 1) return true;
    }
    return false;
  };
  return near_end(s, t) || near_end(t, s);
}

// Random segments (nodes 1 and up, every direction, 1 to 12 half-stitches
// along each axis, several colours); segments of one colour keep two nodes
// apart from each other, other colours touch and cross them at 45 degrees or
// more. Each is drawn from a random end.
std::vector<Segment> random_set(std::mt19937& rng, int nodes, int count, Picture& picture) {
  const Rgba colours[] = {{255, 0, 0, 255}, {0, 120, 255, 255}, {30, 200, 40, 255}, {250, 250, 250, 255}};
  std::uniform_int_distribution<int> node(1, nodes - 1), step(-12, 12), colour(0, 3), coin(0, 1);
  std::vector<Segment> set;
  for (int tries = 0; int(set.size()) < count && tries < 5000; ++tries) {
    const int x1 = node(rng), y1 = node(rng);
    const int dx = step(rng), dy = step(rng);
    const int x2 = x1 + dx, y2 = y1 + dy;
    if ((dx == 0 && dy == 0) || x2 < 1 || y2 < 1 || x2 >= nodes || y2 >= nodes) continue;
    const Rgba c = colours[colour(rng)];
    const Segment s = normalised({x1, y1, x2, y2, key_of(c)});
    bool clear = true;
    for (const Segment& t : set) {
      if (t.colour == s.colour ? segment_distance(s, t) < 2 : hides(s, t)) clear = false;
    }
    if (!clear) continue;
    set.push_back(s);
    if (coin(rng)) {
      draw_stitch(picture, s.x1, s.y1, s.x2, s.y2, c);
    } else {
      draw_stitch(picture, s.x2, s.y2, s.x1, s.y1, c);
    }
  }
  return set;
}

TEST(ExtractBackStitchSegments, RandomDrawnSetsComeBackExactly) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Picture picture(160, 160);
    const std::vector<Segment> drawn = random_set(rng, 40, 12, picture);
    const Extraction e = extract(picture);
    EXPECT_EQ(e.result, double(drawn.size()));
    EXPECT_EQ(sorted(e.segments), sorted(drawn));
  }
}

// Every step a candidate can have, drawn alone, comes back as exactly that
// stitch: inside the picture, and from the outer grid lines (node 0, drawn on
// pixel 0). The stitches of one dx share a picture, each in a block of its
// own; the first block's stitch starts on the left outer line.
TEST(ExtractBackStitchSegments, EveryStepDrawnAloneComesBackExactly) {
  const Rgba red{255, 0, 0, 255};
  constexpr int kBlock = 52;  // nodes between the blocks' starts, past the 24-node reach
  for (int dx = 0; dx <= 24; ++dx) {
    Picture picture(4 * kBlock * 49 + 8, 4 * 52);
    StitchPen pen(picture);
    std::vector<Segment> drawn;
    for (int dy = -24; dy <= 24; ++dy) {
      if (dx == 0 && dy <= 0) continue;
      const int x1 = drawn.empty() ? 0 : 1 + kBlock * (dy + 24), y1 = 25;
      pen.draw(x1, y1, x1 + dx, y1 + dy, red);
      drawn.push_back(normalised({x1, y1, x1 + dx, y1 + dy, key_of(red)}));
    }
    EXPECT_EQ(sorted(extract(picture).segments), sorted(drawn)) << "dx " << dx;
  }
  // From the top-left corner along and away from both outer lines.
  for (const auto& [x2, y2] : {std::pair{24, 0}, std::pair{0, 24}, std::pair{24, 24}, std::pair{24, 7}}) {
    Picture p(8 * 26, 8 * 26);
    draw_stitch(p, 0, 0, x2, y2, red);
    const std::vector<Segment> expected{{0, 0, x2, y2, key_of(red)}};
    EXPECT_EQ(extract(p).segments, expected) << x2 << "," << y2;
  }
}

}  // namespace
}  // namespace tavrin::test
