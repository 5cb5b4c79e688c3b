#pragma once
// The Edit Colors command the command buttons run.
namespace tavrin {

struct Controller;

// Steps the active tab's Edit Colors undo list back (false) or forward (true).
void image_edit_colors_undo_redo_changes(Controller& c, bool forward);

}  // namespace tavrin
