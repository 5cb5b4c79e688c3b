// The image tab's controller, pending: draws nothing yet. Weak, so that a
// test program may observe the controller's calls.
#include "image/tab/main_control_image.hpp"

namespace tavrin {

[[gnu::weak]] void main_control_image(Controller&) {}

}  // namespace tavrin
