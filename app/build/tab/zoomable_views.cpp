// The zoomable views of a build tab (progress, preview and, with the same
// navigation, the ledger): wheel zoom about the pointer, drag to pan, the
// lower limit and the refit; the progress and preview pictures.
#include <algorithm>

#include "build/build_state.hpp"
#include "build/tab/sections.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/fit.hpp"
#include "build/view/rulers.hpp"
#include "build/view/segments.hpp"
#include "dialogs/message_box.hpp"
#include "export/export_state.hpp"
#include "image/image_state.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "ui/button.hpp"
#include "ui/cursor.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Up multiplies and down divides by the same factor, so one notch each way returns to the starting
// zoom unless a limit cuts in.
constexpr double kWheelFactor = 1.1, kZoomMax = 1000;
constexpr double kRebuildMissingLayers = 6;
constexpr int kCursorGrab = 5;
inline constexpr const char* kNoProgressHintSprite = "sprNoProgressHint";

// Puts the shown picture back in its fitted place. The ledger branch sets only the position and
// counts on the caller having brought the zoom to its lower limit; the other views leave the fit
// to build_zoomable_fit_view. If the surface does not exist, nothing moves.
void refit(BuildTab& t, const UiTab& ui, const ExportTab& e) {
  const double left = view_get(0, kViewWorkArea), top = view_get(1, kViewWorkArea);
  const double width = view_get(2, kViewWorkArea), height = view_get(3, kViewWorkArea);
  if (t.buildToggleShowLedger) {
    const rt::Surface page = e.surfDmcLedgerStitch[0];
    if (!rt::surface_exists(page)) return;
    const double pw = rt::surface_get_width(page), ph = rt::surface_get_height(page);
    // Half the scaled page is taken off the middle of the area: with left 0, width 1000, a page
    // 400 wide and zoom 0.5, the page starts at 400 and ends at 600.
    t.buildZoomableStitchTopLeftX = left + width * 0.5 - pw / 2 * t.buildDMCLedgerMinZoom;
    t.buildZoomableStitchTopLeftY = top + (height - ph * t.buildDMCLedgerMinZoom) / 2;
    return;
  }
  const rt::Surface s = t.buildViewTypeIndex == 2 ? t.surfBuildProgressStitch.get() : t.surfBuildPreviewStitch.get();
  if (!rt::surface_exists(s)) return;
  build_zoomable_fit_view(t, ui, rt::surface_get_width(s), rt::surface_get_height(s));
}

void grid_lines(const BuildTab& t, const BuildInput& in, double ox, double oy, double z) {
  // A pitch is ten cells of 8 picture pixels each, so at zoom 0.5 the lines stand 40 pixels apart.
  const double pitch = 80 * z;
  const double right = ox + t.buildMainStitchWidth * 8 * z, bottom = oy + t.buildMainStitchHeight * 8 * z;
  for (int i = 0; i <= static_cast<int>(t.buildTotalPodsWidth); ++i) {
    // The red line needs a centre column that is a multiple of ten; with any other value all the
    // lines stay black.
    const rt::Colour col = i * 10 == in.centreColumn ? rt::c_red : rt::c_black;
    rt::draw_line_width_colour(ox + i * pitch, oy, ox + i * pitch, bottom, 2, col, col);
  }
  for (int i = 0; i <= static_cast<int>(t.buildTotalPodsHeight); ++i) {
    const rt::Colour col = i * 10 == in.centreRow ? rt::c_red : rt::c_black;
    rt::draw_line_width_colour(ox, oy + i * pitch, right, oy + i * pitch, 2, col, col);
  }
  // The right and bottom edges get their own lines because the chart's size need not be a multiple
  // of ten: 95 cells end at 760 * z, between two pitches.
  rt::draw_line_width_colour(right, oy, right, bottom, 2, rt::c_black, rt::c_black);
  rt::draw_line_width_colour(ox, bottom, right, bottom, 2, rt::c_black, rt::c_black);
}

}  // namespace

