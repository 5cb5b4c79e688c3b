// The dialog's button reset, pending: weak, so that its definition replaces
// this one and a test program may observe the calls.
#include "dialogs/dialog_layout_entry.hpp"

namespace tavrin {

[[gnu::weak]] bool message_box_reset_buttons(Controller&) { return false; }

}  // namespace tavrin
