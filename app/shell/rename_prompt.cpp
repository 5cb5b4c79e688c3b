// The Rename prompt: it spans the dialogs' record, the project's name and the
// window's fade, so it is run from the top.
#include "shell/rename_prompt.hpp"

#include "dialogs/dialog_state.hpp"
#include "image/edit/image_tools.hpp"
#include "rt/dialogs.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

void open_rename_prompt(Controller& c) {
  change_cursor(0);
  c.dialogs.asyncDialogueTypeIndex = kPromptRenameTab;
  rt::get_string_async("Rename File", c.projectState.targetFileName);
  c.dialogs.toggleAsyncDialogue = true;
  c.ui.toggleFadeToBlack = true;
}

void image_toggle_rename(Controller& c) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  image_draw_select_surfaces_to_main_surface(t, true);
  image_draw_magic_wand_surface_to_main_surface(t);
  open_rename_prompt(c);
}

}  // namespace tavrin
