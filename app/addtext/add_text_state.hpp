#pragma once
// The Add Text dialog's choices, kept between openings, and the font
// catalogue it offers.
#include <string>
#include <vector>

#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

// A catalogue row's face handle before its first load, and after a load that
// failed (never tried again).
inline constexpr int32_t kAddTextFontNotLoaded = -1;
inline constexpr int32_t kAddTextFontFailed = -2;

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

  // Font catalogue, built once at start-up: the TrueType rows (row 0, the
  // library's built-in block face, has no file) and the line-font rows.
  std::vector<std::string> addedTextFontName, addedTextFontFile;
  // The face that shows row i's name in the font list: kAddTextFontNotLoaded,
  // kAddTextFontFailed or a loaded font. Loaded faces live for the run.
  std::vector<rt::Font> addedTextFontAsset;
  std::vector<std::string> addedLineFontName, addedLineFontFile;
};

// Builds the font catalogue of the Add Text dialog.
void add_text_set_fonts(Controller& c);

// The line fonts are in force: back stitches on in the "Lines only" mode.
bool add_text_lines_mode(const AddTextState& s);

// The font file of the selected row of the catalogue in force ("" for the
// built-in face, or a row outside the catalogue).
std::string add_text_selected_font_file(const AddTextState& s);

// The path of a catalogue file in the install folder's fonts/ ("" stays "").
std::string add_text_font_path(const std::string& file);

}  // namespace tavrin
