// Export File: writes the active tab's project file where the user chooses.
#include "shell/export_file.hpp"

#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "shell/project_files.hpp"
#include "shell/save_export.hpp"
#include "rt/dialogs.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void toggle_export_file(Controller& c) {
  ProjectState& p = c.projectState;
  const std::string path = rt::get_save_filename(kExportFilter, p.targetFileName + ".tavr");
  // An empty path ends the export quietly, without the failure notice.
  if (path.empty()) return;
  bool written = false;
  // written starts false and only a successful save sets it, so a tab that is neither image nor
  // build also ends in the notice.
  if (p.targetFileTypeIndex == kTabImage) {
    ImageTab& t = c.image[p.tabIndex];
    const LayerBuffers layers = image_get_current_buffers(t);
    // The main layer is tested first; without it the && stops, image_save_file is not called and
    // the export counts as failed.
    written = !layers[kLayerMain].is_none() &&
              image_save_file(path, image_save_request(t, c.ui[p.tabIndex], layers));
  } else if (p.targetFileTypeIndex == kTabBuild) {
    written = build_save_file(path, build_save_request(c.build[p.tabIndex]), c.catalogue.mapAllColorsToInfo);
  }
  if (!written) show_message_box(c.ui, "Failed to export file##" + path + "###", messageBoxSaveFailed);
}

}  // namespace tavrin
