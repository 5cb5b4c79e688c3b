// The build tab's command router: its command table (the toolbar's buttons
// with their enable rules by view type and mode, their actions and the labels
// that show the tab's state) and the buttons that stay in a collapsed top
// panel.
#include <algorithm>
#include <array>

#include "dialogs/message_box.hpp"
#include "build/ui_router_pending.hpp"
#include "shell/project_files.hpp"
#include "shell/convert_to_build.hpp"
#include "shell/export_file.hpp"
#include "rt/ds.hpp"
#include "rt/math.hpp"
#include "shell/rename_prompt.hpp"
#include "shell/controller.hpp"
#include "shell/routes/new_project.hpp"
#include "shell/routes/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "shell/grid_zoom.hpp"
#include "ui/panes.hpp"

namespace tavrin {

namespace {

using B = o_button;

// Supplies the shared button frame with what is particular to a build tab. build_commands ties
// each button id to a toolbar row, an enable rule, an action and, for some, a label function;
// main_button_build passes that table on with the placement and alpha functions. For the alpha,
// guard answers first and the row's rule decides only when no blocking state or ledger view
// applies. Rules, labels and many actions reach the tab through active(), which indexes by the
// current tabIndex, so main_button_build turns back when that is negative. Actions change the
// tab's state, and the rules and labels read it again on each frame.
constexpr std::array<ButtonId, 7> kCollapsedPanel = {ButtonId::AddBlock, ButtonId::RemoveBlock,
                                                     ButtonId::PencilSearch, ButtonId::ChangeView,
                                                     ButtonId::SetGrid, ButtonId::Undo, ButtonId::Redo};

// Looked up on each call instead of being stored, so the static table below works for whichever
// tab is active. The index is not checked here.
BuildTab& active(Controller& c) { return c.build[c.projectState.tabIndex]; }

// For a button hidden by the collapsed panel this returns false, which ends its frame before the
// hit test, the enable rule and the label. Dialog buttons pass because they do not sit in the
// panel.
bool placement(Controller& c, const o_button& b, int view, bool& in_band) {
  const ButtonId id = button_id(b);
  if (is_dialog_button(id) || is_my_stash_button(id) || id_in(kCollapsedPanel, id))
    return common_button_placement(b, view, in_band);
  if (c.ui[c.projectState.tabIndex].collapseTopPanel) return false;
  return common_button_placement(b, view, in_band);
}

// The blocking states: a dragged tab strip disables the toolbar; a dialog or
// a prompt leaves its own buttons (a dialog opened over the ledger view, by
// closing the tab from its strip button, keeps them, or it could never be
// answered); the ledger view disables the whole toolbar.
GuardResult guard(Controller& c, ButtonId id) {
  // The latched tab strip is passed as the running job, which gives Blocking::All and so false for
  // every id, dialog buttons included.
  if (GuardResult g = dialog_buttons_guard(c, c.ui.tabsLatched, id)) return g;
  if (active(c).buildToggleShowLedger) return false;
  return std::nullopt;
}

// The enable rules. The inspect window leaves only the block and colour
// commands and Undo and Redo; the progress and preview views leave the
// commands that do not work on stitches.
bool inspecting(Controller& c) { return active(c).buildDisplayBlock; }
bool stitch_view(Controller& c) {
  const BuildTab& t = active(c);
  // View types 2 and 3 are Progress and Preview, as in view_label, so 0 (Template) and 1 (No
  // Template) qualify, and only with the inspect window closed.
  return !inspecting(c) && !(rt::eq(t.buildViewTypeIndex, 2) || rt::eq(t.buildViewTypeIndex, 3));
}
bool any_view(Controller& c) { return !inspecting(c); }
// Not the same as always enabled: it is still false in Progress and Preview when no block is being
// inspected.
bool stitch_view_or_inspecting(Controller& c) { return inspecting(c) || stitch_view(c); }
// Pencil and Search each switch to their mode from the other.
bool offers_pencil(Controller& c) { return stitch_view(c) && active(c).buildTogglePencilSearchMode; }
// The flag is true in search mode. In a stitch view exactly one of Pencil and Search is therefore
// enabled; elsewhere neither is.
bool offers_search(Controller& c) { return stitch_view(c) && !active(c).buildTogglePencilSearchMode; }
// Each zoom button goes dead at its own end of the cell size range, kBuildCellMax here and 1 for
// zooming out.
bool can_zoom_in(Controller& c) { return stitch_view(c) && !rt::eq(active(c).buildCellSize, kBuildCellMax); }
bool can_zoom_out(Controller& c) { return stitch_view(c) && !rt::eq(active(c).buildCellSize, 1); }
bool can_undo(Controller& c) {
  // Index 0 is the start of the undo list, with nothing before it to return to.
  return stitch_view_or_inspecting(c) && !rt::eq(active(c).buildUndoRedoIndex, 0);
}
bool can_redo(Controller& c) {
  const BuildTab& t = active(c);
  // Signed, so that n - 1 cannot wrap round for an empty list.
  const int64_t n = static_cast<int64_t>(t.listBuildCompressedUndoRedo.size());
  // The index names the current entry: with 5 entries, redo is offered at 0 to 3 and not at 4. The
  // n > 0 test is needed because an empty list would compare index 0 with -1 and enable the
  // button.
  return stitch_view_or_inspecting(c) && n > 0 && !rt::eq(t.buildUndoRedoIndex, static_cast<double>(n - 1));
}

// The labels that show the tab's state.
const char* blocks_label(Controller& c) {
  return active(c).buildToggleOneBlockAllBlocks ? "All Blocks" : "One Block";
}
const char* searched_label(Controller& c) {
  return active(c).buildToggleShowSearchedStitches ? "Show" : "Hide";
}
const char* symbols_label(Controller& c) {
  // The # becomes a line break when drawn, which is why the button frame gives this button extra
  // height.
  static const char* const kSymbols[] = {"Hide#Symbols", "Show Local#Symbols", "Show All#Symbols"};
  const int k = static_cast<int>(rt::round(active(c).buildDisplaySymbolsType));
  // Out of range gives nullptr, and the frame then keeps the label the button already has.
  return k >= 0 && k <= 2 ? kSymbols[k] : nullptr;
}
const char* view_label(Controller& c) {
  static const char* const kViews[] = {"Template", "No Template", "Progress", "Preview"};
  // Rounded before the range test, so a stored 1.9999 reads as 2, Progress. The order of the names
  // must match the view type numbers.
  const int k = static_cast<int>(rt::round(active(c).buildViewTypeIndex));
  return k >= 0 && k <= 3 ? kViews[k] : nullptr;
}
const char* colours_label(Controller& c) { return active(c).buildToggleAllLocalColors ? "Local" : "All"; }
const char* back_stitches_label(Controller& c) {
  return active(c).buildToggleDisplayBackStitches ? "Back Stitches On" : "Back Stitches Off";
}
const char* template_label(Controller& c) {
  return active(c).buildToggleChangeTemplate ? "B & W Template" : "Color Template";
}
const char* squares_label(Controller& c) {
  return active(c).buildToggleShowSquaresStitches ? "Stitches" : "Squares";
}
const char* pencil_search_label(Controller& c) {
  // Names the mode in force, whereas the separate Pencil and Search buttons name the mode they
  // switch to.
  return active(c).buildTogglePencilSearchMode ? "Search" : "Pencil";
}

}  // namespace

// Built on the first call and never changed afterwards, so the router and find_command can hold
// pointers into it. The lambdas must stay without captures, since a Command stores plain function
// pointers.
const CommandTable& build_commands() {
  using enum ButtonId;
  // The two rules at the end of this call serve the dialogs' buttons: always_enabled for Okay,
  // Cancel and Continue, any_view for the My Stash pair. While a dialog is open the guard answers
  // before either is asked.
  static const CommandTable t = with_dialog_commands(
      {
          {LocalAllColours, 100, "", stitch_view_or_inspecting,
           [](Controller& c, B&) { build_toggle_local_all_colors(active(c), c.ui, c.projectState.tabIndex); }, colours_label},
          {NewProject, 31, "New Project", any_view, [](Controller& c, B&) { toggle_new_project(c); }},
          {SaveAll, 54, "Save All", any_view, [](Controller& c, B&) { save_file(c, true, true); }},
          {Save, 77, "Save", any_view, [](Controller& c, B&) { save_file(c, true, false); }},
          {ExportFile, 31, "Export File", stitch_view, [](Controller& c, B&) { toggle_export_file(c); }},
          {Settings, 54, "Settings", stitch_view, [](Controller&, B&) { toggle_settings(); }},
          {Help, 77, "Help", stitch_view, [](Controller&, B&) { toggle_help_page(); }},
          {Rename, 100, "Rename", stitch_view, [](Controller& c, B&) { open_rename_prompt(c); }},
          {Pencil, 31, "Pencil", offers_pencil, [](Controller& c, B&) { build_toggle_pencil_search_mode(active(c), false); }},
          {AddBlock, 54, "Add Block", stitch_view_or_inspecting, [](Controller& c, B&) { build_add_block(&active(c)); }},
          {RemoveBlock, 77, "Remove Block", stitch_view_or_inspecting,
           [](Controller& c, B&) { build_remove_block(&active(c)); }},
          {Search, 31, "Search", offers_search, [](Controller& c, B&) { build_toggle_pencil_search_mode(active(c), true); }},
          {OneBlockAllBlocks, 54, "", stitch_view,
           [](Controller& c, B&) {
             // The button is also enabled in pencil mode, so it switches to search mode itself
             // before changing which blocks are covered.
             build_toggle_pencil_search_mode(active(c), true);
             build_toggle_one_block_all_blocks(active(c));
           },
           blocks_label},
          {ClearSearched, 77, "Clear", stitch_view,
           [](Controller& c, B&) {
             // Clearing leaves the tab in search mode too, even when clicked from pencil mode.
             build_toggle_pencil_search_mode(active(c), true);
             build_clear_searched_stitches(&active(c));
           }},
          {ShowSearched, 100, "", stitch_view,
           [](Controller& c, B&) {
             // Search mode is set first here as well; the flag flipped next is the one
             // searched_label reads.
             build_toggle_pencil_search_mode(active(c), true);
             build_toggle_show_searched_stitches(active(c));
           },
           searched_label},
          {DisplaySymbols, 31, "", stitch_view, [](Controller& c, B&) { build_cycle_display_symbols(active(c)); },
           symbols_label},
          {FindIncomplete, 77, "Find Incomplete", stitch_view,
           [](Controller& c, B&) { build_find_missing_stitches(&active(c), c.ui); }},
          {ResetView, 31, "Reset View", any_view, [](Controller& c, B&) { build_reset_view(active(c), c.project[c.projectState.tabIndex], c.ui[c.projectState.tabIndex], c.imageState); }},
          {ZoomIn, 54, "Zoom In", can_zoom_in, [](Controller& c, B&) { zoom_in_zoom_out(c, true, false, false); }},
          {ZoomOut, 77, "Zoom Out", can_zoom_out,
           [](Controller& c, B&) { zoom_in_zoom_out(c, false, false, false); }},
          // The view button steps aside for the wider labels of two views.
          {ChangeView, 31, "", any_view,
           [](Controller& c, B& b) {
             build_cycle_change_view(active(c));
             // Read after the cycle, so v is the view just entered, not the one left.
             const double v = active(c).buildViewTypeIndex;
             // The shifts cancel out: a button at x 300 moves to 288 on entering view 1 and
             // returns to 300 on entering view 2.
             if (rt::eq(v, 1)) b.x -= 12;
             if (rt::eq(v, 2)) b.x += 12;
           },
           view_label},
          {SquaresStitches, 54, "", stitch_view, [](Controller& c, B&) { build_toggle_squares_stitches(active(c)); },
           squares_label},
          {ShowLedger, 77, "Show Ledger", stitch_view, [](Controller& c, B&) { build_toggle_show_ledger(active(c), c.exports[c.projectState.tabIndex]); }},
          {ChangeTemplate, 31, "", stitch_view, [](Controller& c, B&) { build_toggle_change_template(active(c)); },
           template_label},
          {BackStitches, 54, "", stitch_view, [](Controller& c, B&) { build_toggle_display_back_stitches(active(c)); },
           back_stitches_label},
          {SetGrid, 77, "", any_view, [](Controller& c, B&) { toggle_grid(c); }, grid_state_label},
          {Undo, 31, "Undo", can_undo, [](Controller& c, B&) { build_undo_redo_changes(&active(c), false); }},
          {Redo, 54, "Redo", can_redo, [](Controller& c, B&) { build_undo_redo_changes(&active(c), true); }},
          {PencilSearch, kNeverSeen, "Pencil", stitch_view,
           [](Controller& c, B&) { build_toggle_pencil_search_mode(active(c), !active(c).buildTogglePencilSearchMode); },
           pencil_search_label},
      },
      always_enabled, any_view);
  return t;
}

// An id without a row falls back to any_view, so it is disabled only by the guard or the inspect
// window.
double build_button_alpha(Controller& c, ButtonId id) {
  return command_alpha(c, build_commands(), guard(c, id), id, any_view);
}

void main_button_build(Controller& c, o_button& b) {
  if (c.projectState.tabIndex < 0) return;
  // Built once and shared by all build tabs, which works because it holds no tab state: the
  // controller is passed in on each call. It draws every id and leaves refusals to placement,
  // labels only ids with a row, and has no step before a command.
  static const ButtonRouter r{
      [](ButtonId) { return true; },
      [](ButtonId id) { return has_command(build_commands(), id); },
      placement,
      &build_commands(),
      nullptr,
      build_button_alpha,
  };
  run_button_frame(c, b, r);
}

}  // namespace tavrin
