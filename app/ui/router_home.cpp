// The home screen's command router: the image toolbar drawn, only New
// Project, Help and Settings (and an open dialog's buttons) enabled.
#include <set>

#include "dialogs/message_box.hpp"
#include "shell/controller.hpp"
#include "ui/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "ui/panes.hpp"
#include "ui/toolbar_tables.hpp"

namespace tavrin {

namespace {

// Drives the toolbar on the home screen. One id test, covering dialog, stash and toolbar-table
// buttons, fills the first two slots of a router, which main_button_none hands to run_button_frame
// with a command map and an alpha rule. The map and the alpha rule have to agree: ids 4, 15 and 56
// get commands here and are the ones lit while no dialog or prompt is open.
bool toolbar_or_dialog(int id) {
  if (is_dialog_button(id) || is_my_stash_button(id)) return true;
  for (const ToolbarEntry& e : image_toolbar_table())
    if (e.id == id) return true;
  return false;
}

}  // namespace

bool home_draws(int id) { return toolbar_or_dialog(id); }

const std::map<int, ButtonCommand>& home_dispatch() {
  static const std::map<int, ButtonCommand> t = with_dialog_commands({
      {4, [](Controller& c, o_button&) { toggle_help_page(c); }},
      {15, [](Controller& c, o_button&) { toggle_settings(c); }},
      {56, [](Controller& c, o_button&) { toggle_new_project(c); }},
  });
  return t;
}

double home_button_alpha(Controller& c, int id) {
  if (program().tavrin_updating || c.settings.settingsDisplayReleaseNotesOnLoad ||
      c.settings.settingsDisplayReleaseNotes || c.home.toggleExtractPdfImages)
    return kButtonDisabled;
  const o_messageBox* d = message_box_current();
  // Past this line a dialog, a prompt or both are open. d is still null when only the prompt is,
  // hence the null test before my_stash_button_enabled is given *d.
  if (d == nullptr && !c.dialogs.toggleAsyncDialogue) return button_alpha(id == 4 || id == 15 || id == 56);
  if (is_my_stash_button(id)) return button_alpha(d != nullptr && my_stash_button_enabled(c, *d, id));
  return button_alpha(is_dialog_button(id));
}

void main_button_none(Controller& c, o_button& b) {
  static const ButtonRouter r{
      home_draws,
      home_draws,
      [](Controller&, const o_button& btn, int view, bool& in_band) {
        return common_button_placement(btn, view, in_band);
      },
      &home_dispatch(),
      nullptr,
      [](Controller& ctl, const o_button& btn) { return home_button_alpha(ctl, button_id(btn)); },
      nullptr,
  };
  run_button_frame(c, b, r);
}

}  // namespace tavrin
