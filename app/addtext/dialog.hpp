#pragma once
// The Add Text dialog (kind 52): its opener and its body, which runs once a
// frame from the dialog's draw handler: the text box, the font list, the
// render when something changed, the preview and the status line, then the
// options panel ("Format Text" or "Back Stitches") and the colour row.
#include <string>

#include "rt/gfx_colour.hpp"

namespace tavrin {

struct Controller;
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

// Opens the dialog (and registers its body and its reopening after the
// colour picker the first time).
void show_message_box_create_add_text(Controller& c);
// One frame of the body of the open dialog d.
void show_message_box_add_text(Controller& c, o_messageBox& d);

// The status line: the size of the last render, or its failure.
std::string add_text_status(double result, double width, double height);

// Closes the dialog and opens the colour picker for the Add Text colour
// source (5 the text, 6 the back stitches). The dialog is gone afterwards:
// the caller ends its body at once.
void add_text_colour_hand_off(Controller& c, double source);

}  // namespace tavrin
