#pragma once
// The Add Text dialog's choices, kept between openings, and the font
// catalogue it offers.
#include <string>
#include <vector>

#include "rt/handles.hpp"

namespace tavrin {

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

}  // namespace tavrin
