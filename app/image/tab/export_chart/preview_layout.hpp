#pragma once
// Placement rules of the Export Chart preview.
namespace tavrin {

// Whether the full sheet's ruler numbers stitch index i at the canvas zoom:
// none at 0.3 or less, every 20th, every 10th above 1, never 0.
bool full_ruler_numbered(double zoom, int i);
// Top-left corner of page p (from 0), four to a row, at k screen pixels per
// stitch from the chart origin.
struct PageSlot {
  double x, y;
};
PageSlot page_slot(int p, double originX, double originY, double k);

struct ExportTab;
struct PageBox;
struct PageRecord;
// Draws a chart page (at its box of the chart) at (x, y) scaled by s,
// filtered (draw_chart_page_scaled). With keep
// (the page in sight of a pixel-exact view) and s below 1, the scaled picture
// is kept in the record between frames and drawn 1:1: the same pixels, made
// again only when s or the fraction of a pixel of (x, y) changes (the
// sampling points can differ in the last bit: a channel by at most 2). Without
// keep the record lets it go.
void draw_page_picture(ExportTab& e, const PageBox& box, PageRecord& r, double x, double y, double s, bool keep);

}  // namespace tavrin
