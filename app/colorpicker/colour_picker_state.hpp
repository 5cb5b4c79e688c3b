#pragma once
// The colour picker and the thread stash: the colour field and the stash.
#include "lib/owned.hpp"

namespace tavrin {

struct ColourPickerState {
  double colorPickerWidth = 256, colorPickerHeight = 256;
  Owned<rt::Buffer> buffColorPicker;  // 256 x 256 RGBA: hue along x, saturation along y
  // What the picked colour is for (a ColourSource, -1 none) and the index
  // of its target within that source.
  int imageColorPickerIndex = -1, imageColorPickerColorSource = -1;
  Owned<rt::DsMap> mapMyStash;  // the thread stash, stored in the settings
  double myStashVersion = 0;
  bool colorPickerUseMyStash = false;
};

// Fills the colour field of the colour picker.
void fill_colour_field(ColourPickerState& f);

}  // namespace tavrin
