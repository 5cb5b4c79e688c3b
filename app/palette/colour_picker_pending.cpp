// The Edit Colors undo step, pending: weak, so that its definition replaces
// this one.
#include "colorpicker/picker_actions.hpp"

namespace tavrin {

[[gnu::weak]] void image_edit_colors_add_to_undo_redo_list(Controller&) {}

}  // namespace tavrin
