#pragma once
// The build tab's Rename command.
namespace tavrin {

struct Controller;

// Asks, without blocking, for the project's new name, starting from the
// current one; the answer comes back through the dialogue of kind
// kPromptRenameTab.
void build_toggle_rename(Controller& c);

}  // namespace tavrin
