// The commands of subsystems not built yet that the routers and the tab
// activation call, recording their calls.
#include "build/ui_router_pending.hpp"
#include "capture/ui_router_pending.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/ui_router_pending.hpp"
#include "palette/edit_colors_history.hpp"
#include "project/project_files.hpp"
#include "project/convert_to_build.hpp"
#include "project/save_export.hpp"
#include "ui_fixture.hpp"

namespace tavrin {

using test::calls;

namespace {
// The entries land in one shared list in the order of the calls, so a test can check both which
// commands ran and in what order.
void note(const std::string& s) { calls().names.push_back(s); }
// The leading space lets the result be appended directly to a command's name, as in "save_file
// true false".
std::string flag(bool b) { return b ? " true" : " false"; }
}  // namespace

// The two numbers are cut to whole ones first, because std::to_string would write a double with
// six decimals: 3 and 1 give "color_picker 3 1".
void show_message_box_create_color_picker(Controller&, double target, double source) {
  note("color_picker " + std::to_string(static_cast<int>(target)) + " " + std::to_string(static_cast<int>(source)));
}
void my_stash_add_thread(Controller&) { note("my_stash_add_thread"); }
void show_message_box_my_stash_remove_all(Controller&) { note("my_stash_remove_all"); }
void toggle_export_file(Controller&) { note("toggle_export_file"); }
// Returning true makes the caller go on as it does after a successful save.
bool save_file(Controller&, bool notice, bool all) {
  note("save_file" + flag(notice) + flag(all));
  return true;
}
void image_capture_undo_redo_changes(Controller&, bool f) { note("capture_undo" + flag(f)); }
void build_clear_all_surfaces(Controller&) { note("build_clear_all_surfaces"); }
void build_reset_view(Controller&) { note("build_reset_view"); }
// The command takes no step argument, so the load type is noted from the controller's state as it
// stands at the moment of the call.
void build_cell_size_step(Controller& c) { note("build_cell_size_step " + std::to_string(static_cast<int>(c.imageState.loadTypeIndex))); }
void build_cycle_change_view(Controller& c) {
  note("build_cycle_change_view");
  BuildTab& b = c.build[c.projectState.tabIndex];
  b.buildViewTypeIndex = static_cast<double>((static_cast<int>(b.buildViewTypeIndex) + 1) % 4);
}
void build_cycle_display_symbols(Controller&) { note("build_cycle_display_symbols"); }
void build_toggle_change_template(Controller&) { note("build_toggle_change_template"); }
void build_toggle_display_back_stitches(Controller&) { note("build_toggle_display_back_stitches"); }
void build_toggle_local_all_colors(Controller&) { note("build_toggle_local_all_colors"); }
void build_toggle_one_block_all_blocks(Controller&) { note("build_toggle_one_block_all_blocks"); }
void build_toggle_pencil_search_mode(Controller&, bool search) { note("pencil_search" + flag(search)); }
void build_toggle_rename(Controller&) { note("build_toggle_rename"); }
void build_toggle_show_ledger(Controller&) { note("build_toggle_show_ledger"); }
void build_toggle_show_searched_stitches(Controller&) { note("build_toggle_show_searched_stitches"); }
void build_toggle_squares_stitches(Controller&) { note("build_toggle_squares_stitches"); }
void build_add_block(Controller&) { note("build_add_block"); }
void build_remove_block(Controller&) { note("build_remove_block"); }
void build_find_missing_stitches(Controller&) { note("build_find_missing_stitches"); }
void build_clear_searched_stitches(Controller&) { note("build_clear_searched_stitches"); }
// The flag tells the direction: "build_undo true" is a redo and "build_undo false" an undo.
void build_undo_redo_changes(Controller&, bool redo) { note("build_undo" + flag(redo)); }

}  // namespace tavrin
