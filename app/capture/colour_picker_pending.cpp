// The chart capture's thread assignment, pending: weak, so that its
// definition replaces this one.
#include "colorpicker/picker_actions.hpp"

namespace tavrin {

[[gnu::weak]] void image_capture_assign_dmc_thread(Controller&, double) {}

}  // namespace tavrin
