// Until the layer rendering fills it, repainting cells does nothing: the
// layers show the change at their next rebuild.
#include "build/view/repaint_cells.hpp"

namespace tavrin {

[[gnu::weak]] void build_repaint_cells(Controller&, BuildTab&, BuildLayer, std::span<const BuildCell>) {}

}  // namespace tavrin
