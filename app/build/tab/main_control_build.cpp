// The build tab's controller, pending: draws nothing yet. Weak, so that a
// test program may observe the controller's calls.
#include "build/tab/main_control_build.hpp"

namespace tavrin {

[[gnu::weak]] void main_control_build(Controller&) {}

}  // namespace tavrin
