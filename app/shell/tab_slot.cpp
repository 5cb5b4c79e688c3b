/*
 * Empties one tab slot across the controller's per-tab records. The release functions run first,
 * while the records still hold what is to be freed; only then are fresh records assigned over
 * them.
 */
#include "shell/tab_slot.hpp"

#include "build/release.hpp"
#include "capture/release.hpp"
#include "export/chart_export.hpp"
#include "image/release.hpp"
#include "palette/palette_tab.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void release_tab_slot(Controller& c, int slot) {
  if (slot < 0) return;
  // The image release works on the active slot.
  const int active = c.projectState.tabIndex;
  c.projectState.tabIndex = slot;
  image_clear_tab_resources(c.image[c.projectState.tabIndex], c.palette[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], c.capture[c.projectState.tabIndex]);
  // Restored at once, since the calls below are given the slot directly.
  c.projectState.tabIndex = active;
  build_release_tab(c.build, slot);
  export_release_tab(c.exports[slot]);
  capture_release_tab(c.capture[slot]);
  reset_palette_tab(c.palette[slot]);
  c.image[slot] = ImageTab{};
  c.exports[slot] = ExportTab{};
  c.ui[slot] = UiTab{};
  c.project[slot] = ProjectTab{};
}

}  // namespace tavrin
