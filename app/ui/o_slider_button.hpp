#pragma once
// The two slider handles of the left pane: the vertical one (ID 0) scrolls
// the colour list of either tab kind, the horizontal one (ID 1) shifts the
// build tab's list sideways. Their places are remembered per tab.
#include "rt/instance.hpp"

namespace tavrin {

struct UiState;

class o_sliderButton : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_sliderButton";
  double ID = 0;
  double xOffset = 0, yOffset = 0;
  bool latched = false;
  bool opposite = false;  // taken with the middle button: moves against the pointer
  double startY = -1, initialY = 0;
  double image_angle = 0;

  void on_create() override;
  // The handle's pass over the active tab (shell/routes/slider_handles.cpp).
  void on_draw() override;
  // ID as 0 or 1.
  int handle() const;
};

inline constexpr int kSliderVertical = 0;
inline constexpr int kSliderHorizontal = 1;

// Re-places the handle of the id (kSliderVertical or kSliderHorizontal)
// alone at its home, and zeroes the list offset it sets of the tab slot
// (none for a negative slot).
void reset_slider_button(UiState& ui, int slot, int id);
// Puts the vertical handle back at its start, scrolling the pane's list to
// its top.
void scroll_left_pane_list_to_top();
inline constexpr const char* kSliderSprite = "spr_slider_handle";
// The vertical handle's travel starts this far below the pane's camera top;
// the horizontal handle's runs from 0 to kSliderHorizontalTravel.
inline constexpr double kSliderTrackTop = 77;
inline constexpr double kSliderHorizontalTravel = 135;
// Both handles' homes lie this far in from the pane's right and bottom edges.
inline constexpr double kSliderInset = 17;

}  // namespace tavrin
