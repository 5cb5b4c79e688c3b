#pragma once
// The colour list: the left pane (view 2) of a build tab, one row per thread
// of the chart or of the last chosen block, sorted by the settings; a click
// on a row marks or unmarks that thread searched over the whole chart.
// Drawn in the call for view 2 while neither view 3 nor view 4 is visible.
namespace tavrin {

struct Controller;
struct BuildInput;

void build_colour_list(Controller& c, BuildInput& in);

}  // namespace tavrin
