#pragma once
// Chart export: the chart of an image tab as pictures (pages of at most
// 60 x 80 stitches, one full image, the thread legend), the back-stitch lines
// over them, the export upkeep, and the files of the PDF export (symbol key
// sheets, back-stitch vector files). Each function takes the records of the
// tab it works on.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "colorpicker/colour_picker_state.hpp"
#include "export/export_state.hpp"
#include "image/image_state.hpp"
#include "lib/program_state.hpp"
#include "lib/tab_table.hpp"
#include "palette/catalogue.hpp"
#include "project/project_state.hpp"
#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// The records the export of one image tab works on: the tab, its export
// record, the library state the busy spinner counts in, and what the legend
// prints besides the chart: the thread catalogue, My Stash and the project's
// file name.
struct ExportRecords {
  ImageTab& image;
  ExportTab& tab;
  LibraryState& lib;
  const CatalogueState& catalogue;
  const ColourPickerState& picker;
  const ProjectState& project;
};

// Chart pictures: 16 pixels per stitch, pages of at most 60 x 80 stitches.
inline constexpr int kChartCellSize = 16;
inline constexpr int kPageColumns = 60;
inline constexpr int kPageRows = 80;
// Legend pages: 800 x 1120 pixels, 40 thread rows each.
inline constexpr int kLegendWidth = 800;
inline constexpr int kLegendHeight = 1120;
inline constexpr int kLegendRowsPerPage = 40;
// Sheets of the PDF export: a full chart page's sheet size, the margin at
// which a legend page, a chart page or the full chart image is placed.
inline constexpr int kSheetWidth = 1152;
inline constexpr int kSheetHeight = 1472;
inline constexpr int kSheetMargin = 96;
// The chart preview sheet: 8 pixels per stitch from (192, 192).
inline constexpr int kPreviewSheetOrigin = 192;
inline constexpr int kPreviewCellSize = 8;

inline constexpr const char* kProducedUsing = "Produced using Tavrin";

// ---- Cell rendering rules (pages.cpp), shared by the pages and the full image.

// What a chart picture is drawn from: the current layers (the quarter layer
// may be absent: no quarters), the colour-to-symbol map taken once, the colour
// choice and the canvas background.
struct ChartCells {
  const uint32_t* full = nullptr;      // W x H pixels
  const uint32_t* quarters = nullptr;  // 2W x 2H pixels, or none
  int width = 0, height = 0;
  std::unordered_map<uint32_t, int> symbols;  // 24-bit colour -> symbol index
  bool greyscale = true;                      // "B & W" chosen
  rt::Colour background{0xFFFFFF};
  rt::Sprite fullSymbols, quarterSymbols;  // spSymbols entries 4 and 3
};
// The cells of the tab's current step; false when its layers cannot be had
// (the tab then gets no pictures).
bool chart_cells_of_tab(ImageTab& tab, const ExportTab& e, ChartCells& cells);
// The colour of each symbol index of a colour-to-index map (-1 where none).
std::vector<int64_t> colours_by_symbol(rt::DsMap mapColorsToIndices);
// Symbol index per colour of a colour-to-index map.
std::unordered_map<uint32_t, int> symbol_indices(rt::DsMap mapColorsToIndices);
// The four quarter pixels of cell (x, y): top-left, top-right, bottom-left,
// bottom-right; all 0 without a quarter layer.
void chart_cell_quarters(const ChartCells& cells, int x, int y, uint32_t (&q)[4]);
// Draws chart cell (x, y) with its top-left corner at (X, Y) of the target.
void draw_chart_cell(const ChartCells& cells, int x, int y, double X, double Y);
// The grid of a sheet showing `columns` x `rows` cells from whole-chart column
// c0 and row r0: 3-pixel lines on every tenth chart line, 1-pixel otherwise.
void draw_chart_grid(int c0, int r0, int columns, int rows);
int chart_page_columns(int chartWidth);  // ceil(W / 60)
int chart_page_rows(int chartHeight);    // ceil(H / 80)
// Renders every page of the tab's chart, rows top to bottom and
// columns left to right. Empty when the chart's layers cannot be had. While
// the tab holds the full chart image, the pages are cut from it: records
// without pictures of their own.
std::vector<PageRecord> image_export_chart_create_pages(ExportRecords r);
// A page's place in a chart of w x h stitches: its first cell, its cells and
// its size in pixels (16 a cell and one spare column and row at each end).
struct PageBox {
  int c0 = 0, r0 = 0, columns = 0, rows = 0;
  int width = 0, height = 0;
};
PageBox chart_page_box(int chartWidth, int chartHeight, const PageRecord& page);
// True while the page can be drawn: its own picture exists, or the full chart
// image it is cut from.
bool chart_page_ready(const ExportTab& e, const PageRecord& page);
// Draws the page 1:1 with its top-left corner at whole pixel (x, y) of the
// current target, replacing the pixels it covers (a page is opaque).
void draw_chart_page(const ExportTab& e, const PageBox& box, const PageRecord& page, int x, int y);
// Draws the page scaled by s from (x, y) with bilinear filtering: the pixels
// a draw of the page's own picture would give.
void draw_chart_page_scaled(ExportTab& e, const PageBox& box, const PageRecord& page, double x, double y, double s);

