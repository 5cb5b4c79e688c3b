// The thread ledger of a build tab: the chart export's legend pages at the
// zoomable views' zoom, with a close button and, for more than one page, a
// page toggle.
#include "build/build_state.hpp"
#include "build/tab/sections.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/fit.hpp"
#include "dialogs/message_box.hpp"
#include "export/chart_export.hpp"
#include "image/tab/art.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/instance.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/pills.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr int kPillRow = 1, kPagePill = 4;
constexpr int kCursorGrab = 5;

LegendChart build_legend_chart(const BuildTab& t) {
  LegendChart chart;
  chart.width = t.buildMainStitchWidth;
  chart.height = t.buildMainStitchHeight;
  chart.backWidth = t.buildBackStitchWidth;
  chart.backHeight = t.buildBackStitchHeight;
  chart.back = t.buffBuildBackStitch;
  chart.indices = t.mapBuildColorsToIndices;
  chart.counts = t.mapBuildColorsToTotalCounts;
  return chart;
}

}  // namespace

int build_ledger_pages(const BuildTab& t) {
  return rt::ds_exists(t.mapBuildColorsToIndices) ? legend_page_count(t.mapBuildColorsToIndices, t.mapBuildColorsToTotalCounts) : 1;
}

void build_ledger_view(BuildTab& t, ExportTab& e, UiState& ui, int slot, const CatalogueState& catalogue,
                       const ColourPickerState& picker, const std::string& title, const ColourSchemeState& schemes,
                       const SettingsState& settings, BuildInput& in) {
  const int pages = build_ledger_pages(t);
  double& pill = ui[slot].GMS2ButtonState[kPillRow][kPagePill];
  if (pill < 0 || pill >= pages) pill = 0;  // a page the chart no longer has
  const size_t page = static_cast<size_t>(pill);
  const double left = view_get(0, kViewWorkArea), top = view_get(1, kViewWorkArea);
  const double width = view_get(2, kViewWorkArea);

  const rt::Surface s = page < e.surfDmcLedgerStitch.size() ? e.surfDmcLedgerStitch[page].get() : rt::Surface{};
  if (rt::surface_exists(s)) {
    const double z = t.buildZoomableVal, ox = t.buildZoomableStitchTopLeftX, oy = t.buildZoomableStitchTopLeftY;
    rt::gpu_set_texfilter(true);
    rt::draw_surface_ext(s, ox, oy, z, z, 0, rt::c_white, 1);
    rt::gpu_set_texfilter(false);
    rt::draw_rectangle_colour(ox, oy, ox + rt::surface_get_width(s) * z, oy + rt::surface_get_height(s) * z,
                              rt::c_black, rt::c_black, rt::c_black, rt::c_black, true);
  } else {
    // Lost or never made: restored from the pixel copies (or drawn), then
    // fitted; drawn from the next frame on.
    create_dmc_cover_surface(e, catalogue, picker, title, build_legend_chart(t));
    if (page < e.surfDmcLedgerStitch.size() && rt::surface_exists(e.surfDmcLedgerStitch[page]))
      build_fit_ledger_page(t, rt::surface_get_width(e.surfDmcLedgerStitch[page]),
                            rt::surface_get_height(e.surfDmcLedgerStitch[page]));
  }

  // The controls take no click while a dialog is open, like every other one.
  const bool dialog = rt::instance_exists<o_messageBox>();
  const bool here = program().cursorInWindow == kViewWorkArea;
  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  const double cw = rt::sprite_get_width(close), ch = rt::sprite_get_height(close);
  const double closeX = left + width - cw;
  rt::draw_sprite_ext(close, 0, closeX, top, 1, 1, 0, rt::c_white, 1);
  if (here && pointer_in(closeX, top, closeX + cw, top + ch)) {
    in.pointerOverControl = true;
    rt::draw_sprite_ext(close, 1, closeX, top, 1, 1, 0, rt::c_white, 1);
    if (in.mouseLeftReleased && !dialog) {
      build_toggle_show_ledger(t, e);
      return;
    }
  }
  if (pages > 1 && t.buildTotalColors > 40) {
    // The pill's "on" label names whichever page past the first is on view.
    const bool over = draw_gms2_toggle_button(schemes, settings, pill_tab(ui, slot), kPillRow, kPagePill, left + width - 77, top + 75, "Page 1",
                                              "Page " + std::to_string(page + 1), 10, false);
    if (over && here) {
      in.pointerOverControl = true;
      if (in.mouseLeftReleased && !dialog) {
        // Steps through the pages; the pill names the page on view.
        const int next = (static_cast<int>(pill) + 1) % pages;
        pill = next;
        t.buildDisplayDmcLedgerStitchPage = next;
      }
    }
  }
  if (here && !dialog) change_cursor(in.pointerOverControl ? kCursorHand : kCursorGrab);
}

}  // namespace tavrin
