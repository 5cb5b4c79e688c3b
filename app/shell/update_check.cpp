// The update check, pending: nothing is downloaded. Weak, so that a test
// program may observe the controller's calls.
#include "shell/update_check.hpp"

namespace tavrin {

[[gnu::weak]] void start_manifest_download(Controller&) {}
[[gnu::weak]] void start_update_download(Controller&) {}
[[gnu::weak]] void update_hand_off(Controller&) {}

}  // namespace tavrin
