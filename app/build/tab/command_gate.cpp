// The command stage's gate and the inspect window's turn, which the stitch
// layers read ahead of the stage to leave the window's area undrawn.
#include "build/build_state.hpp"
#include "build/tab/sections.hpp"
#include "dialogs/dialog_state.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Whether the command stage's work-area keys (V, Enter, Ctrl+Z) act on this
// snapshot.
bool work_area_key_due(const BuildInput& in, bool dialog) {
  return !dialog && ((in.keyVPressed && check_associated_button_image_alpha(ButtonId::ChangeView)) ||
                     in.keyEnterPressed || (in.keyCtrl && in.keyZPressed));
}

}  // namespace

bool build_commands_gated(const BuildTab& t, const SettingsState& settings, const DialogState& dialogs) {
  const bool dialog = rt::instance_exists<o_messageBox>();
  const bool notes = settings.settingsDisplayReleaseNotesOnLoad || settings.settingsDisplayReleaseNotes;
  return program().tavrin_updating || notes || (dialog && !t.buildDisplayBlock) || t.buildViewTypeIndex == 2 ||
         t.buildViewTypeIndex == 3 || dialogs.toggleAsyncDialogue || rt::view_get_visible(kViewInfoPage) ||
         rt::view_get_visible(kViewSettingsPage);
}

bool build_inspect_window_due(const BuildTab& t, const SettingsState& settings, const DialogState& dialogs,
                              const BuildInput& in) {
  // F1 and F2 end the call before the command stage.
  return t.buildDisplayBlock && !in.keyF1Released && !in.keyF2Released &&
         !build_commands_gated(t, settings, dialogs) &&
         !work_area_key_due(in, rt::instance_exists<o_messageBox>());
}

}  // namespace tavrin
