// The cursor service, pending: changes nothing. Weak, so that the widgets'
// definition replaces it and a test program may observe the calls.
#include "ui/cursor_pending.hpp"

namespace tavrin {

[[gnu::weak]] void change_cursor(Controller&, int) {}

}  // namespace tavrin
