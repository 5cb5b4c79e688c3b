// The Rename prompt: it spans the dialogs' record, the project's name and the
// window's fade, so it is run from the top.
#include "shell/build/rename_prompt.hpp"

#include "dialogs/dialog_state.hpp"
#include "rt/dialogs.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

void build_toggle_rename(Controller& c) {
  change_cursor(0);
  c.dialogs.asyncDialogueTypeIndex = kPromptRenameTab;
  rt::get_string_async("Rename File", c.projectState.targetFileName);
  c.dialogs.toggleAsyncDialogue = true;
  c.ui.toggleFadeToBlack = true;
}

}  // namespace tavrin
