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

  // A PDF being opened: its copy in the save area and what the home screen's
  // page browser shows while the library extracts its pages.
  double prevTargetFileTypeIndex = kTabNone;
  std::string extractPdfImagesPath, nonePdfFileName;
  bool noneExtractPdfHideStitchImages = false, noneDrawInfoPanel = true;
  double noneExtractPdfsPageAlpha = 0;
  // Set at Game End: a failed save is told in the runtime's message box.
  bool programEnding = false;
};

}  // namespace tavrin
