// The left pane's divider and the top-panel buttons that move into the
// collapsed strip.
#include "build/view/pane_divider.hpp"

#include <algorithm>
#include <cmath>

#include "build/build_state.hpp"
#include "build/build_view_entry.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "ui/button.hpp"
#include "ui/cursor.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kMaxPaneWidth = 412;
constexpr int kDividerCursor = 9;
constexpr double kWideWindow = 1370;

// A button that moves into the strip when the top panel collapses. `offset` counts from the
// panel's right edge, so with that edge at 1400 Undo lands at x = 1400 - 146 = 1254. `onlyWide`
// entries move only when the window is wider than kWideWindow.
struct Collapsible {
  ButtonId id;
  double offset;
  bool onlyWide;
};
constexpr Collapsible kCollapsible[] = {
    {ButtonId::AddBlock, -753, true},  {ButtonId::RemoveBlock, -623, true}, {ButtonId::PencilSearch, -468, false},
    {ButtonId::SetGrid, -368, false},  {ButtonId::ChangeView, -261, false}, {ButtonId::Undo, -146, false},
    {ButtonId::Redo, -57, false}};
constexpr double kHiddenRow = 9999999;  // the pencil/search toggle's toolbar row

}  // namespace

// The drag flag lives in BuildState rather than in either phase, so a drag begun over one region
// carries on in the other once the pointer crosses the divider.
bool build_adjust_left_window_pane_width(UiTab& ui, BuildState& state, int phase) {
  const bool pressed = rt::mouse_check_button_pressed(rt::mb_left);
  const bool released = rt::mouse_check_button_released(rt::mb_left);
  const double mx = rt::window_mouse_get_x();
  if (program().cursorInWindow != phase) return false;
  const double w = view_get(2, kViewLeftPane);
  double& paneX = ui.leftWindowPaneX;
  const rt::Colour red(0x0000FF);
  if (state.buildAdjustingLeftWindowX) {
    if (!rt::eq(mx, w)) {
      if (phase == 1) {
        const double cx1 = view_get(0, kViewWorkArea), cy1 = view_get(1, kViewWorkArea);
        // Converts the width cap to the work area's coordinates so that the guide line stops where
        // the pane will. With w = 300 it goes no further than 412 - 300 = 112 right of the view's
        // left edge, while paneX stops at 412.
        const double g = std::min(rt::mouse_x(), cx1 + kMaxPaneWidth - w);
        rt::draw_line_colour(g, cy1, g, cy1 + view_get(3, kViewWorkArea), red, red);
        paneX = std::min(mx, kMaxPaneWidth);
      } else {
        const double cy2 = view_get(1, kViewLeftPane);
        rt::draw_line_colour(rt::mouse_x(), cy2, rt::mouse_x(), cy2 + view_get(3, kViewLeftPane), red, red);
        paneX = std::max(mx, 0.0);
      }
      change_cursor(kDividerCursor);
    }
    if (released) {
      state.buildAdjustingLeftWindowX = false;
      return true;
    }
    return false;
  }
  if (!rt::eq(mx, w) && std::abs(mx - w) < 10) {
    if (pressed) state.buildAdjustingLeftWindowX = true;
    change_cursor(kDividerCursor);
  }
  return false;
}

// Buttons not in kCollapsible are left alone. For the others the stored flag tells a change of
// state from a repeated call, so calling again without a change keeps the saved open position.
void build_place_collapsible_buttons(const UiTab& ui, bool relayout) {
  const bool collapsed = ui.collapseTopPanel;
  const bool wide = program().windowWidth > kWideWindow;
  const double right = view_get(0, kViewTopPanel) + view_get(2, kViewTopPanel);
  rt::with<o_button>([&](o_button& b) {
    const Collapsible* entry = nullptr;
    for (const Collapsible& k : kCollapsible)
      if (rt::eq(b.ID, id_value(k.id))) entry = &k;
    if (!entry) return;
    const bool hide = collapsed && (!entry->onlyWide || wide);
    if (hide) {
      // Saves x on entering the strip, or when a relayout has made the current x the open one.
      // Saving on every call would overwrite it with the strip position.
      if (relayout || !b.topPanelCollapsed) b.topPanelOpenX = b.x;
      b.x = right + entry->offset;
      b.y = 33;
    } else {
      // After a relayout the current x already counts as the open position, so the saved one is
      // not put back.
      if (!relayout && b.topPanelCollapsed) b.x = b.topPanelOpenX;
      b.y = entry->id == ButtonId::PencilSearch ? kHiddenRow : b.ystart;
    }
    // Set last, because both branches above need the previous state.
    b.topPanelCollapsed = hide;
  });
}

}  // namespace tavrin
