#pragma once
// The build tab controller's input snapshot: keys, buttons, theme colours and
// the values derived from the active tab, taken at the start of every call
// and passed by reference to each section. The inspect window clears the six
// left and right button values while a dialog is open; a section over one of
// its controls sets pointerOverControl.
#include "rt/gfx_colour.hpp"

namespace tavrin {

struct BuildInput {
  bool keyCtrl = false, keyShift = false, keySpace = false;
  bool keyEnterPressed = false;
  bool keyAPressed = false, keyDPressed = false, keyEPressed = false, keyFPressed = false, keyGPressed = false,
       keyRPressed = false, keyVPressed = false, keyZPressed = false;
  bool keyF1Released = false, keyF2Released = false;
  bool wheelUp = false, wheelDown = false;
  bool mouseMiddlePressed = false, mouseMiddleHeld = false;
  bool mouseLeftHeld = false, mouseLeftPressed = false, mouseLeftReleased = false;
  bool mouseRightHeld = false, mouseRightPressed = false, mouseRightReleased = false;

  // Theme colours by role: 0 work-area background; 1 panel, inspect window
  // and help page backgrounds; 3 texts and separators; 7 the top panel's
  // header strip; 14 the title plate's tint.
  rt::Colour paletteColor14, paletteColor3, paletteColor7, paletteColor1, paletteColor0;

  // Half the padded chart in stitches, and the 10-stitch lines at or before
  // its centre.
  double halfChartWidth = 0, halfChartHeight = 0;
  double centreColumn = 0, centreRow = 0;
  // Layer pixels per stitch (32 counted as 16) and its size step.
  double cellSizeCapped = 8, cellSizeValCapped = 3;
  double searchedAlpha = 1;  // opacity of the searched marks this call
  bool pointerOverControl = false;

  // Clears the left and right button values (a dialog is open).
  void clear_mouse_buttons() {
    mouseLeftHeld = mouseLeftPressed = mouseLeftReleased = false;
    mouseRightHeld = mouseRightPressed = mouseRightReleased = false;
  }
};

}  // namespace tavrin
