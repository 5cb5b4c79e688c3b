// The build tab's command router: the buttons that stay in a collapsed top
// panel, the enable rules by view type and mode, and the labels that show the
// tab's state.
#include <algorithm>
#include <array>

#include "dialogs/message_box.hpp"
#include "build/ui_router_pending.hpp"
#include "project/project_files.hpp"
#include "project/convert_to_build.hpp"
#include "project/save_export.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "ui/grid_zoom.hpp"
#include "ui/panes.hpp"

namespace tavrin {

namespace {

// The ids that placement lets through while the tab's top panel is collapsed; other toolbar ids
// are refused there.
constexpr std::array<int, 7> kCollapsedPanel = {8, 9, 12, 14, 16, 20, 21};
// Keep the array size equal to the number of ids. A larger size pads the array with zeros, and id
// 0 would then count as listed.
constexpr std::array<int, 33> kLabelled = {2,  3,  4,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           29, 30, 31, 35, 41, 42, 43, 44, 45, 48, 51, 52, 53, 55, 56, 57};
// Ids that are disabled in view types 2 and 3. Ids 10 and 11 depend on the view as well, but
// build_button_alpha settles them before it looks at this list.
constexpr std::array<int, 21> kViewDependent = {4,  8,  9,  12, 13, 15, 17, 18, 19, 20, 21,
                                                29, 30, 31, 35, 45, 48, 51, 52, 53, 55};

bool labelled(int id) { return id_in(kLabelled, id) || id == kButtonAddThread; }

bool placement(Controller& c, const o_button& b, int view, bool& in_band) {
  const int id = button_id(b);
  // Tested before the collapse flag so that dialog and stash buttons are placed whatever the state
  // of the panel behind them.
  if (is_dialog_button(id) || is_my_stash_button(id) || id_in(kCollapsedPanel, id))
    return common_button_placement(b, view, in_band);
  if (c.ui[c.projectState.tabIndex].collapseTopPanel) return false;
  return common_button_placement(b, view, in_band);
}

// Undo and Redo by the build undo list.
double undo_alpha(const BuildTab& t, int id) {
  // Signed, so that n - 1 for an empty list is -1 and does not wrap to a huge number.
  const int64_t n = static_cast<int64_t>(t.listBuildCompressedUndoRedo.size());
  if (id == 20) return button_alpha(!rt::eq(t.buildUndoRedoIndex, 0));
  // Redo stops at the last entry: with five entries it is enabled at indices 0 to 3 and disabled
  // at 4. Undo above looks at the index alone and stops at 0.
  return button_alpha(n > 0 && !rt::eq(t.buildUndoRedoIndex, static_cast<double>(n - 1)));
}

void relabel(Controller& c, o_button& b) {
  const int tab = c.projectState.tabIndex;
  const BuildTab& t = c.build[tab];
  static const char* const kViews[] = {"Template", "No Template", "Progress", "Preview"};
  static const char* const kSymbols[] = {"Hide#Symbols", "Show Local#Symbols", "Show All#Symbols"};
  // The text is derived from the tab's state each time this runs, so the commands only change
  // state and need not touch labels. Ids without a case keep the text they have.
  switch (button_id(b)) {
    case 29: b.text = t.buildToggleOneBlockAllBlocks ? "All Blocks" : "One Block"; break;
    case 30: b.text = t.buildToggleShowSearchedStitches ? "Show" : "Hide"; break;
    case 45: {
      const int k = static_cast<int>(rt::round(t.buildDisplaySymbolsType));
      // A stored value outside the table leaves the old label in place instead of reading past the
      // array. The view type below is treated the same way.
      if (k >= 0 && k <= 2) b.text = kSymbols[k];
      break;
    }
    case 14: {
      const int k = static_cast<int>(rt::round(t.buildViewTypeIndex));
      if (k >= 0 && k <= 3) b.text = kViews[k];
      break;
    }
    case 13: b.text = t.buildToggleAllLocalColors ? "Local" : "All"; break;
    case 16: b.text = c.ui[tab].toggleGrid ? "Grid On" : "Grid Off"; break;
    case 51: b.text = t.buildToggleDisplayBackStitches ? "Back Stitches On" : "Back Stitches Off"; break;
    case 35: b.text = t.buildToggleChangeTemplate ? "B & W Template" : "Color Template"; break;
    case 52: b.text = t.buildToggleShowSquaresStitches ? "Stitches" : "Squares"; break;
    case 12: b.text = t.buildTogglePencilSearchMode ? "Search" : "Pencil"; break;
    default: break;
  }
}

// Needs an active tab: the index is used unchecked. main_button_build returns early when it is
// negative.
BuildTab& active(Controller& c) { return c.build[c.projectState.tabIndex]; }

}  // namespace

const std::map<int, ButtonCommand>& build_dispatch() {
  using B = o_button;
  // Built on the first call and kept for the life of the program, so the router can hold a pointer
  // to it. The handlers capture nothing and find the active tab through the Controller when they
  // run, which lets one table serve every build tab.
  static const std::map<int, ButtonCommand> t = with_dialog_commands({
      {2, [](Controller& c, B&) { save_file(c, true, false); }},
      {3, [](Controller& c, B&) { save_file(c, true, true); }},
      {4, [](Controller& c, B&) { toggle_help_page(c); }},
      {15, [](Controller& c, B&) { toggle_settings(c); }},
      {56, [](Controller& c, B&) { toggle_new_project(c); }},
      {53, [](Controller& c, B&) { toggle_export_file(c); }},
      {48, [](Controller& c, B&) { build_toggle_rename(c); }},
      {14, [](Controller& c, B& b) {
         build_cycle_change_view(c);
         // Read after the cycle command, so this is the view just entered. Entering view 1 moves
         // the button 12 left and entering view 2 moves it 12 right; the two cancel when view 2
         // follows view 1.
         const double v = active(c).buildViewTypeIndex;
         if (rt::eq(v, 1)) b.x -= 12;
         if (rt::eq(v, 2)) b.x += 12;
       }},
      {16, [](Controller& c, B&) { toggle_grid(c); }},
      {41, [](Controller& c, B&) { build_reset_view(c); }},
      {51, [](Controller& c, B&) { build_toggle_display_back_stitches(c); }},
      {18, [](Controller& c, B&) { zoom_in_zoom_out(c, true, false, false); }},
      {19, [](Controller& c, B&) { zoom_in_zoom_out(c, false, false, false); }},
      {55, [](Controller& c, B&) { build_find_missing_stitches(c); }},
      {20, [](Controller& c, B&) { build_undo_redo_changes(c, false); }},
      {21, [](Controller& c, B&) { build_undo_redo_changes(c, true); }},
      {8, [](Controller& c, B&) { build_add_block(c); }},
      {9, [](Controller& c, B&) { build_remove_block(c); }},
      {35, [](Controller& c, B&) { build_toggle_change_template(c); }},
      {17, [](Controller& c, B&) { build_toggle_show_ledger(c); }},
      {10, [](Controller& c, B&) { build_toggle_pencil_search_mode(c, false); }},
      {11, [](Controller& c, B&) { build_toggle_pencil_search_mode(c, true); }},
      {12, [](Controller& c, B&) { build_toggle_pencil_search_mode(c, !active(c).buildTogglePencilSearchMode); }},
      {29, [](Controller& c, B&) {
         // Passes true to select search mode outright, where id 12 passes the opposite of the
         // current mode. The search commands 29, 30 and 31 all do this before their own action, so
         // they also work when started from pencil mode.
         build_toggle_pencil_search_mode(c, true);
         build_toggle_one_block_all_blocks(c);
       }},
      {30, [](Controller& c, B&) {
         build_toggle_pencil_search_mode(c, true);
         build_toggle_show_searched_stitches(c);
       }},
      {31, [](Controller& c, B&) {
         build_toggle_pencil_search_mode(c, true);
         build_clear_searched_stitches(c);
       }},
      {13, [](Controller& c, B&) { build_toggle_local_all_colors(c); }},
      {45, [](Controller& c, B&) { build_cycle_display_symbols(c); }},
      {52, [](Controller& c, B&) { build_toggle_squares_stitches(c); }},
  });
  return t;
}

// The first rule that matches decides, so the order is the priority: blocking states, then
// dialogs, the ledger, the inspect window and last the view type. Moving a rule up lets it
// override those it passes; with the ledger test above the dialog test, a dialog's buttons would
// be disabled over the ledger view.
double build_button_alpha(Controller& c, int id) {
  const BuildTab& t = active(c);
  // 1. Blocking states.
  if (program().tavrin_updating || c.settings.settingsDisplayReleaseNotesOnLoad ||
      c.settings.settingsDisplayReleaseNotes || c.ui.tabsLatched)
    return kButtonDisabled;
  // 2. A dialog or a prompt. A dialog opened over the ledger view (closing
  // the tab from its strip button) keeps its own buttons, or it could never
  // be answered.
  const o_messageBox* d = message_box_current();
  if (d != nullptr || c.dialogs.toggleAsyncDialogue) {
    if (is_dialog_button(id)) return kButtonEnabled;
    // The async flag can bring control here with no message box, so d is tested before it is
    // dereferenced.
    if (is_my_stash_button(id)) return button_alpha(d != nullptr && my_stash_button_enabled(c, *d, id));
    return kButtonDisabled;
  }
  // The ledger view disables the whole toolbar.
  if (t.buildToggleShowLedger) return kButtonDisabled;
  // 3. The inspect window.
  if (t.buildDisplayBlock) {
    // Only these ids, the dialog buttons and Undo and Redo can work while a block is displayed.
    // Returning here also skips the view type rules, so 8, 9 and 13 are enabled in every view
    // type.
    if (id == 8 || id == 9 || id == 13 || is_dialog_button(id)) return kButtonEnabled;
    if (id == 20 || id == 21) return undo_alpha(t, id);
    return kButtonDisabled;
  }
  // 4. Otherwise, by the view type.
  const bool stitch_view = !(rt::eq(t.buildViewTypeIndex, 2) || rt::eq(t.buildViewTypeIndex, 3));
  if (id == 2 || id == 3 || id == 56) return kButtonEnabled;
  // Id 10 switches search mode off and id 11 switches it on, so each is enabled only while the
  // other mode is active. The two are not enabled together.
  if (id == 10) return button_alpha(stitch_view && t.buildTogglePencilSearchMode);
  if (id == 11) return button_alpha(stitch_view && !t.buildTogglePencilSearchMode);
  if (id_in(kViewDependent, id)) {
    if (!stitch_view) return kButtonDisabled;
    // Each zoom button is disabled at its own end of the range: 18 when the cell size is
    // kBuildCellMax, 19 when it is 1.
    if (id == 18) return button_alpha(!rt::eq(t.buildCellSize, kBuildCellMax));
    if (id == 19) return button_alpha(!rt::eq(t.buildCellSize, 1));
    if (id == 20 || id == 21) return undo_alpha(t, id);
  }
  // Reached by ids with no rule of their own, and by listed ids in a stitch view. Id 14 is not in
  // kViewDependent, so the user can still change the view from types 2 and 3.
  return kButtonEnabled;
}

void main_button_build(Controller& c, o_button& b) {
  // The placement, alpha and label callbacks index the per-tab data with this value unchecked, so
  // a missing tab has to be turned away here.
  if (c.projectState.tabIndex < 0) return;
  // One router is shared by all buttons and calls. Its callbacks hold no state and receive the
  // controller and button as arguments.
  static const ButtonRouter r{
      [](int) { return true; },
      labelled,
      placement,
      &build_dispatch(),
      nullptr,
      [](Controller& ctl, const o_button& btn) { return build_button_alpha(ctl, button_id(btn)); },
      relabel,
  };
  run_button_frame(c, b, r);
}

}  // namespace tavrin
