// The Add Text tool's entry points for the image tools, pending: weak, doing
// nothing, so that their definitions replace these.
#include "addtext/image_tools_pending.hpp"

namespace tavrin {

[[gnu::weak]] void show_message_box_create_add_text(Controller&) {}

}  // namespace tavrin
