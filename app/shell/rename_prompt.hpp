#pragma once
// The Rename command of either tab kind.
namespace tavrin {

struct Controller;

// Asks, without blocking, for the project's new name, starting from the
// current one; the answer comes back through the dialogue of kind
// kPromptRenameTab.
void open_rename_prompt(Controller& c);
// The image tab's Rename: puts down what floats on the active tab, then
// opens the prompt.
void image_toggle_rename(Controller& c);

}  // namespace tavrin
