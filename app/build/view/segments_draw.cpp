// Drawing the back-stitch segments and the hover highlight.
#include <algorithm>
#include <vector>

#include "build/build_state.hpp"
#include "build/view/segment_clip.hpp"
#include "build/view/segments.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// A default ClipRect has left and right both 0 and is therefore inactive.
bool ClipRect::active() const { return rt::gt(right, left); }

// Finds the area to draw in, then either repeats a kept batch or turns the records near that area
// into lines. Thin lines are collected and sent together; lines with end discs are drawn one by
// one, so that each segment's discs and line stay in record order.
void build_draw_back_stitch_segments(BuildTab& t, double originX, double originY, double cellSize,
                                     double lineWidth, double colorOverride, double alpha, ClipRect clip) {
  const rt::Buffer list = t.buffBuildBackStitchSegments;
  const int64_t n = BackStitchIndex::usable_count(list, t.buildBackStitchSegmentCount);
  if (n == 0) return;
  // Records count in half stitches: with cellSize 20 and originX 100, an x1 of 3 lies at 100 + 3 *
  // 10 = 130.
  const double unit = cellSize * 0.5, radius = lineWidth * 0.5;
  const bool drawEnds = rt::ge(lineWidth, 3), useRect = clip.active() && clip.cut;
  double left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;
  // The margin of one line width keeps a thick line whose centre is just outside the view but
  // whose edge reaches into it.
  if (!clip.active()) {
    const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
    left = vx - lineWidth;
    top = vy - lineWidth;
    right = vx + view_get(2, kViewWorkArea) + lineWidth;
    bottom = vy + view_get(3, kViewWorkArea) + lineWidth;
  }
  rt::draw_set_alpha(alpha);
  // Lines found through the index depend on nothing but these numbers (the
  // records are fixed while the index holds): a drawing with the numbers of
  // one before draws that one's lines again.
  const bool keep = unit > 0 && !drawEnds;
  // Every number that shapes the lines or their colours must be in the key, or a stale batch would
  // be drawn. Alpha is left out because it is set on the runtime before drawing and is not part of
  // the lines.
  const std::vector<double> key = {originX, originY, cellSize, lineWidth, colorOverride,
                                   left,    top,     right,    bottom,    double(useRect)};
  if (keep) {
    if (const auto* kept = t.backStitchIndex.kept_lines(list, t.buildBackStitchSegmentCount, key)) {
      rt::draw_line_width_colour_batch(kept->data(), kept->size(), lineWidth);
      rt::draw_set_alpha(1);
      return;
    }
  }
  // Without end discs the lines go to the runtime in one call, in order (the
  // list's room is kept from call to call).
  static std::vector<rt::LineSegment> batch;
  batch.clear();
  const auto* records = static_cast<const uint8_t*>(rt::buffer_get_address(list));
  auto draw_one = [&](int64_t i) {
    const BackStitchRecord r = BackStitchIndex::record(records, i);
    double x1 = originX + r.x1 * unit, y1 = originY + r.y1 * unit;
    double x2 = originX + r.x2 * unit, y2 = originY + r.y2 * unit;
    // Culls on the bounding box, which is needed even after the index query, since that returns a
    // superset.
    if (rt::lt(std::max(x1, x2), left) || rt::gt(std::min(x1, x2), right) || rt::lt(std::max(y1, y2), top) ||
        rt::gt(std::min(y1, y2), bottom))
      return;
    bool startCut = false, endCut = false;
    if (useRect) {
      const double dx = x2 - x1, dy = y2 - y1;
      double t0, t1;
      // t0 and t1 are the fractions of the segment where its visible part begins and ends. From x
      // 0 to 100 with fractions 0.25 and 0.8, the piece runs from 25 to 80 and both ends count as
      // cut.
      if (!clip_segment(x1, y1, dx, dy, left, top, right, bottom, t0, t1)) return;
      startCut = rt::gt(t0, 0);
      endCut = rt::lt(t1, 1);
      // The new start waits in ax and ay because the new end is still worked out from the old x1
      // and y1.
      const double ax = x1 + dx * t0, ay = y1 + dy * t0;
      x2 = x1 + dx * t1;
      y2 = y1 + dy * t1;
      x1 = ax;
      y1 = ay;
    }
    const rt::Colour colour(rt::eq(colorOverride, -1) ? r.colour : static_cast<uint32_t>(colorOverride));
    if (!drawEnds) {
      batch.push_back({x1, y1, x2, y2, colour});
      return;
    }
    rt::draw_line_width_colour(x1, y1, x2, y2, lineWidth, colour, colour);
    // A cut end gets no disc, as it would bulge out past the clip edge.
    if (!startCut) rt::draw_circle_colour(x1, y1, radius, colour, colour, false);
    if (!endCut) rt::draw_circle_colour(x2, y2, radius, colour, colour, false);
  };
  // The query divides by unit, so a zero or negative cell size goes through all the records
  // instead.
  if (unit > 0) {
    // Only the records near the rectangle, in record order.
    for (uint32_t i : t.backStitchIndex.candidates(list, t.buildBackStitchSegmentCount, (left - originX) / unit,
                                                   (top - originY) / unit, (right - originX) / unit,
                                                   (bottom - originY) / unit))
      draw_one(i);
  } else {
    for (int64_t i = 0; i < n; ++i) draw_one(i);
  }
  // Stored even when empty, so a view with no segments is also answered from the kept lines next
  // time.
  if (keep) t.backStitchIndex.keep_lines(key, batch);
  // The batch is empty here when discs were drawn, since those lines have already gone out.
  rt::draw_line_width_colour_batch(batch.data(), batch.size(), lineWidth);
  rt::draw_set_alpha(1);
}

void build_draw_back_stitch_highlight(const std::optional<BackStitchHit>& hit, double lineWidth,
                                      double borderWidth) {
  if (!hit) return;
  const double outer = lineWidth + borderWidth * 2;
  const rt::Colour red(0x0000FF), colour(hit->colour);
  auto stroke = [&](double width, rt::Colour k) {
    rt::draw_line_width_colour(hit->x1, hit->y1, hit->x2, hit->y2, width, k, k);
    if (hit->ownStart) rt::draw_circle_colour(hit->x1, hit->y1, width * 0.5, k, k, false);
    if (hit->ownEnd) rt::draw_circle_colour(hit->x2, hit->y2, width * 0.5, k, k, false);
  };
  // The wide red stroke goes first and the colour covers its middle: width 4 with a border of 2
  // draws red at 8, then the colour at 4, leaving 2 on each side.
  stroke(outer, red);
  stroke(lineWidth, colour);
}

}  // namespace tavrin
