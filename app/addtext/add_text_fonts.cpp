// The Add Text font catalogue, pending: no fonts yet. Weak, so that a test
// program may observe the controller's calls.
#include "addtext/add_text_state.hpp"

namespace tavrin {

[[gnu::weak]] void add_text_set_fonts(Controller&) {}

}  // namespace tavrin
