/*
 * Turns the work area's rectangle and a picture's size into a zoom and a top-left corner, stored
 * in the tab. Both fits also store that zoom as `buildDMCLedgerMinZoom`, so the two fields agree
 * after a fit.
 */
#include "build/view/fit.hpp"

#include <algorithm>

#include "build/build_state.hpp"
#include "lib/views.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void build_zoomable_fit_view(BuildTab& t, const UiTab& u, double width, double height) {
  // Written as a negated test so that NaN is refused too, before the divisions below.
  if (!(width > 0) || !(height > 0)) return;
  // The grid's rulers take a margin while the grid is on.
  const double m = u.toggleGrid ? 36 : 0;
  const double cx = view_get(0, kViewWorkArea), cy = view_get(1, kViewWorkArea);
  const double aw = view_get(2, kViewWorkArea) - m, ah = view_get(3, kViewWorkArea) - m;
  // The tighter side decides: with no grid, an 800 x 400 picture in a 1000 x 800 area gives ratios
  // 1.25 and 2, so z = 1.0625 and 75 pixels stay free left and right.
  const double z = 0.85 * std::min(aw / width, ah / height);
  t.buildZoomableVal = z;
  t.buildDMCLedgerMinZoom = z;
  t.buildZoomableStitchTopLeftX = cx + m + (aw - width * z) / 2;
  t.buildZoomableStitchTopLeftY = cy + m + (ah - height * z) / 2;
}

void build_fit_ledger_page(BuildTab& t, double width, double height) {
  if (!(width > 0) || !(height > 0)) return;
  const double cx = view_get(0, kViewWorkArea), cy = view_get(1, kViewWorkArea);
  const double cw = view_get(2, kViewWorkArea), ch = view_get(3, kViewWorkArea);
  // Width plays no part, so a wide page can run past both sides equally.
  const double z = ch / height * 0.92;
  t.buildZoomableVal = z;
  t.buildDMCLedgerMinZoom = z;
  t.buildZoomableStitchTopLeftX = cx + cw / 2 - (width / 2) * z;
  t.buildZoomableStitchTopLeftY = cy + (ch - height * z) / 2;
  t.buildZoomableStitchTopLeftXOffset = t.buildZoomableStitchTopLeftYOffset = 0;
}

}  // namespace tavrin
