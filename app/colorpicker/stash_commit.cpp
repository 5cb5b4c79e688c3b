// Okay of My Stash, its first steps: the working stash becomes the stash,
// the settings file is written, readers are told and the legend pages that
// show owned skeins are dropped.
#include "colorpicker/picker_actions.hpp"
#include "dialogs/message_box.hpp"
#include "export/chart_export.hpp"
#include "rt/ds.hpp"
#include "shell/controller.hpp"
#include "ui/toast.hpp"

namespace tavrin {

void my_stash_commit(Controller& c, o_messageBox& d) {
  ColourPickerState& p = c.colorPicker;
  if (!rt::ds_exists(p.mapMyStash.get())) p.mapMyStash = rt::ds_map_create();
  rt::ds_map_clear(p.mapMyStash);
  if (rt::ds_exists(d.mapMyStashWorking.get())) rt::ds_map_copy(p.mapMyStash, d.mapMyStashWorking);
  const bool saved = c.save_settings(false);
  p.myStashVersion += 1;
  export_drop_all_legends(c.exports);
  // The stash stays committed in memory; the next settings write that
  // succeeds stores it.
  if (!saved) display_toast_message(c.ui, "My Stash could not be saved to the settings file", 300);
}

}  // namespace tavrin
