#pragma once
// The records of one image tab that its tool and history operations work
// on, filled by the top level for the slot shown. References only: each fact
// stays in its owner's record.
namespace tavrin {

struct ImageTab;
struct ImageState;
struct ProjectTab;
struct UiTab;
struct ExportTab;

struct ImageRecords {
  ImageTab& tab;
  ImageState& state;         // the image subsystem's controller-wide record
  ProjectTab& project;       // the tab's view extent
  UiTab& ui;                 // the tab's toolbar button states
  const ExportTab& exports;  // the Export Chart page choices the view fit reads
};

}  // namespace tavrin
