// The bottom row of My Stash: the "My Stash" check box back to the colour
// picker and the layout switch ("Manage Stash", "Back") of a dialog standing
// in for the picker; the thread information box over the grid; the end of
// the frame.
#include <cmath>

#include "colorpicker/colour_picker_state.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/message_box.hpp"
#include "palette/catalogue.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/info_box.hpp"
#include "ui/pills.hpp"

namespace tavrin {

bool my_stash_switching(const PickerRecords& r, StashFrame& f, o_messageBox& d) {
  if (d.myStashFromColorPicker) {
    if (!d.myStashDrawGrid) {
      const rt::Sprite box = rt::sprite_find(kSpriteCheckBox);
      const double x = d.topLeftX, y = f.B;
      const int scheme = static_cast<int>(r.settings.settingsToggleLightMode) == 1 ? 1 : 0;
      rt::draw_sprite_ext(box, 2 * scheme + 1, x, y, 1, 1, 0, rt::c_white, 1);
      rt::draw_text_colour(x + 27, y + 2, "My Stash", f.foreground, f.foreground, f.foreground, f.foreground, 1);
      if (f.inWindow && rt::point_in_rectangle(f.mouseX, f.mouseY, x, y, x + rt::sprite_get_width(box),
                                               y + rt::sprite_get_height(box))) {
        change_cursor(kCursorHand);
        if (f.pressed) {
          // The flag is cleared first, so the picker opens and never My
          // Stash again; this dialog is gone and nothing of it is used after.
          ColourPickerState& p = r.picker;
          p.colorPickerUseMyStash = false;
          message_box_destroy(r.ui);
          open_colour_picker(p, r.ui, false, p.imageColorPickerIndex, p.imageColorPickerColorSource);
          return false;
        }
      }
    }
    const bool grid = d.myStashDrawGrid;
    const std::string label = grid ? "Back" : "Manage Stash";
    if (draw_gms2_toggle_global_button(r.schemes, r.settings, 0, d.topLeftX + (grid ? 963 : 415),
                                       d.topLeftY + 40, label, label, 4, false)) {
      change_cursor(kCursorHand);
      if (f.released) {
        d.myStashDrawGrid = !grid;
        d.textBoxHighlightOnOpen = true;
      }
    }
  }
  if (f.hoverColumn != -1) {
    const auto col = static_cast<size_t>(f.hoverColumn), row = static_cast<size_t>(f.hoverRow);
    draw_info_box(r.schemes, r.settings, f.mouseX + 16, f.mouseY + 16,
                  "DMC " + r.catalogue.colorPickerDMCNames[col][row],
                  r.catalogue.colorPickerDMCDescr[col][row]);
  }
  if (!f.held) d.myStashPressedButton.clear();
  return true;
}

}  // namespace tavrin
