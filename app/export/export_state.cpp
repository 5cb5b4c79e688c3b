// The export chart state of a tab: the upkeep that makes and restores its
// pictures each frame, the Export Chart panel's events and the release.
#include <algorithm>
#include <chrono>

#include "export/chart_export.hpp"
#include "export/chart_view.hpp"
#include "image/view_fit.hpp"
#include "lib/spinner.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Keeps the export pictures of a tab usable: the full chart image, the chart pages and the legend
// pages. The ensure functions first test what is still alive; the full image comes back from its
// pixel copy if it can, and drawing anew is the last resort. The panel's events only change the
// choices, free pictures that no longer match and place the view. The next upkeep or export call
// then makes what is lacking, so an event itself never waits for a drawing.
bool alive(rt::Surface s) { return !s.is_none() && rt::surface_exists(s); }
bool alive(rt::Buffer b) { return !b.is_none() && rt::buffer_exists(b); }

// The full chart image must stay within the runtime's surface limits.
bool full_image_fits(int w, int h) {
  // Both sides at their limit give 16384 * 16384 * 4 = 2^30 bytes, exactly kMaxBytes, which still
  // passes. A chart with no width or height is refused.
  constexpr int64_t kMaxSide = 16384, kMaxBytes = int64_t{1} << 30;
  const int64_t pw = chart_image_side(w), ph = chart_image_side(h);
  return w >= 1 && h >= 1 && pw <= kMaxSide && ph <= kMaxSide && pw * ph * 4 <= kMaxBytes;
}

// Empties the page's slots but keeps the vectors' length, because ensure_legend reads index 0
// without a check. The two lists may differ in length, so each is tested by itself.
void free_legend_page(ExportTab& e, size_t p) {
  if (p < e.surfDmcLedgerStitch.size()) e.surfDmcLedgerStitch[p].reset();
  if (p < e.buffDmcLedgerStitch.size()) e.buffDmcLedgerStitch[p].reset();
}

void free_legend(ExportTab& e) {
  for (size_t p = 0; p < std::max(e.surfDmcLedgerStitch.size(), e.buffDmcLedgerStitch.size()); ++p)
    free_legend_page(e, p);
}

void free_pages(ExportTab& e) {
  if (e.imageExportChartStitchPages)
    for (PageRecord& r : *e.imageExportChartStitchPages) {
      r.surface.reset();
      r.buffer.reset();
    }
  // With no value left, ensure_pages goes straight to making new pages.
  e.imageExportChartStitchPages.reset();
  e.pageCorner.reset();
}

// A list too short to hold the "Page" entry counts as "Full".
bool page_choice(const ExportTab& e) {
  return e.imageExportChartPageRadioButton.size() > 1 && e.imageExportChartPageRadioButton[1];
}

// The full chart image's surface, restored from its pixel copy when lost.
// False when it has none and no copy to come back from.
bool restore_full_image(ExportRecords r) {
  ExportTab& e = r.tab;
  if (alive(e.surfImageExportChartStitch)) return true;
  const ImageTab& tab = r.image;
  if (!full_image_fits(tab.imageMainStitchWidth, tab.imageMainStitchHeight)) return false;
  // Within int: full_image_fits holds each side to 16384.
  e.imageExportStitchWidth = static_cast<int>(chart_image_side(tab.imageMainStitchWidth));
  // Both sizes are stored before the pixel copy is tested: image_export_chart_create_full_page
  // draws nothing unless they match the chart's cells.
  e.imageExportStitchHeight = static_cast<int>(chart_image_side(tab.imageMainStitchHeight));
  e.surfImageExportChartStitch.reset();
  // A copy too small for the present size cannot fill the surface, so it is refused: 1600 x 1600
  // pixels need 10,240,000 bytes.
  if (!alive(e.buffImageExportChartStitch) || rt::buffer_get_size(e.buffImageExportChartStitch) <
                                                  int64_t{e.imageExportStitchWidth} * e.imageExportStitchHeight * 4)
    return false;
  e.surfImageExportChartStitch = rt::surface_create(e.imageExportStitchWidth, e.imageExportStitchHeight);
  rt::buffer_set_surface(e.buffImageExportChartStitch, e.surfImageExportChartStitch, 0);
  return true;
}

// The full chart image, restored from its copy or rendered.
bool ensure_full_image(ExportRecords r) {
  ExportTab& e = r.tab;
  if (restore_full_image(r)) return true;
  const ImageTab& tab = r.image;
  // A false from restore_full_image may mean either no copy or too large a chart; only the first
  // may go on to be rendered.
  if (!full_image_fits(tab.imageMainStitchWidth, tab.imageMainStitchHeight)) return false;
  // Made with its surface, the pixel copy first.
  image_export_chart_create_full_page(r);
  loading_wheel_stop();
  // The drawing call returns nothing and may leave without a picture, so success is read from the
  // handles.
  return alive(e.buffImageExportChartStitch) && alive(e.surfImageExportChartStitch);
}

