#pragma once
// The records the chart export of the image tab shown works on, filled from
// the controller for the active slot.
#include "export/chart_export.hpp"

namespace tavrin {

struct Controller;

ExportRecords active_export_records(Controller& c);

}  // namespace tavrin
