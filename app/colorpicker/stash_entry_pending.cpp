// Until the thread stash is built, nothing opens.
#include "colorpicker/stash_entry.hpp"

namespace tavrin {

[[gnu::weak]] void show_message_box_create_my_stash(Controller&, bool, bool) {}

}  // namespace tavrin
