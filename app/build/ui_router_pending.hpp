#pragma once
// The build tab's commands the command buttons, the zoom and the tab activation
// run; each acts on the active build tab (`t`, or `active`: nullptr when there
// is none).
namespace tavrin {

struct BuildTab;
struct ExportTab;
struct ImageState;
struct ProjectTab;
struct UiState;
struct UiTab;

// Frees the tab's layer surfaces so that they are rebuilt at the current size.
void build_clear_all_surfaces(BuildTab& t);
// Reset View.
void build_reset_view(BuildTab& t, ProjectTab& p, const UiTab& u, ImageState& image);
// The controller's cell-size step (user event 0) that `request` (the image
// state's loadTypeIndex) selects: 0 reset, 4 in, 5 out, 6 the missing layers.
void build_cell_size_step(BuildTab& t, ProjectTab& p, const UiTab& u, double request);
// The view button: the next of the four view types.
void build_cycle_change_view(BuildTab& t);
// The symbols button: hide, local, all.
void build_cycle_display_symbols(BuildTab& t);
// Template in black and white or in thread colours.
void build_toggle_change_template(BuildTab& t);
// Back stitches shown.
void build_toggle_display_back_stitches(BuildTab& t);
// The colour list: the current block's colours or all; re-places the scroll
// handles of the tab slot.
void build_toggle_local_all_colors(BuildTab& t, UiState& ui, int slot);
// A colour row searches the current block or the whole chart.
void build_toggle_one_block_all_blocks(BuildTab& t);
// Search mode (true) or pencil mode (false).
void build_toggle_pencil_search_mode(BuildTab& t, bool search);
// The DMC ledger view, fitted to the first page of the tab's export.
void build_toggle_show_ledger(BuildTab& t, const ExportTab& e);
// Searched stitches shown.
void build_toggle_show_searched_stitches(BuildTab& t);
// Squares or stitches.
void build_toggle_squares_stitches(BuildTab& t);
// Marks the current block completed.
void build_add_block(BuildTab* active);
// Clears the current block's completed marks.
void build_remove_block(BuildTab* active);
// Reports the first stitch not completed.
void build_find_missing_stitches(BuildTab* active, UiState& ui);
// Clears the searched marks.
void build_clear_searched_stitches(BuildTab* active);
// Steps the build undo list back (false) or forward (true).
void build_undo_redo_changes(BuildTab* active, bool redo);

}  // namespace tavrin
