// Find Incomplete: names the first stitch in reading order that is not
// completed, or says that every stitch is. Changes nothing.
#include "build/cell_queries.hpp"
#include "build/ui_router_pending.hpp"
#include "dialogs/catalogue.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"

namespace tavrin {

void build_find_missing_stitches(BuildTab* active, UiState& ui) {
  constexpr const char* kWhat = "build find incomplete";
  BuildTab* tab = build_active_tab(active, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat)) return;
  BuildTab& t = *tab;
  if (t.buildProgress == t.buildTotalStitches) {
    show_message_box(ui, "All stitches completed###", messageBoxAllStitchesCompleted);
    return;
  }
  const std::span<const uint8_t> kinds = build_cell_kinds(t);
  const std::span<const uint32_t> completed = build_completed_cells(t);
  const int W = t.buildMainStitchWidth;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (cell_countable(kinds[i]) && completed[i] == 0) {
      show_message_box(ui, incomplete_stitch_text(static_cast<long long>(i % W), static_cast<long long>(i / W)),
                       messageBoxIncompleteStitch);
      return;
    }
}

}  // namespace tavrin
