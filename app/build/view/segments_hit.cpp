// The back-stitch hit test under the pointer and the info box naming the
// hovered thread.
#include <algorithm>
#include <cmath>

#include "build/build_state.hpp"
#include "build/view/segment_clip.hpp"
#include "build/view/segments.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/input.hpp"
#include "rt/value.hpp"
#include "ui/info_box.hpp"

namespace tavrin {

std::optional<BackStitchHit> build_find_back_stitch(BuildTab& t, double originX, double originY,
                                                    double cellSize, double lineWidth, ClipRect clip) {
  return build_find_back_stitch_at(t, rt::mouse_x(), rt::mouse_y(), originX, originY, cellSize, lineWidth,
                                   clip);
}

// Measures the squared distance from the pointer to the visible piece of each nearby segment and
// keeps the smallest within tolerance. Squared values give the same order without taking roots.
std::optional<BackStitchHit> build_find_back_stitch_at(BuildTab& t, double mx, double my, double originX,
                                                       double originY, double cellSize, double lineWidth,
                                                       ClipRect clip) {
  const rt::Buffer list = t.buffBuildBackStitchSegments;
  const int64_t n = BackStitchIndex::usable_count(list, t.buildBackStitchSegmentCount);
  if (n == 0) return std::nullopt;
  const bool useRect = clip.active();
  // With an active clip, a pointer outside it hits nothing, even if a segment inside lies within
  // the tolerance.
  if (useRect && !(rt::ge(mx, clip.left) && rt::le(mx, clip.right) && rt::ge(my, clip.top) && rt::le(my, clip.bottom)))
    return std::nullopt;
  const double half = cellSize * 0.5;
  // A width of 4 gives max(4, 5) = 5 pixels, a width of 10 gives 7, so thin lines remain easy to
  // point at.
  const double tol = std::max(lineWidth * 0.5 + 2, 5.0);
  // Starting at the squared tolerance makes one comparison serve both as the reach limit and as
  // the search for the nearest.
  double best = tol * tol;
  std::optional<BackStitchHit> result;
  auto test_one = [&](int64_t i) {
    const BackStitchRecord r = BackStitchIndex::record(list, i);
    const double X1 = originX + r.x1 * half, Y1 = originY + r.y1 * half;
    const double X2 = originX + r.x2 * half, Y2 = originY + r.y2 * half;
    if (rt::lt(mx, std::min(X1, X2) - tol) || rt::gt(mx, std::max(X1, X2) + tol) ||
        rt::lt(my, std::min(Y1, Y2) - tol) || rt::gt(my, std::max(Y1, Y2) + tol))
      return;
    const double dx = X2 - X1, dy = Y2 - Y1;
    double t0 = 0, t1 = 1;
    // Cutting before measuring means the hidden part of a segment cannot be hit. Here clip.cut is
    // not consulted: any active clip cuts. Without one, t0 and t1 stay 0 and 1 and the whole
    // segment is measured.
    if (useRect && !clip_segment(X1, Y1, dx, dy, clip.left, clip.top, clip.right, clip.bottom, t0, t1)) return;
    if (rt::gt(t0, t1)) return;
    const double ax = X1 + dx * t0, ay = Y1 + dy * t0, bx = X1 + dx * t1, by = Y1 + dy * t1;
    const double ex = bx - ax, ey = by - ay, L = ex * ex + ey * ey;
    // u is the place of the nearest point along the piece, held to its ends. For a piece from (0,
    // 0) to (10, 0) and the pointer at (4, 3), u is 40 / 100 = 0.4 and d2 is 9. A piece of no
    // length takes u = 0, which avoids dividing by zero.
    const double u = rt::gt(L, 0) ? std::clamp(((mx - ax) * ex + (my - ay) * ey) / L, 0.0, 1.0) : 0.0;
    const double px = ax + u * ex - mx, py = ay + u * ey - my, d2 = px * px + py * py;
    // Accepting equality lets the later record win, which is the one drawn on top; this relies on
    // records being tested in ascending order.
    if (rt::le(d2, best)) {
      best = d2;
      // The mask drops the top byte of the colour word, leaving the form the info text compares
      // symbol colours against.
      result = BackStitchHit{ax, ay, bx, by, r.colour & 0xFFFFFF, rt::eq(t0, 0), rt::eq(t1, 1)};
    }
  };
  // The pointer and tolerance are converted to half stitches for the index: with cellSize 20, a
  // tolerance of 5 pixels becomes 0.5.
  if (half > 0) {
    // Only the records whose box grown by the tolerance can hold the pointer.
    const double hx = (mx - originX) / half, hy = (my - originY) / half, ht = tol / half;
    for (uint32_t i : t.backStitchIndex.candidates(list, t.buildBackStitchSegmentCount, hx - ht, hy - ht, hx + ht,
                                                   hy + ht))
      test_one(i);
  } else {
    for (int64_t i = 0; i < n; ++i) test_one(i);
  }
  return result;
}

// Looks in the tab's own colour table first and turns to the catalogue only when the colour is
// absent there. The colour must come without its top byte, as a hit delivers it.
BackStitchInfoText build_back_stitch_info_text(const BuildTab& t, const CatalogueState& catalogue,
                                               uint32_t colour) {
  std::string descr, dmc;
  bool found = false;
  if (auto it = t.mapBuildColorInfo.find(colour); it != t.mapBuildColorInfo.end()) {
    descr = it->second.descr;
    dmc = it->second.dmc;
    found = true;
  } else if (rt::ds_exists(catalogue.mapAllColorsToInfo) &&
             rt::ds_map_exists(catalogue.mapAllColorsToInfo, static_cast<double>(colour))) {
    const rt::Value v = rt::ds_map_find_value(catalogue.mapAllColorsToInfo, static_cast<double>(colour));
    // A catalogue entry that is not a map leaves found false, so the plain title is used.
    if (rt::is_map(v)) {
      const rt::DsMap info = rt::as_map(v);
      auto text = [&](const char* key) {
        const rt::Value s = rt::ds_map_find_value(info, std::string(key));
        // A field that is not a string becomes empty text, so the title and number are still built
        // without it.
        return rt::is_string(s) ? rt::as_string(s) : std::string();
      };
      descr = text("descr");
      dmc = text("DMC");
      found = true;
    }
  }
  if (!found) return {"Back stitch", ""};
  // The first symbol of the colour numbers the thread.
  const auto& colours = t.buildSymbolsToColors;
  const auto at = std::find_if(colours.begin(), colours.end(), [&](uint32_t k) { return (k & 0xFFFFFF) == colour; });
  // The position is counted from 1, so a colour first met at index 2 reads "3.) "; a colour
  // without a symbol gets no number.
  const std::string prefix = at == colours.end() ? "" : std::to_string(at - colours.begin() + 1) + ".) ";
  return {prefix + "Back stitch - " + descr, "DMC " + dmc};
}

void build_draw_back_stitch_info(const ColourSchemeState& schemes, const SettingsState& settings, const BuildTab& t,
                                 const CatalogueState& catalogue,
                                 const std::optional<BackStitchHit>& hit, double x, double y) {
  if (!hit) return;
  const BackStitchInfoText info = build_back_stitch_info_text(t, catalogue, hit->colour);
  draw_info_box(schemes, settings, x, y, info.title, info.text);
}

}  // namespace tavrin
