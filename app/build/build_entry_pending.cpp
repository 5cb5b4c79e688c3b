// Until the build progress model is built, padding does not change.
#include "build/build_entry.hpp"

namespace tavrin {

[[gnu::weak]] void build_toggle_padding(Controller&) {}

}  // namespace tavrin
