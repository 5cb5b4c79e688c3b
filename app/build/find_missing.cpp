// Find Incomplete: names the first stitch in reading order that is not
// completed, or says that every stitch is. Changes nothing.
#include <string>

#include "build/cell_queries.hpp"
#include "build/ui_router_pending.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"

namespace tavrin {

namespace {

// The box text for padded cell (x, y): the position is indented by 22 spaces
// less (digits of x + digits of y - 2).
std::string incomplete_text(int x, int y) {
  const std::string X = std::to_string(x), Y = std::to_string(y);
  const int n = static_cast<int>(X.size() + Y.size()) - 2;
  const std::string indent(static_cast<std::size_t>(std::max(0, 22 - n)), ' ');
  return "Incomplete stitch detected at##" + indent + "(" + X + ", " + Y + ")" + "####";
}

}  // namespace

void build_find_missing_stitches(Controller& c) {
  constexpr const char* kWhat = "build find incomplete";
  BuildTab* tab = build_active_tab(c, kWhat);
  if (!tab || !build_state_ok(*tab, kWhat)) return;
  BuildTab& t = *tab;
  if (t.buildProgress == t.buildTotalStitches) {
    show_message_box(c, "All stitches completed###", messageBoxAllStitchesCompleted);
    return;
  }
  const std::span<const uint8_t> kinds = build_cell_kinds(t);
  const std::span<const uint32_t> completed = build_completed_cells(t);
  const int W = t.buildMainStitchWidth;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (cell_countable(kinds[i]) && completed[i] == 0) {
      show_message_box(c, incomplete_text(static_cast<int>(i % W), static_cast<int>(i / W)),
                       messageBoxIncompleteStitch);
      return;
    }
}

}  // namespace tavrin
