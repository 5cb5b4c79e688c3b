#pragma once
// Chart capture's command the command buttons run.
#include "capture/capture_records.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

// Steps the tab's capture undo list back (false) or forward (true).
void image_capture_undo_redo_changes(CaptureRecords rec, UiTab& ui, bool forward = false);

}  // namespace tavrin
