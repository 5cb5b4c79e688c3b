#include "shell/build/padding.hpp"

#include "build/build_entry.hpp"
#include "build/cell_queries.hpp"
#include "shell/controller.hpp"
#include "shell/tab_activation.hpp"
#include "ui/layout.hpp"

namespace tavrin {

void toggle_build_padding(Controller& c) {
  const int slot = c.projectState.tabIndex;
  if (!build_toggle_padding(build_tab_at(c.build, slot))) return;
  // The ledger shows the chart export's pages, kept in the tab's export record.
  for (auto& s : c.exports[slot].surfDmcLedgerStitch) s.reset();
  for (auto& b : c.exports[slot].buffDmcLedgerStitch) b.reset();
  c.ui[slot].tabVisited = false;
  set_view_to_tab(c);
}

}  // namespace tavrin
