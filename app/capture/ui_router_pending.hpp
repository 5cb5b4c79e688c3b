#pragma once
// Chart capture's command the command buttons run.
namespace tavrin {

struct Controller;

// Steps the active tab's capture undo list back (false) or forward (true).
void image_capture_undo_redo_changes(Controller& c, bool forward = false);

}  // namespace tavrin
