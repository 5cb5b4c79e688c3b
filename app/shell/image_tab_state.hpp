#pragma once
// The image tab reset: the initial state of a freshly opened image tab,
// shared by both image openers.
#include <vector>

namespace tavrin {

struct Controller;

// What differs between the openers: from a picture, no grid and white
// everywhere; from a project file, the file's values.
struct ImageOpening {
  bool gridShown = false;  // the file's "toggle_grid"
  double colourLeft = 0xFFFFFF, colourRight = 0xFFFFFF;
  std::vector<double> dropperColors;  // the first 20 are used, the rest white
};

// Resets every per-tab value of the slot except its layers (sizes, surfaces,
// sprite), and the program-wide values every opening sets. The undo history
// and raw-buffer cache come out empty, for the opener to seed.
void image_tab_reset(Controller& c, int slot, const ImageOpening& o);

// The number of dropper slots of a tab.
inline constexpr int kDropperSlots = 20;

}  // namespace tavrin
