#pragma once
// Build-tab commands that other screens call.
namespace tavrin {

struct BuildTab;

// Turns the fabric padding of the active build tab (nullptr: none) on or off:
// the chart, its marks and the first undo step move to the new size and the
// tab's layers are dropped. False when nothing changed. The caller drops the
// pages sized by the old chart that other records keep and shows the tab
// again.
bool build_toggle_padding(BuildTab* active);

}  // namespace tavrin
