#pragma once
// The build tab's toolbar operation the window layout calls.
namespace tavrin {

struct UiTab;

// Places the collapsible toolbar buttons for the tab's panel state (`ui`,
// the active tab's UI record); with
// force, the x each has now becomes its open-panel position.
void build_place_collapsible_buttons(const UiTab& ui, bool force);

}  // namespace tavrin
