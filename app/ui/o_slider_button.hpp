#pragma once
// The two slider handles of the left pane: the vertical one (ID 0) scrolls
// the colour list of either tab kind, the horizontal one (ID 1) shifts the
// build tab's list sideways. Their places are remembered per tab.
#include "rt/instance.hpp"

namespace tavrin {

struct Controller;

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
  void on_draw() override;
  // ID as 0 or 1.
  int handle() const;
};

inline constexpr int kSliderVertical = 0;
inline constexpr int kSliderHorizontal = 1;

// Re-places the handle of the id (kSliderVertical or kSliderHorizontal)
// alone at its home, and zeroes the active tab's list offset it sets.
void reset_slider_button(Controller& c, int id);
inline constexpr const char* kSliderSprite = "spr_slider_handle";
// The vertical handle's travel starts this far below the pane's camera top;
// the horizontal handle's runs from 0 to kSliderHorizontalTravel.
inline constexpr double kSliderTrackTop = 77;
inline constexpr double kSliderHorizontalTravel = 135;
// Both handles' homes lie this far in from the pane's right and bottom edges.
inline constexpr double kSliderInset = 17;

}  // namespace tavrin
