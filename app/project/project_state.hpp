#pragma once
// Project files: the open tabs, the active one and the per-tab record of the
// project subsystem.
#include <string>

#include "project/tab_kinds.hpp"
#include "lib/owned.hpp"

namespace tavrin {

struct ProjectTab {
  double lastViewXView = 0;  // camera position of view 1 last set for the tab
  double lastViewYView = 0;
};

struct ProjectState {
  Owned<rt::DsList> listTabs;            // tab records {"name", "type"} in the order opened
  Owned<rt::DsList> listTabIndicesFree;  // slots freed by closed tabs
  int tabIndex = 0;               // slot of the active tab
  std::string targetFileName;
  double targetFileTypeIndex = kTabNone;  // a tab kind
  std::string targetFilePath;
};

}  // namespace tavrin
