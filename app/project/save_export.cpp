// Saving and exporting with what the user is told. In a file apart from the
// save itself, so that a test program may define save_file instead.
#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "project/project_files.hpp"
#include "project/save_export.hpp"
#include "rt/dialogs.hpp"
#include "shell/controller.hpp"

namespace tavrin {

bool save_file(Controller& c, bool showNotice, bool allTabs) {
  // Safe mode refuses before any tab is written and shows no message, so the caller has only the
  // result to go by.
  if (program().tavrin_safe_mode) return false;
  // The list names the tabs that could not be written; an empty one is success, and only then can
  // the notice below appear.
  const std::vector<std::string> failed = save_tabs(c, allTabs);
  if (!failed.empty()) {
    if (c.projectState.programEnding) {
      std::string names;
      for (const std::string& n : failed) names += "\n" + n;
      rt::show_message("Tavrin could not save:" + names);
    } else {
      show_message_box(c, save_failed_text(failed), messageBoxSaveFailed);
    }
    return false;
  }
  if (showNotice)
    show_message_box(c, allTabs ? kAllFilesSavedText : kFileSavedText, allTabs ? messageBoxAllFilesSaved : messageBoxFileSaved);
  return true;
}

void toggle_export_file(Controller& c) {
  ProjectState& p = c.projectState;
  const std::string path = rt::get_save_filename(kExportFilter, p.targetFileName + ".tavr");
  // An empty path means the user cancelled, which is not reported as a failure.
  if (path.empty()) return;
  // This stays false for a tab that is neither image nor build, so such a tab ends in the failure
  // dialog too.
  bool written = false;
  if (p.targetFileTypeIndex == kTabImage) {
    ImageTab& t = c.image[p.tabIndex];
    const LayerBuffers layers = image_get_current_buffers(t);
    // The main layer is tested first, so without one no request is built and the chosen path is
    // not touched.
    written = !layers[kLayerMain].is_none() && image_save_file(path, image_save_request(t, layers));
  } else if (p.targetFileTypeIndex == kTabBuild) {
    written = build_save_file(path, build_save_request(c.build[p.tabIndex]), c.catalogue.mapAllColorsToInfo);
  }
  if (!written) show_message_box(c, "Failed to export file##" + path + "###", messageBoxSaveFailed);
}

}  // namespace tavrin