// The chart pages, all rendered again when one is lost. Pages cut from the
// full chart image show it: its surface comes back from its copy first.
bool ensure_pages(ExportRecords r) {
  ExportTab& e = r.tab;
  if (e.imageExportChartStitchPages) {
    // The result is not needed, since chart_page_ready decides below whether the pages can stay.
    if (alive(e.buffImageExportChartStitch)) restore_full_image(r);
    const auto& pages = *e.imageExportChartStitchPages;
    // all_of is true for an empty list, so emptiness is tested separately.
    if (!pages.empty() &&
        std::all_of(pages.begin(), pages.end(), [&](const PageRecord& page) { return chart_page_ready(e, page); }))
      return true;
    free_pages(e);
  }
  std::vector<PageRecord> pages = image_export_chart_create_pages(r);
  loading_wheel_stop();
  // The record stays without a value on failure, so the next call tries again.
  if (pages.empty()) return false;
  e.imageExportChartStitchPages = std::move(pages);
  return true;
}

// The legend, kept ready for the PDF export.
bool ensure_legend(ExportRecords r) {
  // Only page 0 is tested, so freeing that page alone is enough to have the legend made again, as
  // image_export_chart_choose_page does.
  if (!alive(r.tab.surfDmcLedgerStitch[0]))
    create_dmc_cover_surface(r.tab, r.catalogue, r.picker, r.project.targetFileName,
                             image_legend_chart(r.image));
  return alive(r.tab.surfDmcLedgerStitch[0]);
}

}  // namespace

// Frees the pictures only; the panel's choices stay, and the tab can make its pictures again from
// them.
void export_release_tab(ExportTab& e) {
  free_legend(e);
  e.surfImageExportChartStitch.reset();
  e.buffImageExportChartStitch.reset();
  free_pages(e);
}

void image_delete_export_chart(ExportTab& e) { export_release_tab(e); }

void export_drop_all_legends(TabTable<ExportTab>& exports) {
  for (size_t slot = 0; slot < exports.size(); ++slot) free_legend(exports[static_cast<int64_t>(slot)]);
}

// The stored page may outlast a longer legend: page 1 of a legend that now has one page gives 0.
int image_export_chart_shown_legend_page(const ImageTab& tab, const ExportTab& e) {
  const int pages = legend_page_count(tab.mapImageColorsToIndices, tab.mapImageColorsToTotalCounts);
  const int p = static_cast<int>(e.imageDisplayDmcLedgerStitchPage);
  return p >= 0 && p < pages ? p : 0;
}

void image_export_chart_upkeep(ExportRecords r) {
  const ExportTab& e = r.tab;
  if (!r.image.imageToggleExportChart) return;
  // While the preview shows the legend no chart is made here; export_chart_ensure_pictures makes
  // it whatever the preview shows.
  if (!e.imageToggleExportChartDMCCover) {
    if (page_choice(e))
      ensure_pages(r);
    else
      ensure_full_image(r);
  }
  ensure_legend(r);
}

bool export_chart_ensure_pictures(ExportRecords r, ExportPictureTimes* times) {
  const ExportTab& e = r.tab;
  const auto t0 = std::chrono::steady_clock::now();
  const bool chart = page_choice(e) ? ensure_pages(r) : ensure_full_image(r);
  const auto t1 = std::chrono::steady_clock::now();
  // Tried even when the chart failed, so both pictures are as ready as they can be.
  const bool legend = ensure_legend(r);
  // Times are added to what the caller holds, so several calls can share one record.
  if (times != nullptr) {
    times->chart += std::chrono::duration<double>(t1 - t0).count();
    times->legend += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  }
  return chart && legend;
}

void image_export_chart_choose_colour(ExportTab& e, int choice) {
  const size_t k = choice == 1 ? 1 : 0;
  // Choosing the present colour again must not throw away finished pictures.
  if (e.imageExportChartColorRadioButton.size() == 2 && e.imageExportChartColorRadioButton[k]) return;
  e.imageExportChartColorRadioButton = {k == 0, k == 1};
  image_delete_export_chart(e);
}

void image_export_chart_choose_page(ImageTab& tab, ExportTab& e, ProjectTab& project, int choice) {
  const size_t k = choice == 1 ? 1 : 0;
  if (e.imageExportChartPageRadioButton.size() == 2 && e.imageExportChartPageRadioButton[k]) return;
  e.imageExportChartPageRadioButton = {k == 0, k == 1};
  // Makes the next ensure_legend call build the legend again.
  free_legend_page(e, 0);
  if (k == 1 || e.imageToggleExportChartDMCCover) {
    image_export_chart_view_set_manual_values(tab, project, true);
  } else {
    // Raised before the reset, so that image_reset_view runs with it set.
    tab.imageSetInitialZoomVal = true;
    image_reset_view(tab, project, e);
  }
}

void image_export_chart_toggle_cover(ImageTab& tab, ExportTab& e, ProjectTab& project) {
  e.imageToggleExportChartDMCCover = !e.imageToggleExportChartDMCCover;
  if (e.imageToggleExportChartDMCCover) {
    image_export_chart_view_set_manual_values(tab, project, true);
  } else {
    tab.imageSetInitialZoomVal = true;
    image_reset_view(tab, project, e);
  }
}

void image_export_chart_toggle_legend_page(ExportTab& e) {
  // Switches between pages 0 and 1 only. With a one-page legend the 1 is stored, but
  // image_export_chart_shown_legend_page reads it as 0.
  e.imageDisplayDmcLedgerStitchPage = e.imageDisplayDmcLedgerStitchPage > 0.5 ? 0 : 1;
}

}  // namespace tavrin