// ---- Full chart image (full_image.cpp).

// The full chart image's side in pixels for a chart side of n stitches: 16
// pixels a stitch and a one-pixel edge at each end.
inline int64_t chart_image_side(int stitches) { return 16 * int64_t{stitches} + 2; }

// Renders the whole chart into the tab's surfImageExportChartStitch (16W + 2
// by 16H + 2; made here when the tab has none) and replaces
// buffImageExportChartStitch with its pixels.
void image_export_chart_create_full_page(ExportRecords r);

// ---- Back-stitch lines (back_stitch_lines.cpp).

// Keeps the tab's segment list current with its image: extracts anew
// when the current undo entry differs from the one last extracted from (a
// failed extraction is retried only after a change), rebuilding a lost layer
// surface first. False when the tab has no usable segment list.
bool image_back_stitch_segments_current(ImageTab& tab, ExportTab& e);
// Draws the back stitches inside the stitch window (firstColumn, firstRow,
// columns x rows) with the window's top-left corner at (originX, originY),
// cellSize pixels per stitch.
void image_draw_back_stitch_lines(ImageTab& tab, ExportTab& e, double originX, double originY,
                                  double cellSize, double firstColumn, double firstRow, double columns,
                                  double rows);

// ---- Thread legend (legend.cpp) and skein estimate (skeins.cpp).

// The chart a legend is made for: its size, its back-stitch layer and its
// colour maps (an image tab's or a build tab's).
struct LegendChart {
  int width = 0, height = 0;
  int backWidth = -1, backHeight = -1;
  rt::Buffer back;
  rt::DsMap indices, counts;
};
// The threads a legend lists, by symbol: each colour of the colour-to-index
// map that has stitches in the colour-to-count map (every colour when there
// are no counts). A thread without stitches is not listed.
std::vector<std::pair<int, int64_t>> legend_threads(rt::DsMap mapColorsToIndices, rt::DsMap mapColorsToTotalCounts);
// Legend pages: one per 40 listed threads, at least one.
int legend_page_count(rt::DsMap mapColorsToIndices, rt::DsMap mapColorsToTotalCounts);
// Makes every legend page of the tab's export record: restored from its pixel
// copy where one exists, else drawn (the back-stitch scan runs once for all),
// titled with the file name, its threads described from the catalogue with
// the skeins My Stash holds.
void create_dmc_cover_surface(ExportTab& e, const CatalogueState& catalogue, const ColourPickerState& picker,
                              const std::string& title, const LegendChart& chart);
// The image tab's legend input from its current layers.
LegendChart image_legend_chart(ImageTab& tab);
// Skeins needed for a stitch count (14 count, 2 strands).
double get_skeins_needed(double count);

// ---- Export chart state (export_state.cpp).

