// The Export Chart preview: the cover with the thread legend, the whole chart
// as one sheet, or its pages four to a row, placed by the canvas view. The
// export upkeep renders whatever is missing; it shows from the next frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "export/chart_export.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/export_chart/art.hpp"
#include "image/tab/export_chart/pdf_export.hpp"
#include "image/tab/export_chart/preview_layout.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

bool alive(rt::Surface s) { return !s.is_none() && rt::surface_exists(s); }

void rect(double x1, double y1, double x2, double y2, rt::Colour c, bool outline) {
  rt::draw_rectangle_colour(x1, y1, x2, y2, c, c, c, c, outline);
}

void label(double x, double y, const std::string& s, rt::Colour c) { rt::draw_text_colour(x, y, s, c, c, c, c, 1); }

void draw_cover(const ImageTab& t, ExportTab& e) {
  const int p = image_export_chart_shown_legend_page(t, e);
  if (static_cast<size_t>(p) >= e.surfDmcLedgerStitch.size()) return;
  const rt::Surface s = e.surfDmcLedgerStitch[static_cast<size_t>(p)];
  if (!alive(s)) return;
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY, k = t.imageZoomVal * 0.5;
  rt::gpu_set_texfilter(true);
  rt::draw_surface_ext(s, x0, y0, k, k, 0, rt::c_white, 1);
  rt::gpu_set_texfilter(false);
  rect(x0, y0, x0 + rt::surface_get_width(s) * k, y0 + rt::surface_get_height(s) * k, rt::c_black, true);
}

void draw_full(ImageTab& t, ExportTab& e, const FrameInput& in) {
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY;
  const double cell = t.imageZoomVal * t.imageStretch;
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  if (W > kMaxFullSheetStitches || H > kMaxFullSheetStitches) {
    label(x0, y0, "This chart is too large to show as one sheet: choose Page.", in.paletteColor7);
    return;
  }
  if (!alive(e.surfImageExportChartStitch)) return;
  rt::gpu_set_texfilter(true);
  rt::draw_surface_ext(e.surfImageExportChartStitch, x0, y0, cell * 0.0625, cell * 0.0625, 0, rt::c_white, 1);
  rt::gpu_set_texfilter(false);
  image_draw_back_stitch_lines(t, e, x0, y0, cell, 0, 0, W, H);
  rt::draw_set_font(rt::font_find(kSheetRulerFont));
  rt::draw_set_halign(rt::fa_right);
  rt::draw_set_valign(rt::fa_top);
  for (int i = 0; i < W; ++i)
    if (full_ruler_numbered(t.imageZoomVal, i)) label(rt::floor(x0 + cell * i), y0 - 20, std::to_string(i), in.paletteColor7);
  rt::draw_set_valign(rt::fa_bottom);
  for (int i = 0; i < H; ++i)
    if (full_ruler_numbered(t.imageZoomVal, i)) label(x0 - 5, rt::floor(y0 + cell * i), std::to_string(i), in.paletteColor7);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
  rt::draw_set_font(rt::font_find(kUiFont));
}

// The room area the current view shows; everything when it has no camera.
// pixelExact: room pixels are view pixels (no view scaling, a whole-pixel
// camera position).
struct Shown {
  bool all = true, pixelExact = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool meets(double ax1, double ay1, double ax2, double ay2) const {
    return all || (ax2 >= x1 && ax1 <= x2 && ay2 >= y1 && ay1 <= y2);
  }
};
Shown shown_area() {
  const int view = rt::view_current();
  const rt::Camera cam = rt::view_get_camera(view);
  if (!rt::camera_exists(cam) || rt::camera_get_view_angle(cam) != 0) return {};
  const double x = rt::camera_get_view_x(cam), y = rt::camera_get_view_y(cam);
  const double w = rt::camera_get_view_width(cam), h = rt::camera_get_view_height(cam);
  const bool exact = w == rt::view_get_wport(view) && h == rt::view_get_hport(view) && x == rt::floor(x) &&
                     y == rt::floor(y);
  return {false, exact, x, y, x + w, y + h};
}

}  // namespace

// The scaled picture drawn 1:1 from the whole pixel below (x, y) samples the
// page at the scaled draw's points (to the last bit), for a fraction of its
// cost.
void draw_page_picture(ExportTab& e, const PageBox& box, PageRecord& r, double x, double y, double s, bool keep) {
  const double fx = x - rt::floor(x), fy = y - rt::floor(y);
  if (!keep || s >= 1) {
    r.shown.reset();
    draw_chart_page_scaled(e, box, r, x, y, s);
    return;
  }
  if (!alive(r.shown) || r.shownScale != s || r.shownX != fx || r.shownY != fy) {
    r.shown.reset();
    const int w = static_cast<int>(std::ceil(fx + box.width * s)) + 1;
    const int h = static_cast<int>(std::ceil(fy + box.height * s)) + 1;
    r.shown = rt::surface_create(w, h);
    r.shownScale = s;
    r.shownX = fx;
    r.shownY = fy;
    rt::surface_set_target(r.shown);
    draw_chart_page_scaled(e, box, r, fx, fy, s);
    rt::surface_reset_target();
  }
  rt::draw_surface(r.shown, rt::floor(x), rt::floor(y));
}

