#pragma once
// The Add Text dialog (kind 52): its opener and its body, which runs once a
// frame from the dialog's draw handler: the text box, the font list, the
// render when something changed, the preview and the status line, then the
// options panel ("Format Text" or "Back Stitches") and the colour row.
#include <string>

#include "rt/gfx_colour.hpp"

namespace tavrin {

struct AddTextState;
struct ColourSchemeState;
struct LibraryState;
struct UiState;
class o_messageBox;

// The frame's mouse snapshot, label colour and layout, which every control
// of the body is placed by.
struct AddTextFrame {
  bool mousePressed = false, mouseHeld = false, mouseReleased = false;
  rt::Colour labelColor;
  double contentX = 0, contentY = 0;
  double leftColumnWidth = 230, previewHeight = 270, sliderWidth = 100;
  double rightColumnX = 0, rightColumnWidth = 0;
  double optionsColumn2X = 0, optionsColumn3X = 0, optionsColumn4X = 0;
  double optionsRow1Y = 0, optionsRow2Y = 0;
  double bottomRightX = 0, bottomRightY = 0;
};

// Opens the dialog with the Add Text choices of a.
void show_message_box_create_add_text(UiState& ui, const AddTextState& a);
// One frame of the body of the open dialog d. A "Change Color" of a panel
// or of the colour row ends the frame and returns the colour source it
// hands to the picker (kColourSourceAddText or
// kColourSourceAddTextBackStitch, open_picker.hpp); the top then closes the
// dialog and opens the picker. -1 otherwise.
int show_message_box_add_text(AddTextState& a, const ColourSchemeState& schemes, LibraryState& lib,
                              o_messageBox& d);

// The status line: the size of the last render, or its failure.
std::string add_text_status(double result, double width, double height);

}  // namespace tavrin
