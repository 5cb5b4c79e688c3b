#pragma once
// Chart export: its per-tab record (the Export Chart choices and the chart
// held as pictures) and the controller-wide export state. Image and build
// tabs share the slot space, so a build tab keeps its legend pages here too.
#include <optional>
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

// One chart page: its surface, the surface's pixel copy, and the page's
// column and row among the pages (from 0). A page cut from the full chart
// image has neither: it is the image's rectangle of its cells
// (chart_page_box), drawn from there (draw_chart_page).
struct PageRecord {
  Owned<rt::Surface> surface;
  Owned<rt::Buffer> buffer;
  int column = 0, row = 0;
  // The page as the "Page" preview last showed it: scaled by `shownScale`
  // and placed at the fraction (shownX, shownY) of a pixel, kept between
  // frames while the page stays in sight at that scale.
  Owned<rt::Surface> shown;
  double shownScale = 0, shownX = 0, shownY = 0;
};
// The chart pages of a tab; none (no value) until they are made.
using PageArray = std::optional<std::vector<PageRecord>>;

// The tab's Export Chart mode itself is ImageTab::imageToggleExportChart.
struct ExportTab {
  bool imageToggleExportChartDMCCover = false;  // the preview shows the thread legend
  double imageDisplayDmcLedgerStitchPage = 0;   // legend page shown (0 first)
  std::vector<bool> imageExportChartColorRadioButton{true, false};  // "B & W", "Color"
  std::vector<bool> imageExportChartPageRadioButton{true, false};   // "Full", "Page"

  // Legend pages with their pixel copies, page p at index p (more than two
  // only for a build chart of more than 80 threads).
  std::vector<Owned<rt::Surface>> surfDmcLedgerStitch = std::vector<Owned<rt::Surface>>(2);
  std::vector<Owned<rt::Buffer>> buffDmcLedgerStitch = std::vector<Owned<rt::Buffer>>(2);

  // The full chart image, its pixel copy and size.
  Owned<rt::Surface> surfImageExportChartStitch;
  Owned<rt::Buffer> buffImageExportChartStitch;
  int imageExportStitchWidth = 0, imageExportStitchHeight = 0;

  PageArray imageExportChartStitchPages;
  // Holds the bottom-right corner of the cut page last drawn scaled, at the
  // page's own place (see draw_chart_page_scaled).
  Owned<rt::Surface> pageCorner;

  // The undo entry at which the back-stitch extraction last failed, so a
  // failure is retried only once the image changes (-3: none).
  double backStitchFailedSource = -3;
};

struct ExportState {
  std::vector<std::string> imageExportChartColorRadioButtonName{"B & W", "Color"};
  std::vector<std::string> imageExportChartPageRadioButtonName{"Full", "Page"};
  std::vector<std::string> imageExportPNGRadioButtonName{"Large", "Default", "Approximate"};
};

}  // namespace tavrin