// Frees the tab's legend pages, full chart image and chart pages.
void image_delete_export_chart(ExportTab& e);
// Frees all of a tab's export pictures (tab close).
void export_release_tab(ExportTab& e);
// Frees the legend pages of every open tab (the thread stash changed).
void export_drop_all_legends(TabTable<ExportTab>& exports);
// The export upkeep of one frame: restores or renders what the preview shows
// and keeps the legend ready.
void image_export_chart_upkeep(ExportRecords r);
// Panel events of the Export Chart panel; a click on the choice already set
// does nothing.
void image_export_chart_choose_colour(ExportTab& e, int choice);  // 0 "B & W", 1 "Color"
void image_export_chart_choose_page(ImageTab& tab, ExportTab& e, ProjectTab& project,
                                    int choice);                                         // 0 "Full", 1 "Page"
void image_export_chart_toggle_cover(ImageTab& tab, ExportTab& e, ProjectTab& project);  // "Ledger Info"
void image_export_chart_toggle_legend_page(ExportTab& e);         // "Page 1" / "Page 2"
// The legend page the legend view shows: the chosen one, or the first when the
// legend has no such page.
int image_export_chart_shown_legend_page(const ImageTab& tab, const ExportTab& e);
// For the PDF export: makes the pictures of the chosen layout and the legend
// exist (after a colour change in the legend view they do not). False when
// they cannot be had. times, when given, gets the seconds each part took.
struct ExportPictureTimes {
  double chart = 0, legend = 0;
};
bool export_chart_ensure_pictures(ExportRecords r, ExportPictureTimes* times = nullptr);

// ---- Files of the PDF export.

// Saves a finished sheet as a PNG file at a path; the caller frees the
// surface once it returns. False when the file cannot be written.
using SheetSaver = std::function<bool(rt::Surface, const std::string&)>;
// A white sheet of w x h pixels made the draw target; its maker keeps it.
using SheetMaker = std::function<rt::Surface(int w, int h)>;
// Writes the symbol key sheets "symbol key_<p>.png" into folder (ending with
// "/") through save (rt::surface_save when empty), each drawn on a sheet of
// make's (one made and freed per sheet when empty): none for a chart without
// colours; each sheet is titled with the file name and names its threads
// from the catalogue. False, with nothing half-written, when a sheet cannot
// be made or saved.
bool image_export_chart_save_symbol_key(const ImageTab& tab, const CatalogueState& catalogue,
                                        const std::string& fileName, const std::string& folder,
                                        const SheetSaver& save = {}, const SheetMaker& make = {});
// Draws one cell of a chart preview at 8 pixels per stitch, its sprites at
// (x, y), the cell's top-left corner minus one pixel.
void image_export_chart_draw_preview_cell(const ImageTab& tab, double x, double y, uint32_t fullPixel,
                                          uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                                          uint32_t bottomRight);
// Draws every cell of the tab's chart at 8 pixels per stitch from
// (originX, originY) into the current target. With onWhite the draw itself
// first whitens the rows the cells reach (preview_cells_rows), which the
// caller then need not clear.
void image_export_chart_draw_preview_cells(ImageTab& tab, const ExportTab& e, double originX, double originY,
                                           bool onWhite = false);
// The rows a preview of `stitches` rows drawn from originY reaches: from
// first, count rows (each cell's sprites reach a pixel past it on both sides).
struct PixelRows {
  int first = 0, count = 0;
};
inline PixelRows preview_cells_rows(int originY, int stitches) {
  return PixelRows{originY - 1, kPreviewCellSize * stitches + 2};
}
// Writes basePath + ".bs" for a sheet showing the stitch window given. No file
// (an old one is removed) when the chart has no back-stitch layer or no back
// stitches. False when the segments cannot be had or the file not written.
bool image_export_chart_save_back_stitch_vectors(ImageTab& tab, ExportTab& e, const std::string& basePath,
                                                 double originX, double originY, double cellSize,
                                                 int firstColumn, int firstRow, int columns, int rows);

}  // namespace tavrin
