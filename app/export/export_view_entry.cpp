// The export-chart preview's view fit, pending: weak, so that its definition
// replaces this one and a test program may observe the calls.
#include "export/export_view_entry.hpp"

namespace tavrin {

[[gnu::weak]] void image_export_chart_view_set_manual_values(Controller&, bool) {}

}  // namespace tavrin
