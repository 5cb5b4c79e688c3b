#pragma once
// The colour picker's body (dialog kind 1): the values one frame of it works
// out at its start, and its game data. The picker's lasting state is the
// dialog's (MessageBoxState) and the picker's record (ColourPickerState);
// this record lives for one frame. The stages are in picker_body.hpp.
#include <array>

#include "rt/gfx_colour.hpp"

namespace tavrin {

struct ImageTab;

// Game data of the picker.
inline constexpr const char* kSpriteToggleSwitch = "spr_toggle_switch";  // frame 2 x scheme + state
inline constexpr const char* kSpriteCopyIcon = "spr_copy_icon";          // 0 normal, 1 highlighted
inline constexpr const char* kSpriteFieldMarker = "spr_cursor_precise";  // the marker of cursor type 7

// The grid of the thread catalogue: 20 columns by 26 rows.
inline constexpr int kGridColumns = 20;
inline constexpr int kGridRows = 26;

struct PickerFrame {
  ImageTab* image = nullptr;  // the active tab's image record, read once at the start; none without a tab
  bool noTabDmc = false;  // the mode flag while no tab is active
  // Input snapshot.
  bool mousePressed = false, mouseHeld = false, mouseReleased = false;
  std::array<bool, 10> digitPressed{};
  bool keyAPressed = false, keyBPressed = false, keyCPressed = false, keyLPressed = false, keyNPressed = false;
  bool enterPressed = false, tabPressed = false;
  bool backspacePressed = false, backspaceHeld = false, backspaceReleased = false;
  bool shiftHeld = false, ctrlHeld = false, leftPressed = false, rightPressed = false;
  // Frame values.
  rt::Colour textColour, labelColour;
  double fieldScaleX = 1, fieldScaleY = 1;
  double dmcCellWidth = 1, dmcCellHeight = 1;
  double fieldExtraHeight = 0;
  int hoverColumn = -1, hoverRow = -1;
  bool pickedByClick = false;
  bool nameEdited = false;
};

}  // namespace tavrin
