// Until the custom cursor is built a request changes nothing; weak, so that
// its definition replaces this one.
#include "ui/cursor_entry.hpp"

namespace tavrin {

[[gnu::weak]] void change_cursor(Controller&, int) {}

}  // namespace tavrin
