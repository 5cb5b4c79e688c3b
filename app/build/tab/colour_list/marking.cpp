// Colour-list marking through the model's per-cell searched marking over the
// whole chart; the model repaints the searched (and, in symbol display 1, the
// symbol) layer cells in place and leaves a missing layer to its rebuild.
#include "build/tab/colour_list/marking.hpp"

#include <optional>

#include "build/searched_marks.hpp"
#include "build/tab/input.hpp"
#include "build/undo_history.hpp"

namespace tavrin {

void build_colour_list_click(BuildTab* active, const ColourRowHover& hover, const BuildInput& in) {
  if (!hover.hovered || !in.mouseLeftPressed) return;
  build_mark_searched_stitches(active, hover.symbol, hover.markOnClick, std::nullopt);
  build_add_buffer_to_undo_redo_list(active);
}

}  // namespace tavrin
