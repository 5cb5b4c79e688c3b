#pragma once
// Placing a zoomable picture (progress, preview, ledger page) in the work area.
namespace tavrin {

struct BuildTab;
struct UiTab;

// Fits a width x height picture into view 1, keeping a 36-pixel band free on
// the left and top while the grid is shown. A zero or negative size changes
// nothing.
void build_zoomable_fit_view(BuildTab& t, const UiTab& u, double width, double height);
// Fits a ledger page by the view's height (92 %), centred, offsets cleared.
void build_fit_ledger_page(BuildTab& t, double width, double height);

}  // namespace tavrin
