#pragma once
// Chart export: its per-tab record (filled as chart export is built) and the
// export choices.
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

struct ExportTab {
  bool imageToggleExportChart = false;          // the Export Chart panel is open
  bool imageToggleExportChartDMCCover = false;  // with the cover and key page
  std::vector<bool> imageExportChartPageRadioButton{true, false};  // [1] export as pages
};

struct ExportState {
  Owned<rt::DsPriority> priSortSymbols;  // chart symbols in their order of use
  std::vector<std::string> imageExportChartColorRadioButtonName{"B & W", "Color"};
  std::vector<std::string> imageExportChartPageRadioButtonName{"Full", "Page"};
  std::vector<std::string> imageExportPNGRadioButtonName{"Large", "Default", "Approximate"};
};

}  // namespace tavrin
