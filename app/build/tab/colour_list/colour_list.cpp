// The colour list, pending: draws nothing yet.
#include "build/tab/colour_list/colour_list.hpp"

namespace tavrin {

[[gnu::weak]] void build_colour_list(Controller&, BuildInput&) {}

}  // namespace tavrin
