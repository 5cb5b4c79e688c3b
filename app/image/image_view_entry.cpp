// The image tab's view operations, pending: weak, so that their definitions
// replace these and a test program may observe the calls.
#include "image/image_view_entry.hpp"

namespace tavrin {

[[gnu::weak]] void image_place_collapsible_buttons(Controller&, bool) {}

}  // namespace tavrin
