// Back to the top of the left pane's list: the vertical handle returns to
// where the room placed it (the next frame clamps it to its track's top).
#include "ui/o_slider_button.hpp"

namespace tavrin {

void scroll_left_pane_list_to_top() {
  rt::with<o_sliderButton>([](o_sliderButton& h) {
    if (h.handle() == kSliderVertical) h.y = h.ystart;
  });
}

}  // namespace tavrin
