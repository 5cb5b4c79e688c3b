// The entry points of the subsystems the widgets call that are not built
// yet, recording their calls.
#include "build/build_view_entry.hpp"
#include "build/tab/main_control_build.hpp"
#include "dialogs/dialog_layout_entry.hpp"
#include "export/chart_view.hpp"
#include "image/image_view_entry.hpp"
#include "ui/layout.hpp"
#include "ui_fixture.hpp"

namespace tavrin {

namespace test {
Calls& calls() {
  static Calls c;
  return c;
}
}  // namespace test

using test::calls;

void image_place_collapsible_buttons(Controller&, bool force) {
  calls().names.push_back(force ? "image_place_collapsible_buttons true" : "image_place_collapsible_buttons false");
}
void build_place_collapsible_buttons(Controller&, bool force) {
  calls().names.push_back(force ? "build_place_collapsible_buttons true" : "build_place_collapsible_buttons false");
}
void image_export_chart_view_set_manual_values(Controller&, bool setInitial) {
  calls().names.push_back(setInitial ? "export_view true" : "export_view false");
}
// The build tab's controller stands aside: the real one pulls in the build
// model and its toolbar layout, whose entry points are recorded here.
void main_control_build(Controller&) {}
bool message_box_reset_buttons(Controller&) {
  calls().names.push_back("message_box_reset_buttons");
  return calls().dialog_open;
}

}  // namespace tavrin
