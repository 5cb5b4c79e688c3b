#pragma once
// The inspect window: one block of the chart enlarged over the dimmed work
// area, with its side panel, drag selection and per-cell marking. Run by the
// work area's command stage (view 1) while the tab's buildDisplayBlock is set;
// it clears the snapshot's mouse values while a dialog is open.
#include <optional>

namespace tavrin {

struct BuildInput;
struct BuildTab;
struct CatalogueState;
struct ColourSchemeState;
struct SettingsState;
struct UiState;

// The records the window works on, filled by the top level from the active
// slot: the build tab (nullptr when the slot holds none), the UI record the
// side panel's pills and message boxes use, and what it reads of the look,
// the settings and the thread catalogue.
struct InspectRecords {
  BuildTab* tab;
  UiState& ui;
  const ColourSchemeState& schemes;
  const SettingsState& settings;
  const CatalogueState& catalogue;
};

// `slot` is the tab's slot in `r.ui`.
void build_inspect_window(const InspectRecords& r, int slot, BuildInput& in);

// A rectangle in work-area coordinates.
struct InspectCover {
  double left = 0, top = 0, right = 0, bottom = 0;
};
// What this frame's window will paint opaque, from the tab's block and view
// 1 as they stand; none when its cells leave gaps.
std::optional<InspectCover> build_inspect_window_cover(const BuildTab& t);

}  // namespace tavrin
