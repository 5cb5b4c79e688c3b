// The build tab's collapsible buttons, pending: weak, so that their
// definition replaces this one and a test program may observe the calls.
#include "build/build_view_entry.hpp"

namespace tavrin {

[[gnu::weak]] void build_place_collapsible_buttons(Controller&, bool) {}

}  // namespace tavrin
