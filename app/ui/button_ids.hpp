#pragma once
// Button ids: the `ID` of a command button (o_button), shared by the toolbar
// tables, the command routers and the dialogs. The values are the ids the
// buttons carry in the toolbar lists and the dialogs; 28, 32 and 36-40 are
// unused.
namespace tavrin {

enum class ButtonId : int {
  Unset = -1,  // a button not yet given an id
  Save = 2,
  SaveAll = 3,
  Help = 4,
  Build = 5,
  ExportChart = 6,
  ExportImage = 7,
  AddBlock = 8,
  RemoveBlock = 9,
  Pencil = 10,
  Search = 11,
  PencilSearch = 12,  // the pencil and search toggle of a collapsed build panel
  LocalAllColours = 13,
  ChangeView = 14,  // cycles the build view type
  Settings = 15,
  SetGrid = 16,
  ShowLedger = 17,
  ZoomIn = 18,
  ZoomOut = 19,
  Undo = 20,
  Redo = 21,
  EditColours = 22,
  Sharpen = 23,
  Rotate = 24,
  Crop = 25,
  Flip = 26,
  Brightness = 27,
  OneBlockAllBlocks = 29,
  ShowSearched = 30,
  ClearSearched = 31,
  BackgroundColour = 33,
  Resample = 34,
  ChangeTemplate = 35,
  ResetView = 41,
  Okay = 42,
  Cancel = 43,
  Continue = 44,
  DisplaySymbols = 45,
  ResizeImage = 46,
  ResizeCanvas = 47,
  Rename = 48,
  CaptureChart = 49,
  Saturation = 50,
  BackStitches = 51,
  SquaresStitches = 52,
  ExportFile = 53,
  Preview = 54,
  FindIncomplete = 55,
  NewProject = 56,
  RemoveAll = 57,
  AddThread = 58,
};

// The id as an o_button stores it.
constexpr double id_value(ButtonId id) { return static_cast<double>(static_cast<int>(id)); }

}  // namespace tavrin
