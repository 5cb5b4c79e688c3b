// Saving with what the user is told.
#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "shell/project_files.hpp"
#include "shell/save_export.hpp"
#include "rt/dialogs.hpp"
#include "shell/controller.hpp"

namespace tavrin {

// Saves through save_tabs and turns its list of failed names into a message and a result; safe
// mode returns false with nothing written, and showNotice silences only the success notice, not a
// failure.
bool save_file(Controller& c, bool showNotice, bool allTabs) {
  if (program().tavrin_safe_mode) return false;
  const std::vector<std::string> failed = save_tabs(c, allTabs);
  if (!failed.empty()) {
    // An ending program reports through rt::show_message rather than through a box in c.ui.
    if (c.projectState.programEnding) {
      std::string names;
      for (const std::string& n : failed) names += "\n" + n;
      rt::show_message("Tavrin could not save:" + names);
    } else {
      show_message_box(c.ui, save_failed_text(failed), messageBoxSaveFailed);
    }
    return false;
  }
  if (showNotice)
    show_message_box(c.ui, allTabs ? kAllFilesSavedText : kFileSavedText, allTabs ? messageBoxAllFilesSaved : messageBoxFileSaved);
  return true;
}

}  // namespace tavrin
