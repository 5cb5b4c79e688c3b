// Strong definitions of the entry points of subsystems not built yet,
// counting their calls.
#include "addtext/image_tools_pending.hpp"
#include "capture/release.hpp"
#include "edit_fixture.hpp"
#include "ui/image_tools_pending.hpp"

PendingCalls& pending_calls() {
  static PendingCalls calls;
  return calls;
}

namespace tavrin {

void image_capture_clear_resources(Controller&) { ++pending_calls().captureClear; }
void show_message_box_create_add_text(Controller&) { ++pending_calls().addText; }
void scroll_left_pane_list_to_top(Controller&) { ++pending_calls().scrollTop; }

}  // namespace tavrin
