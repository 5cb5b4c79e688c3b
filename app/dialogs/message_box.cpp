// Dialogs, pending: none opens. Weak, so that a test program may observe the
// controller's calls.
#include "dialogs/message_box.hpp"

namespace tavrin {

[[gnu::weak]] void show_message_box(Controller&, const std::string&, DialogKind) {}
[[gnu::weak]] void message_box_destroy(Controller&) {}
[[gnu::weak]] bool message_box_exists(Controller&, DialogKind) { return false; }

}  // namespace tavrin
