// The inspect window, pending: draws nothing yet.
#include "build/tab/inspect/inspect_window.hpp"

namespace tavrin {

[[gnu::weak]] void build_inspect_window(Controller&, BuildInput&) {}

}  // namespace tavrin
