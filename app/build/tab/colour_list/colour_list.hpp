#pragma once
// The colour list: the left pane (view 2) of a build tab, one row per thread
// of the chart or of the last chosen block, sorted by the settings; a click
// on a row marks or unmarks that thread searched over the whole chart.
// Drawn in the call for view 2 while neither view 3 nor view 4 is visible.
namespace tavrin {

struct BuildInput;
struct BuildState;
struct BuildTab;
struct ColourSchemeState;
struct DialogState;
struct SettingsState;
struct UiTab;

// `tab` is the active slot's build tab (nullptr when it holds none), `ui` its
// layout record. True when the pane divider was let go in this call: the
// caller lays the views out again for the new pane width.
bool build_colour_list(BuildTab* tab, BuildState& state, UiTab& ui, const ColourSchemeState& schemes,
                       const SettingsState& settings, const DialogState& dialogs, BuildInput& in);

}  // namespace tavrin
