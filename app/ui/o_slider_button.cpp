// The slider handles and their reset; their pass over the active tab is in
// shell/routes/slider_handles.cpp.
#include "ui/o_slider_button.hpp"


#include "lib/views.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/math.hpp"
#include "ui/layout.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

int o_sliderButton::handle() const { return rt::eq(ID, kSliderHorizontal) ? kSliderHorizontal : kSliderVertical; }

void o_sliderButton::on_create() {
  sprite_index = rt::sprite_find(kSliderSprite);
  // The room gives the handles their IDs in the order it places them.
  ID = rt::instance_number<o_sliderButton>() - 1;
}

void reset_slider_button(UiState& ui, int slot, int id) {
  const double X2 = view_get(0, kViewLeftPane), Y2 = view_get(1, kViewLeftPane);
  const double W2 = view_get(2, kViewLeftPane), H2 = view_get(3, kViewLeftPane);
  rt::with<o_sliderButton>([&](o_sliderButton& h) {
    if (h.handle() != id) return;
    if (id == kSliderVertical) {
      h.x = X2 + W2 - kSliderInset, h.y = Y2 + kSliderTrackTop;
    } else {
      h.x = X2, h.y = Y2 + H2 - kSliderInset;
    }
  });
  if (slot >= 0) (id == kSliderVertical ? ui[slot].buildStitchInfoY : ui[slot].buildStitchInfoX) = 0;
}

void reset_slider_buttons(UiState& ui, int slot) {
  reset_slider_button(ui, slot, kSliderVertical);
  reset_slider_button(ui, slot, kSliderHorizontal);
}

void reset_slider_positions(UiState& ui, int slot) {
  if (slot < 0) return;
  ui[slot].sliderX = {-1, -1};
  ui[slot].sliderY = {-1, -1};
}

}  // namespace tavrin