namespace {

// Room space a page's ruler numbers and back stitches may reach beyond its
// slot: numbers right of x - 5 and above y - 5, line caps of k / 8.
constexpr double kPageRulerReach = 80;

void draw_pages(ImageTab& t, ExportTab& e, const FrameInput& in) {
  if (!e.imageExportChartStitchPages) return;
  const double x0 = t.imageMainStitchTopLeftX, y0 = t.imageMainStitchTopLeftY, k = t.imageZoomVal * 4;
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const Shown shown = shown_area();
  rt::draw_set_font(rt::font_find(kSheetRulerFont));
  std::vector<PageRecord>& pages = *e.imageExportChartStitchPages;
  for (size_t p = 0; p < pages.size(); ++p) {
    PageRecord& r = pages[p];
    if (!chart_page_ready(e, r)) continue;  // the upkeep renders every page again
    const PageBox box = chart_page_box(W, H, r);
    const int c0 = box.c0, r0 = box.r0, columns = box.columns, rows = box.rows;
    const PageSlot at = page_slot(static_cast<int>(p), x0, y0, k);
    const double x = at.x, y = at.y;
    rt::draw_circle_colour(x - 15, y - 15, 15, rt::c_white, rt::c_white, false);
    rt::draw_circle_colour(x - 15, y - 15, 15, rt::c_black, rt::c_black, true);
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    label(x - 15, y - 15, std::to_string(p + 1), rt::c_black);
    rect(x, y, x + kPageColumns * k, y + kPageRows * k, rt::c_white, false);
    const double fx1 = rt::floor(x) - 1, fy1 = rt::floor(y) - 1;
    const double fx2 = rt::floor(x + kPageColumns * k), fy2 = rt::floor(y + kPageRows * k);
    const bool inSight = shown.meets(x - kPageRulerReach, y - kPageRulerReach, fx2 + k, fy2 + k);
    draw_page_picture(e, box, r, x, y, k * 0.0625, inSight && shown.pixelExact);
    rect(fx1, fy1, fx2, fy1, rt::c_black, false);
    rect(fx1, fy2, fx2, fy2, rt::c_black, false);
    rect(fx1, fy1, fx1, fy2, rt::c_black, false);
    rect(fx2, fy1, fx2, fy2, rt::c_black, false);
    // The back stitches and ruler numbers of a page out of sight cost the
    // most of a frame and show nothing: they are left out.
    if (!inSight) continue;
    image_draw_back_stitch_lines(t, e, x, y, k, c0, r0, columns, rows);
    rt::draw_set_halign(rt::fa_right);
    rt::draw_set_valign(rt::fa_bottom);
    for (int i = c0 + 1; i <= c0 + columns; ++i)
      if (i % 10 == 0) label(rt::floor(x + (i - c0) * k), y - 5, std::to_string(i), in.paletteColor7);
    for (int i = r0 + 1; i <= r0 + rows; ++i)
      if (i % 10 == 0) label(x - 5, rt::floor(y + (i - r0) * k), std::to_string(i), in.paletteColor7);
  }
  rt::draw_set_font(rt::font_find(kUiFont));
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
}

}  // namespace

bool full_ruler_numbered(double zoom, int i) {
  return zoom > 0.3 && i > 0 && ((zoom > 1 && i % 10 == 0) || i % 20 == 0);
}

PageSlot page_slot(int p, double originX, double originY, double k) {
  static constexpr double kSlotX[4] = {-91, -16, 59, 134};
  return {originX + kSlotX[p % 4] * k, originY + (p / 4) * 170 * k * 0.55};
}

void image_preview_export_chart(const ExportRecords& r, FrameInput& in) {
  ImageTab& t = r.image;
  ExportTab& e = r.tab;
  const bool pages = e.imageExportChartPageRadioButton.size() > 1 && e.imageExportChartPageRadioButton[1];
  if (e.imageToggleExportChartDMCCover)
    draw_cover(t, e);
  else if (pages)
    draw_pages(t, e, in);
  else
    draw_full(t, e, in);
  // Renders what is missing and keeps the legend ready for the export; a
  // full sheet too large to export is never made.
  const bool tooLarge = t.imageMainStitchWidth > kMaxFullSheetStitches || t.imageMainStitchHeight > kMaxFullSheetStitches;
  if (e.imageToggleExportChartDMCCover || pages || !tooLarge) image_export_chart_upkeep(r);
}

}  // namespace tavrin
