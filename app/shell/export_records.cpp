/*
 * Gathers the active slot's records; a tab must be active, as tabIndex indexes directly.
 */
#include "shell/export_records.hpp"

#include "shell/controller.hpp"

namespace tavrin {

ExportRecords active_export_records(Controller& c) {
  const int slot = c.projectState.tabIndex;
  return {c.image[slot], c.exports[slot], c.lib, c.catalogue, c.colorPicker, c.projectState};
}

}  // namespace tavrin
