#pragma once
// The dialog object o_messageBox: every message, question and value entry
// of the program, drawn in the work area over the dimmed window. One dialog
// is open at a time.
#include <array>
#include <string>
#include <vector>

#include "dialogs/kinds.hpp"
#include "lib/owned.hpp"
#include "rt/instance.hpp"
#include "ui/text_box.hpp"

namespace tavrin {

struct UiState;

// The dialog's fields with their values after its creation handler.
struct MessageBoxState {
  std::string displayedText;  // "#" a line break
  int messageBoxIndex = -1;   // the kind; -1 until show_message_box stores it
  double createChildButtonsTimer = 5;
  TextBoxModel boxes;  // the text boxes, their caret and selection
  bool textBoxHighlightOnOpen = true;
  int textBoxInvalidIndex = -1;
  double deleteTimer = -1, leftTimer = -1, rightTimer = -1;
  std::vector<std::string> subRoutineInfoPages;
  int subRoutineInfoPage = 0;
  double subRoutineInfoWidth = 0;
  // Colour picker.
  Owned<rt::Surface> surfColorPicker, surfColorPickerDMC;
  double colorPickerDrawWidth = -1, colorPickerDrawHeight = -1;
  double colorPickerArrowTimer = 0;
  std::string colorPickerSearchText;
  bool colorPickerSearchMatched = false;
  double incomingCol = 0;
  bool setRawCol = false;
  double rawCol = -1, adjustedCol = -1;
  double colorPickerX = -1, colorPickerY = -1;
  double colorPickerTopLeftX = 0, colorPickerTopLeftY = 0;
  double colorPickerXDMC = 0, colorPickerYDMC = 0;
  double imageBrightness = 0;
  double imageColorPickerSliderX = 0, imageColorPickerSliderY = 0;
  bool latched = false;
  // My Stash.
  Owned<rt::Surface> surfMyStashList;
  Owned<rt::DsMap> mapMyStashWorking;
  double myStashSelectedX = -1, myStashSelectedY = -1;
  bool myStashShowOwned = false, myStashSortByColor = false;
  bool myStashAscending = true;
  double myStashScrollY = 0, myStashLatchOffset = 0;
  bool myStashLatchedV = false;
  std::string myStashPressedButton, myStashSearchText, myStashCenterOnName;
  bool myStashSearchMatched = false, myStashSelectFirstRow = false;
  bool myStashDrawGrid = true;
  bool myStashFromColorPicker = false;
  double myStashListWidth = 410, myStashSlimListWidth = 370, myStashCardWidth = 420, myStashRightWidth = 132,
         myStashGap = 20;
  double myStashRemoveAllX = 0, myStashAddThreadX = 0, myStashArrowTimer = 0;
  // Add Text.
  Owned<rt::Buffer> addTextOutBuff, addTextSettingsBuff;
  Owned<rt::Surface> addTextMaskSurf, addTextPreviewSurf, addTextTextSurf, addTextFontListSurf;
  double addTextMaskWidth = 0, addTextMaskHeight = 0, addTextResult = 0;
  bool addTextDirty = true, addTextViewFit = true, addTextScrollToFont = true;
  double addTextViewScale = 1;
  double addTextViewMaskWidth = 0, addTextViewMaskHeight = 0, addTextViewX = 0, addTextViewY = 0;
  double addTextPanMouseX = 0, addTextPanMouseY = 0, addTextPanViewX = 0, addTextPanViewY = 0;
  bool addTextPanning = false, addTextDragging = false, addTextFontLatched = false;
  double addTextCaret = 0, addTextAnchor = 0, addTextScrollX = 0, addTextScrollY = 0, addTextFontScrollY = 0,
         addTextFontLatchOffset = 0;
  std::array<double, 4> addTextKeyTimer{};
  bool addTextLinesWas = false;
  std::string addTextLatchedSlider, addTextPressed;
  std::vector<double> addTextBackSegs;
  // Why Okay could not place the last render ("" when nothing was refused);
  // the status line shows it until the next render.
  std::string addTextPlaceRefused;
  bool setupRan = false;  // the text-box set-up has run once
  // Computed every frame by the draw handler.
  double topLeftX = 0, topLeftY = 0, bottomRightX = 0, bottomRightY = 0;
  int lightMode = 0;
};

class o_messageBox : public rt::Instance, public MessageBoxState {
 public:
  static constexpr const char* object_name = "o_messageBox";
  // The start delay runs on alarm 0; its event does nothing.
  static constexpr uint32_t alarm_events = rt::alarm_bit(0);
  void on_create() override;
  void on_destroy() override;
  void on_alarm(int) override {}
  void on_draw() override;
};

// Opens the dialog of the kind with the text ("#" a line break), closing an
// open one first, and dims the window.
o_messageBox* show_message_box(UiState& ui, const std::string& text, DialogKind kind);
// Closes every open dialog and its buttons and undims the window. Never
// throws: the crash handler calls it.
void message_box_destroy(UiState& ui) noexcept;
// Whether a dialog of the kind is open.
bool message_box_exists(DialogKind kind);
// The open dialog, or null.
o_messageBox* message_box_current();

// Length of the start delay in frames (the dialog's alarm 0).
inline constexpr double kDialogStartDelay = 10;

}  // namespace tavrin
