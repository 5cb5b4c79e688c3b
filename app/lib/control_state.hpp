#pragma once
// State of the application controller o_control that the shared script
// library reads and writes, grouped by the subsystem that defines it, and the
// program-wide state. The controller's own work composes o_control of these
// structs and adds its further groups beside them; a per-tab value is a field
// of its subsystem's per-tab record, held in a table indexed by the tab slot.
#include <cstdint>
#include <string>
#include <vector>

#include "rt/error.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// Records indexed by the tab slot `tabIndex`. A slot that no tab has used yet
// reads as a fresh record; the table grows to hold it.
template <class Record>
class TabTable {
 public:
  Record& operator[](int64_t slot) {
    if (slot < 0) rt::raise("tab slot " + std::to_string(slot) + " is negative");
    if (static_cast<std::size_t>(slot) >= rows_.size()) rows_.resize(static_cast<std::size_t>(slot) + 1);
    return rows_[static_cast<std::size_t>(slot)];
  }
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<Record> rows_;
};

// Project files: the open tabs.
struct ProjectTab {
  double lastViewXView = 0;  // camera position of view 1 last set for the tab
  double lastViewYView = 0;
};
struct ProjectState {
  rt::DsList listTabs;  // tab records {"name", "type"} in the order opened
  int tabIndex = 0;     // slot of the active tab
  std::string targetFileName;
  double targetFileTypeIndex = 0;  // 0 none, 1 image, 2 build
  TabTable<ProjectTab> project;
};

// Build tab: the fields of its per-tab record that the library touches.
struct BuildTab {
  rt::Surface surfBuildCompletedStitch;
  double buildMainStitchTopLeftX = 0;
  double buildRecTopLeftXArray = 0;
  double buildRecTopLeftYArray = 0;
};
struct BuildState {
  TabTable<BuildTab> build;
  double buildStitchInfoX = 0;  // slider handle positions
  double buildStitchInfoY = 0;
};

// Chart capture: the exclusion-mask state of a tab.
struct CaptureTab {
  rt::Buffer buffImageCaptureYellowOverlayStitch;
  rt::DsMap mapImageCaptureCurrentBuffs;
  double imageCaptureUndoRedoIndex = 0;
  rt::DsList listImageCaptureCompressedUndoRedo;
};
struct CaptureState {
  TabTable<CaptureTab> capture;
};

// Thread colours: the CIE L*a*b* table loaded at start-up.
struct ColourTableState {
  rt::Buffer buffLABLookUpTable;
};

// The shared script library's own controller state.
struct LibraryState {
  double debugVal = -1;  // number of the last debug block written
  std::string devString;  // digits typed so far for the developer access code
};

// The controller's state as the library sees it.
struct Control : ProjectState, BuildState, CaptureState, ColourTableState, LibraryState {};

// Program-wide values, readable from every object.
struct ProgramState {
  std::string tavrin_version = "2.2.5";
  bool tavrin_is_production = TAVRIN_IS_PRODUCTION != 0;
  bool tavrin_updating = false;
  bool tavrin_safe_mode = false;
  double windowWidth = 0;
  double windowHeight = 0;
  bool windowMinimized = false;
  double cursorInWindow = 0;  // 0 top panel, 1 work area, 2 left pane
  double cursorTimer = 0;
  double debugX = 0;
  double debugY = 0;
  double debugZ = 1;
  double tabAnchor = 218;  // x of the tab strip's first button
  // The controller's state, for objects that read o_control (set when the
  // controller is created; null before).
  Control* control = nullptr;
};
ProgramState& program();

}  // namespace tavrin
