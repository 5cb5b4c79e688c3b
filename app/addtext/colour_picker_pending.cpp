// Reopening Add Text, pending: weak, so that its definition replaces this one.
#include "colorpicker/picker_actions.hpp"

namespace tavrin {

[[gnu::weak]] void show_message_box_create_add_text(Controller&) {}

}  // namespace tavrin
