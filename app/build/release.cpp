// Closing a build tab: every resource of the tab is held by an owner in its
// record, so a fresh record frees them all.
#include "build/release.hpp"

#include "build/build_state.hpp"
#include "build/project_pending.hpp"

namespace tavrin {

void build_release_tab(TabTable<BuildTab>& tabs, int slot) {
  if (slot < 0) return;
  build_free_tab_surfaces(tabs[slot]);
  tabs[slot] = BuildTab{};
}

}  // namespace tavrin
