#pragma once
// The build tab's commands the command buttons, the zoom and the tab activation
// run; each acts on the active build tab.
namespace tavrin {

struct Controller;

// Frees the tab's layer surfaces so that they are rebuilt at the current size.
void build_clear_all_surfaces(Controller& c);
// Reset View.
void build_reset_view(Controller& c);
// The controller's cell-size step (user event 0) that loadTypeIndex selects: 0 reset, 4 in, 5 out.
void build_cell_size_step(Controller& c);
// The view button: the next of the four view types.
void build_cycle_change_view(Controller& c);
// The symbols button: hide, local, all.
void build_cycle_display_symbols(Controller& c);
// Template in black and white or in thread colours.
void build_toggle_change_template(Controller& c);
// Back stitches shown.
void build_toggle_display_back_stitches(Controller& c);
// The colour list: the current block's colours or all.
void build_toggle_local_all_colors(Controller& c);
// A colour row searches the current block or the whole chart.
void build_toggle_one_block_all_blocks(Controller& c);
// Search mode (true) or pencil mode (false).
void build_toggle_pencil_search_mode(Controller& c, bool search);
// Rename: asks for the project's new name.
void build_toggle_rename(Controller& c);
// The DMC ledger view.
void build_toggle_show_ledger(Controller& c);
// Searched stitches shown.
void build_toggle_show_searched_stitches(Controller& c);
// Squares or stitches.
void build_toggle_squares_stitches(Controller& c);
// Marks the current block completed.
void build_add_block(Controller& c);
// Clears the current block's completed marks.
void build_remove_block(Controller& c);
// Reports the first stitch not completed.
void build_find_missing_stitches(Controller& c);
// Clears the searched marks.
void build_clear_searched_stitches(Controller& c);
// Steps the build undo list back (false) or forward (true).
void build_undo_redo_changes(Controller& c, bool redo);

}  // namespace tavrin
