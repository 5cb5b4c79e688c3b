#pragma once
// The sections of the build tab controller, in the order it runs them. Each
// reads the call's snapshot; a section that may end the call early returns
// Pass::EndPass.
#include <string>

#include "build/tab/frame_input.hpp"

namespace tavrin {

struct CatalogueState;
struct ColourPickerState;
struct ColourSchemeState;
struct DialogState;
struct ExportTab;
struct ImageState;
struct LibraryState;
struct ProjectTab;
struct SettingsState;
struct UiState;
struct UiTab;

// View 0: size, colours and progress, the title plate, the collapse button.
// `slot` is the tab's slot in `ui`.
void build_top_bar(const BuildTab& t, UiState& ui, int slot, const SettingsState& settings,
                   const DialogState& dialogs, BuildInput& in);

// The zoomable views' wheel zoom about the pointer, drag and refit (the
// ledger's to the first page of the tab's export).
void build_zoomable_navigation(BuildTab& t, const UiTab& ui, const ExportTab& e, BuildInput& in);
// The progress or preview picture with its back stitches and grid; missing
// layers are asked of the image state's cell-size step.
void build_zoomable_views(BuildTab& t, ProjectTab& p, const UiTab& ui, ImageState& image,
                          const ColourSchemeState& schemes, const SettingsState& settings, BuildInput& in);
// The thread ledger pages with their close button and page toggle. `slot`
// is the tab's slot in `ui`; lost pages are made again in `e` from the
// catalogue, My Stash and the title.
void build_ledger_view(BuildTab& t, ExportTab& e, UiState& ui, int slot, const CatalogueState& catalogue,
                       const ColourPickerState& picker, const std::string& title, const ColourSchemeState& schemes,
                       const SettingsState& settings, BuildInput& in);
// The digits of the developer access code.
void build_developer_entry(LibraryState& lib, const BuildInput& in);

// The stitch view, in order.
void build_stitch_layers(BuildTab& t, ProjectTab& p, const UiTab& ui, ImageState& image,
                         const SettingsState& settings, const DialogState& dialogs, BuildInput& in);
// The pointer's cell and block, worked out once a frame.
struct StitchPointer {
  double mouseX = 0, mouseY = 0;
  int hoverStitchX = 0, hoverStitchY = 0;  // padded cell under the pointer
  int hoverBlockX = 0, hoverBlockY = 0;    // block, in blocks
  double hoverStitchLeft = 0, hoverStitchTop = 0;
  double hoverBlockLeft = 0, hoverBlockTop = 0;
  bool smallCells = false;
  double hoverScale = 1;
};
StitchPointer stitch_pointer(const BuildTab& t, double mouseX, double mouseY);
// Overlays, then the navigation gestures; true when marking and the hover
// part run in this frame. `slot` is the tab's slot in `ui`; a right click
// asks `state` for a jump or opens the inspect window.
bool build_stitch_pointer(BuildTab& t, BuildState& state, UiState& ui, int slot, const SettingsState& settings,
                          const DialogState& dialogs, BuildInput& in, StitchPointer& p);
void build_stitch_marking(BuildTab& t, BuildInput& in, const StitchPointer& p);
// A pencil stroke's undo step, on the release frame wherever the pointer is.
void build_close_stroke(BuildTab& t, const BuildInput& in);
// The hover boxes and highlight of the cell or back stitch under the pointer.
void build_stitch_hover(BuildTab& t, const ColourSchemeState& schemes, const SettingsState& settings,
                        const CatalogueState& catalogue, const StitchPointer& p);
// The command gate: shut while an update runs, the release notes show, a
// dialog is open over the stitch view (not over the inspect window), the
// progress or preview view shows, a prompt is open or the help or settings
// page is shown.
bool build_commands_gated(const BuildTab& t, const SettingsState& settings, const DialogState& dialogs);
// Whether this call's command stage will draw the inspect window: it is open,
// no F1 or F2 ends the call, the gate is open and no work-area key (V, Enter,
// Ctrl+Z) takes the call.
bool build_inspect_window_due(const BuildTab& t, const SettingsState& settings, const DialogState& dialogs,
                              const BuildInput& in);

// The symbol of padded cell (x, y); -1 outside the chart or its table.
int build_cell_symbol(const BuildTab& t, int x, int y);
// The block outline: black, red, black at insets 2, 3, 4 (one pixel further
// out at cells of 8 pixels and less), ten cells square from (left, top).
void draw_block_outline(double left, double top, double cellSize);
// Ledger pages of the tab's colours (one per 40).
int build_ledger_pages(const BuildTab& t);

// Whether the stitch-view overlays may run: no update, release notes,
// dialog or text prompt.
bool build_overlay_allowed(const SettingsState& settings, const DialogState& dialogs);

}  // namespace tavrin
