#pragma once
// The controller's state other than the settings, colour schemes and the
// thread catalogue, with the first values start-up gives it. The safe-mode
// group exists in both start-up paths; the rest only after a normal start.
// The program-wide values are the script library's program().
#include <array>
#include <string>
#include <vector>

#include "rt/core.hpp"

namespace tavrin {

struct SafeModeState {
  bool safeModeUpdateAvailable = false;
  std::string safeModeErrorLog;  // the crash log's text as stored
  bool safeModeErrorLaidOut = false;  // safeModeErrorLines holds a layout (-1 before the first)
  std::vector<std::string> safeModeErrorLines;
  double safeModeErrorWrapWidth = -1;
  double safeModeCopiedTimer = 0;
};

struct ScreenState {
  std::string releaseNotes;
  bool toggleFadeToBlack = false;
  double fadeToBlackAlpha = 0;
  bool toggleAsyncDialogue = false;
  double asyncDialogueTypeIndex = -1;  // 1 rename the current tab, 2 name a new project
  std::string targetFilePath;
  bool tabsLatched = false;
  double targetTabToDelete = -4;
  std::string toastMessage;
  double toastTimer = -1;
  double toastMessageY = -20;
  bool toggleDLLProcessing = false;
  double pollTypeIndex = -1;
  double loadTypeIndex = -1;
  bool toggleExtractPdfImages = false;
  double extractPdfImagesZoomableZoomVal = -1;
  rt::Surface surfNoneExtractPdfImagesPage, surfVersion;
  double openClosedHandImageIndex = 0;
  double imageBackStitchHelpTimer = -1;
  double imageSelectMagicWandTimer = -1, imageMagicWandSelectAnimate = 0;
  double imageEraseLayer = -1;
  bool imageCanMoveZoomableStitch = false, imageAllowGrab = false;
  double imageColorPickerIndex = -1, imageColorPickerColorSource = -1;
  double imageDropperDoubleClickTimer = -1;
  double imageEditColorsPressedRow = -1, imageEditColorsPressedRemove = -1;
  bool buildAdjustingLeftWindowX = false;
  bool buildJumpView = false;
  double buildViewTargetX = 0, buildViewTargetY = 0;
  double searchedStitchAlpha = 0;
};

// Containers that live for the whole run (created on a normal start).
struct ContainerState {
  rt::DsPriority priSortSymbols;
  rt::DsList listImageButtonsCreate, listBuildButtonsCreate, listExtractPdfImages, listColors;
  rt::DsList listTabIndicesFree;  // slots freed by closed tabs
  rt::DsMap mapMyStash;
};

struct LabelTables {
  std::vector<std::string> imageExportChartColorRadioButtonName{"B & W", "Color"};
  std::vector<std::string> imageExportChartPageRadioButtonName{"Full", "Page"};
  std::vector<std::string> duplicateOrNewProjectRadioButtonName{"Open File", "New Project", "Duplicate Project"};
  std::vector<bool> duplicateOrNewProjectRadioButton{true, false, false};
  std::vector<std::string> imageResampleRadioButtonName{"Top Left", "Center", "Mean",    "Median RGB", "Median",
                                                        "Mode",     "Cluster", "Palette", "Weighted",  "Edge Detection"};
  std::vector<std::string> imageCaptureChartColorRadioButtonName{"Color", "Black and White (coming soon)"};
  std::vector<std::string> imageCaptureChartGridRadioButtonName{"Grid", "No Grid (coming soon)"};
  std::vector<std::string> imageExportPNGRadioButtonName{"Large", "Default", "Approximate"};
};

struct ColourFieldState {
  double colorPickerWidth = 256, colorPickerHeight = 256;
  rt::Buffer buffColorPicker;  // 256 x 256 RGBA: hue along x, saturation along y
  double myStashVersion = 0;
  bool colorPickerUseMyStash = false;
};

struct AddTextDefaults {
  std::string addTextString = "Text";
  double addTextFontIndex = 0, addTextLineFontIndex = 0;
  double addTextLetterHeight = 9, addTextLetterHeightSaved = 9;
  double addTextWeight = 0;
  bool addTextBold = false, addTextItalic = false;
  double addTextAlign = 1;
  double addTextLetterSpacing = 1, addTextLineSpacing = 2;
  double addTextColor = 0;
  bool addTextBackStitch = false, addTextShowBackOptions = false, addTextBackStitchOnly = false,
       addTextBackStitchOnlySaved = false;
  double addTextBackStitchMode = 0;
  double addTextBackStitchColor = 255;
};

// Creates the run-long containers (empty).
void create_containers(ContainerState& c);
// Fills the colour field of the colour picker.
void fill_colour_field(ColourFieldState& f);

}  // namespace tavrin
