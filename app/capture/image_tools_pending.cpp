// Chart capture's entry points for the image tools, pending: weak, doing
// nothing, so that their definitions replace these.
#include "capture/image_tools_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_capture_clear_resources(Controller&) {}

}  // namespace tavrin
