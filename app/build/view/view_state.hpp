#pragma once
// View-state operations of the build tab besides the toolbar toggles (those
// are declared with the command router's entry points).
#include <string>

namespace tavrin {

struct BuildTab;
struct UiState;

// Opens or closes the inspect window: opening resets its block to 10 x 10
// and its five settings and shows the block's colours; closing restores the
// colour-list choice. `slot` is the tab's slot in `ui`.
void build_toggle_display_block(BuildTab& t, UiState& ui, int slot);
// The same as the colour list's toggle.
void build_toggle_all_local_colors(BuildTab& t, UiState& ui, int slot);
// Asks once, blocking, for the fabric's DMC thread; gives the typed text.
std::string build_get_string_DMC(const std::string& currentBackground);

}  // namespace tavrin
