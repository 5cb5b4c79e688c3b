/*
 * Gives each dialog kind a fixed number, which show_message_box stores in the dialog and which
 * placing, drawing and set-up branch on.
 */
#pragma once
// Dialog kinds: the values of a dialog's `messageBoxIndex`, each selecting its
// text, buttons, body and actions.
namespace tavrin {

// Each value is written out and the numbering has gaps, such as 8 and 12 to 18, so adding or
// removing a kind does not shift the others.
enum DialogKind : int {
  // Zero is a real kind; a dialog without one holds -1, so messageBoxIndex cannot be tested for
  // being non-zero.
  messageBoxDeleteTab = 0,
  messageBoxColorPicker = 1,
  messageBoxCropSize = 2,
  messageBoxCropTooLarge = 3,
  messageBoxResizeTooLarge = 4,
  messageBoxCanvasTooLarge = 5,
  messageBoxInvalidEntry = 6,  // the controller's "Invalid Entry" notice
  messageBoxCellTooSmall = 7,
  messageBoxFileSaved = 9,
  messageBoxAllFilesSaved = 10,
  messageBoxCriteriaFailed = 11,
  messageBoxPdfImportFailed = 19,
  messageBoxRenameClash = 24,
  messageBoxOpenFailed = 25,
  messageBoxNewProjectChooser = 27,
  messageBoxHelpInfo = 28,
  messageBoxNonDmcColors = 29,
  messageBoxIncompleteStitch = 30,
  messageBoxAllStitchesCompleted = 31,
  messageBoxDeleteBackStitches = 32,
  messageBoxResetSubstitutes = 33,
  messageBoxLeaveBackStitchMode = 34,
  messageBoxExitCapture = 35,
  messageBoxEndProgram = 36,
  messageBoxResizeImageSize = 38,
  messageBoxResizeCanvasSize = 39,
  messageBoxGridCellSize = 40,
  messageBoxSizeOutOfRange = 41,
  messageBoxNoBorders = 42,
  messageBoxRenameProject = 43,
  messageBoxUpdateAvailable = 44,
  messageBoxCaptureIntro = 48,
  messageBoxCaptureTerms = 49,
  messageBoxVerifyBorders = 50,
  messageBoxMyStash = 51,
  messageBoxAddText = 52,
};

}  // namespace tavrin
