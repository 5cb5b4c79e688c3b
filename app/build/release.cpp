// Closing a build tab: every resource of the tab is held by an owner in its
// record, so a fresh record frees them all.
#include "build/release.hpp"

#include "build/project_pending.hpp"
#include "shell/controller.hpp"

namespace tavrin {

void build_release_tab(Controller& c, int slot) {
  if (slot < 0) return;
  build_clear_all_surfaces(c, slot);
  c.build[slot] = BuildTab{};
}

}  // namespace tavrin
