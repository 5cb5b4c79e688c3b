// What the window layout asks of an open dialog.
#include "dialogs/dialog_layout_entry.hpp"

#include "dialogs/message_box.hpp"

namespace tavrin {

bool message_box_reset_buttons(Controller&) {
  o_messageBox* d = message_box_current();
  if (d == nullptr) return false;
  // One frame at 1 and one at 0, in which the buttons are made again at the
  // new geometry.
  d->createChildButtonsTimer = 1;
  return true;
}

}  // namespace tavrin
