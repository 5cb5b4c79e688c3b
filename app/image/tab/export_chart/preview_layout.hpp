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

}  // namespace tavrin
