/*
 * Puts a tab slot into its opening state: its image, capture, palette, export and UI records, plus
 * a few colour picker and dropper values shared by the whole program. The layer sizes, surfaces
 * and sprite the slot already holds are carried across, so they must be in place before the call.
 * Each new record is filled as a local and then moved into the slot. The UI button states come
 * after that because two of them are read back from the new records.
 */
#include "shell/image_tab_state.hpp"

#include "palette/palette_tab.hpp"

#include "shell/controller.hpp"

namespace tavrin {

namespace {

// An empty label list gives an empty vector, so v[0] is touched just when it exists; three labels
// give true, false, false.
std::vector<bool> first_selected(std::size_t labels) {
  std::vector<bool> v(labels, false);
  if (!v.empty()) v[0] = true;
  return v;
}

}  // namespace

void image_tab_reset(Controller& c, int slot, const ImageOpening& o) {
  ImageTab& old = c.image[slot];
  // The layers are the opener's; everything else starts afresh.
  ImageTab t;
  t.imageMainStitchWidth = old.imageMainStitchWidth;
  t.imageMainStitchHeight = old.imageMainStitchHeight;
  t.imagePartialStitchWidth = old.imagePartialStitchWidth;
  t.imagePartialStitchHeight = old.imagePartialStitchHeight;
  t.imageBackStitchWidth = old.imageBackStitchWidth;
  t.imageBackStitchHeight = old.imageBackStitchHeight;
  // The surfaces have to leave the old record before the assignment to old further down, which
  // overwrites the whole slot.
  t.surfImageMainStitch = std::move(old.surfImageMainStitch);
  t.surfImagePartialStitch = std::move(old.surfImagePartialStitch);
  t.surfImageBackStitch = std::move(old.surfImageBackStitch);
  t.spriteImageMain = old.spriteImageMain;

  t.imageColorRectangleLeft = o.colourLeft;
  t.imageColorRectangleRight = o.colourRight;
  t.listDropperColors = rt::ds_list_create();
  for (int i = 0; i < kDropperSlots; ++i) {
    // A short list is padded with white: three colours fill slots 0 to 2 and slots 3 to 19 become
    // 0xFFFFFF. Entries from index 20 on are ignored.
    rt::ds_list_add(t.listDropperColors, i < static_cast<int>(o.dropperColors.size()) ? o.dropperColors[i] : 0xFFFFFF);
    // These timers belong to the shared image state, not the tab, so opening one tab restarts them
    // for the others too.
    c.imageState.imageDropperColInfoTimer[i] = 60;
  }
  t.listCentroids = rt::ds_list_create();
  t.listLinePoints = rt::ds_list_create();
  t.mapImageColorsToTotalCounts = rt::ds_map_create();
  t.mapImageColorsToIndices = rt::ds_map_create();
  t.imageToggleColorPickerDMC = true;
  t.imagePaintButtonInfoTimer.assign(38, 20);
  t.imageBuildOrExportChartCriteria = {0, 0};
  t.imageResampleRadioButton.fill(false);
  t.imageResampleRadioButton[0] = true;
  t.imageExportPNGRadioButton = {true, false, false};
  // The values a fresh tab starts from where the tools' own defaults differ.
  t.imageSliderVal = 100;
  t.imageSliderCircleRelativeX = -1;
  t.imageGridCellSize = 1;
  t.imageResampledStitchWidth = t.imageResampledStitchHeight = -1;
  t.imageSelectMainStitchWidth = t.imageSelectMainStitchHeight = -1;
  t.imageCaptureGridCellValue = {8, 8, 0, 0};
  t.imageCaptureGridCellSliderCircleRelativeX = {70, 70, 0, 0};
  old = std::move(t);

  CaptureTab capture;
  capture.listCaptureLine = rt::ds_list_create();
  capture.imageCaptureChartColorRadioButton = first_selected(c.captureState.imageCaptureChartColorRadioButtonName.size());
  capture.imageCaptureChartGridRadioButton = first_selected(c.captureState.imageCaptureChartGridRadioButtonName.size());
  c.capture[slot] = std::move(capture);
  reset_palette_tab(c.palette[slot]);
  ExportTab exports;
  exports.imageExportChartColorRadioButton = first_selected(c.exportState.imageExportChartColorRadioButtonName.size());
  exports.imageExportChartPageRadioButton = first_selected(c.exportState.imageExportChartPageRadioButtonName.size());
  c.exports[slot] = std::move(exports);

  UiTab& ui = c.ui[slot];
  ui.leftWindowPaneX = 270;
  ui.collapseTopPanel = false;
  ui.tabVisited = false;
  ui.toggleGrid = o.gridShown;
  ui.GMS2ButtonState[0][0] = 0;
  // This reads the slot's new image record and the next line its new export record, so both must
  // follow the moves above.
  ui.GMS2ButtonState[0][1] = c.image[slot].imageToggleBackStitchDrawLinePencil ? 1 : 0;
  ui.GMS2ButtonState[0][2] = c.exports[slot].imageDisplayDmcLedgerStitchPage;
  // Both openers clear the capture's back-stitch mode toggle, so it matches
  // the flag the reset clears.
  ui.GMS2ButtonState[0][3] = 0;

  c.colorPicker.imageColorPickerIndex = 0;
  c.colorPicker.imageColorPickerColorSource = 2;
  c.imageState.dropperColorsMouseX = c.imageState.dropperColorsMouseY = -1;
}

}  // namespace tavrin
