#pragma once
// The Add Text dialog's choices, kept between openings.
#include <string>

namespace tavrin {

struct Controller;

struct AddTextState {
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

// Builds the font catalogue of the Add Text dialog.
void add_text_set_fonts(Controller& c);

}  // namespace tavrin
