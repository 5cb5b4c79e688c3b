// Chart export's entry points for the image tools, pending: weak, doing
// nothing, so that their definitions replace these.
#include "export/image_tools_pending.hpp"

namespace tavrin {

[[gnu::weak]] void image_delete_export_chart(Controller&) {}

}  // namespace tavrin