void build_zoomable_navigation(BuildTab& t, const UiTab& ui, const ExportTab& e, BuildInput& in) {
  BuildTabControlState& s = build_tab_control();
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  bool zoomChanged = false;
  const double zoomBefore = t.buildZoomableVal;
  if (in.wheelUp) {
    t.buildZoomableVal *= kWheelFactor;
    zoomChanged = true;
  }
  if (in.wheelDown) {
    t.buildZoomableVal /= kWheelFactor;
    zoomChanged = true;
  }
  // A press stores the distance from the picture's corner to the pointer, and holding subtracts it
  // again. With the corner at 100 and a press at 250 the offset is 150, so moving to 270 puts the
  // corner at 120.
  if (in.mouseLeftPressed || in.mouseMiddlePressed) {
    s.buildCanMoveZoomableStitch = true;
    t.buildZoomableStitchTopLeftXOffset = mx - t.buildZoomableStitchTopLeftX;
    t.buildZoomableStitchTopLeftYOffset = my - t.buildZoomableStitchTopLeftY;
  } else if (in.mouseLeftHeld || in.mouseMiddleHeld) {
    // A button already held when navigation starts has no stored offset from a press here, so it
    // must not pan.
    if (s.buildCanMoveZoomableStitch) {
      t.buildZoomableStitchTopLeftX = mx - t.buildZoomableStitchTopLeftXOffset;
      t.buildZoomableStitchTopLeftY = my - t.buildZoomableStitchTopLeftYOffset;
    }
  } else {
    s.buildCanMoveZoomableStitch = false;
  }
  program().cursorHandFrame = s.buildCanMoveZoomableStitch && (in.mouseLeftHeld || in.mouseMiddleHeld) ? 1 : 0;
  // The ledger's minimum zoom is the lower limit for every view handled here. The upper cap is
  // applied last and wins if the two ever cross.
  t.buildZoomableVal = std::min(std::max(t.buildZoomableVal, t.buildDMCLedgerMinZoom), kZoomMax);
  // zoomChanged records the wheel step itself, so a step down that is clamped straight back to the
  // limit still refits.
  if (zoomChanged && t.buildZoomableVal == t.buildDMCLedgerMinZoom) refit(t, ui, e);
  const double zoomAfter = t.buildZoomableVal;
  // The old zoom is a divisor below, so zero has to be kept out.
  if (zoomBefore != zoomAfter && zoomBefore != 0) {
    // The picture point under the pointer stays under it.
    const double rx = (mx - t.buildZoomableStitchTopLeftX) / zoomBefore;
    const double ry = (my - t.buildZoomableStitchTopLeftY) / zoomBefore;
    // With the corner at 100, the pointer at 300 and zoom 2, rx is 100; at zoom 2.2 the corner
    // moves to 300 - 220 = 80.
    t.buildZoomableStitchTopLeftX = mx - rx * zoomAfter;
    t.buildZoomableStitchTopLeftY = my - ry * zoomAfter;
  }
}

void build_zoomable_views(BuildTab& t, ProjectTab& p, const UiTab& ui, ImageState& image,
                          const ColourSchemeState& schemes, const SettingsState& settings, BuildInput& in) {
  const double ox = t.buildZoomableStitchTopLeftX, oy = t.buildZoomableStitchTopLeftY, z = t.buildZoomableVal;
  // Both pictures must exist although one is drawn; if either is missing, this call requests a
  // rebuild and draws no picture.
  if (rt::surface_exists(t.surfBuildProgressStitch) && rt::surface_exists(t.surfBuildPreviewStitch)) {
    const bool progress = t.buildViewTypeIndex == 2;
    const rt::Surface s = progress ? t.surfBuildProgressStitch.get() : t.surfBuildPreviewStitch.get();
    const double sw = rt::surface_get_width(s), sh = rt::surface_get_height(s);
    rt::draw_surface_ext(s, ox, oy, z, z, 0, rt::c_white, 1);
    if (!progress)
      rt::draw_rectangle_colour(ox - 1, oy - 1, ox + sw * z, oy + sh * z, rt::c_black, rt::c_black, rt::c_black,
                                rt::c_black, true);
    // Segments are placed from the chart inside the padding, so the origin moves by the padded
    // cells: 10 cells at zoom 0.5 are 40 pixels. The width never falls below one pixel, however
    // far out the zoom is.
    build_draw_back_stitch_segments(t, ox + t.buildPadLeft * 8 * z, oy + t.buildPadTop * 8 * z, 8 * z,
                                    std::max(1.0, 2 * z), -1, 1);
    if (ui.toggleGrid) {
      // The grid fades through the global alpha. The hint sprite takes its own alpha argument and
      // is handed the same value.
      rt::draw_set_alpha(ui.transitionAlpha);
      grid_lines(t, in, ox, oy, z);
      build_draw_bars_coordinates_triangles(t, schemes, settings, in.centreColumn, in.centreRow,
                                            in.cellSizeCapped);
      if (progress && t.buildProgress == 0)
        rt::draw_sprite_ext(rt::sprite_find(kNoProgressHintSprite), 0, ox + sw * z * 0.5, oy + sh * z * 0.5, 1, 1,
                            315, rt::c_white, rt::draw_get_alpha());
      rt::draw_set_alpha(1);
    }
  } else {
    // The request is stored in the image state and passed on, so both hold the same value.
    image.loadTypeIndex = kRebuildMissingLayers;
    build_cell_size_step(t, p, ui, image.loadTypeIndex);
  }
  if (program().cursorInWindow == kViewWorkArea && !rt::instance_exists<o_messageBox>())
    change_cursor(kCursorGrab);
  // The view changes after the drawing, so the new one is first seen on the next call.
  if (in.keyVPressed && check_associated_button_image_alpha(ButtonId::ChangeView)) build_cycle_change_view(t);
}

}  // namespace tavrin
