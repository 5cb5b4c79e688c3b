// Until the toast line is built a toast shows nothing; weak, so that its
// definition replaces this one.
#include "ui/toast_entry.hpp"

namespace tavrin {

[[gnu::weak]] void display_toast_message(Controller&, const std::string&, double) {}

}  // namespace tavrin
