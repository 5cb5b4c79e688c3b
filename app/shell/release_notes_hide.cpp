// Hiding the release notes.
#include "shell/release_notes_hide.hpp"

#include "lib/views.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// Clears the start-up flag first and saves that; only when it is already off does a call clear the
// display flag and hide the info page view.
void hide_release_notes(Controller& c) {
  if (c.settings.settingsDisplayReleaseNotesOnLoad) {
    c.settings.settingsDisplayReleaseNotesOnLoad = false;
    c.save_settings(false);
  } else {
    c.settings.settingsDisplayReleaseNotes = false;
    view_set(10, kViewInfoPage, 0);
  }
}

}  // namespace tavrin
