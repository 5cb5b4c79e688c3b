// The widgets' entry points for the image tools, pending: weak, doing
// nothing, so that their definitions replace these.
#include "ui/image_tools_pending.hpp"

namespace tavrin {

[[gnu::weak]] void scroll_left_pane_list_to_top(Controller&) {}

}  // namespace tavrin
