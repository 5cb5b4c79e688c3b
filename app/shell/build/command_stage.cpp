// The command stage behind the stitch view: the gate, the work-area keys V,
// Enter and Ctrl+Z, then the inspect window or the toolbar keys and the
// wheel zoom, and last the pane divider. Keys act only while their toolbar
// button is enabled (some also while the panel is collapsed).
#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/inspect/inspect_window.hpp"
#include "build/tab/sections.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/pane_divider.hpp"
#include "build/view/view_state.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "shell/build/work_area.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"
#include "shell/layout.hpp"
#include "shell/grid_zoom.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

bool enabled(ButtonId id) { return check_associated_button_image_alpha(id); }

// V, Enter and Ctrl+Z; true when one matched (even a disabled Ctrl+Z).
bool work_area_keys(Controller& c, const BuildInput& in, bool dialog) {
  if (in.keyVPressed && !dialog && enabled(ButtonId::ChangeView)) {
    build_cycle_change_view(c.build[c.projectState.tabIndex]);
    return true;
  }
  if (in.keyEnterPressed && !dialog) {
    build_toggle_display_block(c.build[c.projectState.tabIndex], c.ui, c.projectState.tabIndex);
    c.lib.devString.clear();
    return true;
  }
  if (in.keyCtrl && in.keyZPressed && !dialog) {
    if (in.keyShift) {
      if (enabled(ButtonId::Redo))
        build_undo_redo_changes(build_tab_at(c.build, c.projectState.tabIndex), true);
    } else if (enabled(ButtonId::Undo)) {
      build_undo_redo_changes(build_tab_at(c.build, c.projectState.tabIndex), false);
    }
    return true;
  }
  return false;
}

// The toolbar keys and the wheel; EndPass after a wheel zoom.
Pass toolbar_keys(Controller& c, const BuildInput& in) {
  const bool collapsed = c.ui[c.projectState.tabIndex].collapseTopPanel;
  if (in.keyFPressed && (enabled(ButtonId::Search) || collapsed)) {
    build_toggle_pencil_search_mode(c.build[c.projectState.tabIndex], true);
  } else if (in.keyDPressed && (enabled(ButtonId::Pencil) || collapsed)) {
    build_toggle_pencil_search_mode(c.build[c.projectState.tabIndex], false);
  } else if (in.keyEPressed && (enabled(ButtonId::DisplaySymbols) || collapsed)) {
    build_cycle_display_symbols(c.build[c.projectState.tabIndex]);
  } else if (in.keyGPressed && enabled(ButtonId::SetGrid)) {
    toggle_grid(c);
  } else if (in.keyAPressed) {
    build_add_block(
        build_tab_at(c.build, c.projectState.tabIndex));  // the model refuses while no block is chosen
  } else if (in.keyRPressed) {
    build_remove_block(build_tab_at(c.build, c.projectState.tabIndex));
  } else if (in.wheelUp && program().cursorInWindow == kViewWorkArea && (enabled(ButtonId::ZoomIn) || collapsed)) {
    zoom_in_zoom_out(c, true, true, true);
    return Pass::EndPass;
  } else if (in.wheelDown && program().cursorInWindow == kViewWorkArea && (enabled(ButtonId::ZoomOut) || collapsed)) {
    zoom_in_zoom_out(c, false, true, true);
    return Pass::EndPass;
  }
  return Pass::Continue;
}

}  // namespace

Pass build_command_stage(Controller& c, BuildInput& in) {
  const bool dialog = rt::instance_exists<o_messageBox>();
  const bool notes = c.settings.settingsDisplayReleaseNotesOnLoad || c.settings.settingsDisplayReleaseNotes;
  if (!build_commands_gated(c.build[c.projectState.tabIndex], c.settings, c.dialogs) &&
      !work_area_keys(c, in, dialog)) {
    if (c.build[c.projectState.tabIndex].buildDisplayBlock) {
      build_inspect_window({build_tab_at(c.build, c.projectState.tabIndex), c.ui, c.schemes, c.settings, c.catalogue},
                           c.projectState.tabIndex, in);
    } else if (toolbar_keys(c, in) == Pass::EndPass) {
      return Pass::EndPass;
    }
  }
  if (!program().tavrin_updating && !notes && !rt::instance_exists<o_messageBox>())
    if (build_adjust_left_window_pane_width(c.ui[c.projectState.tabIndex], c.buildState, kViewWorkArea))
      adjust_screen_size_for_clarity(c);
  return Pass::Continue;
}

}  // namespace tavrin
