// Chart export's view placement, pending: does nothing. Weak, so that its
// issue replaces this file and a test program may observe the call.
#include "export/chart_view.hpp"

namespace tavrin {

[[gnu::weak]] void image_export_chart_view_set_manual_values(Controller&, bool) {}

}  // namespace tavrin
