// The slider handles' reset, pending: weak, so that its definition replaces
// this one.
#include "colorpicker/picker_actions.hpp"

namespace tavrin {

[[gnu::weak]] void reset_slider_button(Controller&, double) {}

}  // namespace tavrin
