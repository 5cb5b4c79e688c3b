#pragma once
// The inspect window: one block of the chart enlarged over the dimmed work
// area, with its side panel, drag selection and per-cell marking. Run by the
// work area's command stage (view 1) while the tab's buildDisplayBlock is set;
// it clears the snapshot's mouse values while a dialog is open.
namespace tavrin {

struct Controller;
struct BuildInput;

void build_inspect_window(Controller& c, BuildInput& in);

}  // namespace tavrin
