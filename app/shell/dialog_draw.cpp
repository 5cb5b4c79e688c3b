// The dialog's draw handler: an entry from the runtime, so it resolves the
// controller and hands each step of dialogs/dialog_parts.hpp the records it
// works on, in order.
#include "dialogs/dialog_parts.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/game.hpp"
#include "shell/controller.hpp"
#include "shell/dialog_body.hpp"
#include "ui/cursor.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void o_messageBox::on_draw() {
  Controller* cp = program().control;
  if (cp == nullptr || rt::view_current() != kViewWorkArea || alarm[0] != -1) return;
  Controller& c = *cp;
  const DialogMouse mouse{rt::mouse_check_button_pressed(1), rt::mouse_check_button(1),
                          rt::mouse_check_button_released(1)};
  lightMode = static_cast<int>(c.settings.settingsToggleLightMode) == 1 ? 1 : 0;
  select_font(messageBoxIndex == messageBoxCaptureTerms ? kFontTermsBody : kFontText);
  dialog_place(*this);
  dialog_button_anchors(*this);
  dialog_draw_frame(*this, c.schemes, c.settings);
  const HelpArrow arrow = help_page_arrow(*this, c.schemes, c.ui, mouse);
  if (arrow != HelpArrow::Away) change_cursor(17);
  if (arrow == HelpArrow::Turned) return;
  // Buttons five drawn frames after the frame, the set-up with them, the
  // body from the frame after.
  if (createChildButtonsTimer > 0) {
    createChildButtonsTimer -= 1;
    rt::frame_keep_drawing();
    return;
  }
  if (createChildButtonsTimer == 0) {
    dialog_create_buttons(*this, c.settings);
    const int slot = c.projectState.tabIndex;
    dialog_setup(*this, {slot < 0 ? nullptr : &c.image[slot], c.colorPicker, c.catalogue, c.addText});
    createChildButtonsTimer = -1;
    return;
  }
  dialog_body(*this, c, mouse);
}

}  // namespace tavrin
