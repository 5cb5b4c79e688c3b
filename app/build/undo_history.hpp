#pragma once
// The build undo history: up to 20 steps of the tab's completed and searched
// buffers, stepped by undo and redo (build_undo_redo_changes, declared with
// the other toolbar commands).
namespace tavrin {

struct BuildTab;

// Records the active tab's (nullptr: none) completed and searched buffers as the newest step,
// dropping the redo steps and the oldest step past 20.
void build_add_buffer_to_undo_redo_list(BuildTab* active);
// The same on one tab; false, with the history as it was, when the copies
// cannot be made.
bool build_push_undo_step(BuildTab& t);

inline constexpr int kBuildUndoSteps = 20;

}  // namespace tavrin
