/*
 * Draws the centre markers first and the bars over them, so a bar hides a marker it overlaps.
 * Origin and stitch size come from the view type, and both axes then go through one ruler routine
 * that knows only positions along an axis; the callbacks passed to it turn these into horizontal
 * or vertical text and lines. Font and alignment are shared draw state: column numbers are drawn
 * left-aligned, row numbers right-aligned, and the interface settings are put back at the end.
 */
#include "build/view/rulers.hpp"

#include <string>

#include "build/build_state.hpp"
#include "build/view/cell_painter.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr int kBarRole = 18, kMarkerRole = 19;
const rt::Colour kWhite(0xFFFFFF);

// One ruler: blocks of 10 stitches along an axis. along(i) gives the line of
// block i, number(i, at) draws its label, tick(at, length, width) one tick.
template <class Number, class Tick>
void ruler(int cells, double blocks, double origin, double s, bool big, Number number, Tick tick) {
  // n is the index of the last block. 100 cells in 10 blocks give 9, since a block 10 would start
  // past the chart; 95 cells with `blocks` at 9.5 also give 9, the partly filled block.
  const int n = (cells % 10 == 0) ? static_cast<int>(blocks) - 1 : static_cast<int>(blocks);
  for (int i = 0; i <= n; ++i) {
    const double b = origin + i * s * 10;
    // Numbers thin out as stitches shrink: above 3 pixels every block has one, above 1.7 every
    // second block (0, 20, 40), and below that none, so that they do not run together.
    const bool show = rt::gt(s, 3) || (i % 2 == 0 && rt::gt(s, 1.7) && rt::le(s, 3));
    if (show) number(i, b);
    // The second condition ends the ticks at the chart's edge when the last block is short.
    for (int j = 0; j <= 9 && 10 * i + j < cells; ++j) {
      const double at = b + j * s;
      if (j == 0) {
        if (show) tick(at, 30, 2);
      } else if (big) {
        // The middle of a block gets a longer tick than its neighbours; these minor ticks need
        // stitches of more than 5 pixels, while the block's first tick goes with its number.
        tick(at, j == 5 ? 15 : 10, 1);
      }
    }
  }
}

}  // namespace

void build_draw_bars_coordinates_triangles(const BuildTab& t, const ColourSchemeState& schemes,
                                           const SettingsState& settings, double centreColumn,
                                           double centreRow, double stitchCellSize) {
  rt::draw_set_font(rt::font_find(kRulerFont));
  rt::draw_set_valign(rt::fa_top);
  rt::draw_set_halign(rt::fa_left);
  const rt::Colour bar(static_cast<uint32_t>(palette_colour(schemes, settings, kBarRole)));
  const rt::Colour marker(static_cast<uint32_t>(palette_colour(schemes, settings, kMarkerRole)));
  const bool zoomable = t.buildViewTypeIndex == 2 || t.buildViewTypeIndex == 3;
  const double ox = zoomable ? t.buildZoomableStitchTopLeftX : t.buildMainStitchTopLeftX;
  const double oy = zoomable ? t.buildZoomableStitchTopLeftY : t.buildMainStitchTopLeftY;
  // The zoomable views draw 8 pixels a stitch at zoom 1, so a zoom of 0.5 gives 4 and shows
  // numbers but no minor ticks.
  const double s = zoomable ? 8 * t.buildZoomableVal : t.buildCellSize;
  const bool big = rt::gt(s, 5);
  const int W = t.buildMainStitchWidth, H = t.buildMainStitchHeight;
  const double cx = view_get(0, kViewWorkArea), cy = view_get(1, kViewWorkArea);
  const double cw = view_get(2, kViewWorkArea), ch = view_get(3, kViewWorkArea);

  const rt::Sprite markers = rt::sprite_find(kCentreMarkerSprite);
  if (rt::sprite_exists(markers)) {
    const double a = rt::draw_get_alpha();
    // Frames 0 to 3 are the left, top, right and bottom markers, each on the chart's outline at
    // the centre row or column.
    rt::draw_sprite_ext(markers, 0, ox, oy + centreRow * s, 1, 1, 0, marker, a);
    rt::draw_sprite_ext(markers, 1, ox + centreColumn * s, oy, 1, 1, 0, marker, a);
    rt::draw_sprite_ext(markers, 2, ox + W * s, oy + centreRow * s, 1, 1, 0, marker, a);
    rt::draw_sprite_ext(markers, 3, ox + centreColumn * s, oy + H * s, 1, 1, 0, marker, a);
  }
  if (rt::gt(stitchCellSize, 2)) {
    rt::draw_rectangle_colour(cx, cy, cx + cw, cy + 35, bar, bar, bar, bar, false);
    // Starts below the top bar, so the shared corner is not painted twice, which would show at a
    // draw alpha below 1.
    rt::draw_rectangle_colour(cx, cy + 36, cx + 35, cy + ch, bar, bar, bar, bar, false);
    // Separator lines along the bars' inner edges in the Teal scheme, whose
    // bar colour is the work area's own background.
    if (rt::truth(settings.settingsToggleLightMode)) {
      rt::draw_rectangle_colour(cx + 36, cy + 36, cx + cw, cy + 36, kWhite, kWhite, kWhite, kWhite, false);
      rt::draw_rectangle_colour(cx + 36, cy + 36, cx + 36, cy + ch, kWhite, kWhite, kWhite, kWhite, false);
    }
    const double alpha = rt::draw_get_alpha();
    ruler(
        W, t.buildTotalPodsWidth, ox, s, big,
        [&](int i, double bx) {
          // Numbers whose block starts at or left of the side bar's edge are left out, keeping the
          // corner free of column labels.
          if (rt::gt(bx, cx + 35))
            rt::draw_text_colour(bx + 5, cy + 18, std::to_string(10 * i), kWhite, kWhite, kWhite, kWhite, alpha);
        },
        [&](double x, double length, double width) {
          if (width > 1)
            rt::draw_line_width_colour(x, cy, x, cy + length, width, kWhite, kWhite);
          else
            rt::draw_line_colour(x, cy, x, cy + length, kWhite, kWhite);
        });
    // Row numbers end at a fixed x inside the side bar, so longer ones grow to the left and stay
    // clear of the chart.
    rt::draw_set_halign(rt::fa_right);
    ruler(
        H, t.buildTotalPodsHeight, oy, s, big,
        [&](int i, double by) {
          if (rt::gt(by, cy + 35))
            rt::draw_text_colour(cx + 34, by + 5, std::to_string(10 * i), kWhite, kWhite, kWhite, kWhite, alpha);
        },
        [&](double y, double length, double width) {
          if (width > 1)
            rt::draw_line_width_colour(cx, y, cx + length, y, width, kWhite, kWhite);
          else
            rt::draw_line_colour(cx, y, cx + length, y, kWhite, kWhite);
        });
  }
  rt::draw_set_font(rt::font_find(kInterfaceFont));
  rt::draw_set_halign(rt::fa_left);
}

}  // namespace tavrin
