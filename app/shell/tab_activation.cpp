// Tab activation: the neighbour swap and the lay-out of the active tab.
#include "shell/tab_activation.hpp"

#include "build/ui_router_pending.hpp"
#include "image/layer_buffers.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/o_tab.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// The caches of the image tab being left.
void leave_image_tab(Controller& c) {
  // The kind and slot read here are still those of the outgoing tab, so this must run before
  // projectState is overwritten.
  if (!rt::eq(c.projectState.targetFileTypeIndex, kTabImage) || c.projectState.tabIndex < 0) return;
  ImageTab& t = c.image[c.projectState.tabIndex];
  image_leave_current_buffers(t);
  t.surfImageBackgroundStitch.reset();
  t.buffImageBackgroundStitch.reset();
  t.surfImageMainStitch.reset();
  t.surfImagePartialStitch.reset();
  t.surfImageBackStitch.reset();
}

}  // namespace

// Does nothing when o_control isn't registered or has no instance. The index goes into the alarm
// array unchecked, so callers must pass an existing, non-negative alarm number.
void set_control_alarm(int index, double frames) {
  const rt::ObjectIndex control = object_find("o_control");
  if (control < 0) return;
  if (rt::Instance* i = rt::instance_get(rt::instance_find(control, 0))) i->alarm[static_cast<size_t>(index)] = frames;
}

void activate_tab(Controller& c, const o_tab& tab) {
  leave_image_tab(c);
  c.projectState.targetFileName = tab.tabFileName;
  c.projectState.targetFileTypeIndex = tab.tabFileTypeIndex;
  c.projectState.tabIndex = static_cast<int>(tab.tabSlot);
  set_view_to_tab(c);
}

void swap_to_tab(Controller& c, bool forward) {
  o_tab* current = tab_for_slot(c.projectState.tabIndex);
  if (current == nullptr) return;
  // The neighbour is found by collision: the current tab is tested 20 pixels to the side, and a
  // tab it would overlap there is the next one.
  o_tab* next = rt::instance_get<o_tab>(
      rt::instance_place(*current, current->x + (forward ? 20 : -20), current->y, rt::object_index<o_tab>()));
  if (next == nullptr) {
    // Wrap: the first tab moving forward, the last moving backward.
    rt::with<o_tab>([&](o_tab& t) {
      if (&t == current) return;
      // Keeps the smallest x going forward and the largest going backward. With tabs at x 0, 100
      // and 200 and the last one active, forward finds nothing at 220 and picks the tab at 0. A
      // lone tab leaves next null.
      if (next == nullptr || (forward ? t.x < next->x : t.x > next->x)) next = &t;
    });
  }
  if (next == nullptr) return;
  activate_tab(c, *next);
}

bool swap_tab_on_keys(Controller& c, bool f1Released, bool f2Released) {
  if (!f1Released && !f2Released) return false;
  // When both keys are released in one frame, F1 wins and the move is backward.
  swap_to_tab(c, !f1Released);
  return true;
}

void set_view_to_tab(Controller& c) {
  const double kind = c.projectState.targetFileTypeIndex;
  const int tab = c.projectState.tabIndex;
  if (rt::eq(kind, kTabImage)) {
    set_ui_buttons(c.ui, kTabImage);
    set_control_alarm(1, kImageTabSettleFrames);
    // tabVisited is set further down, so a tab's first showing skips this restore and no view
    // position is applied before one was kept.
    if (tab >= 0 && c.ui[tab].tabVisited)
      view_set_ext(c.project[tab], c.project[tab].lastViewXView, c.project[tab].lastViewYView);
  } else if (rt::eq(kind, kTabBuild)) {
    set_ui_buttons(c.ui, kTabBuild);
    build_clear_all_surfaces(c.build[c.projectState.tabIndex]);
    if (tab >= 0) {
      BuildTab& b = c.build[tab];
      // One more than the cells take up: 10 stitches at a cell size of 8 give 81.
      b.buildMainStitchTotalWidth = b.buildMainStitchWidth * b.buildCellSize + 1;
      b.buildMainStitchTotalHeight = b.buildMainStitchHeight * b.buildCellSize + 1;
    }
  }
  adjust_screen_size_for_clarity(c);
  if (tab < 0) return;
  c.ui[tab].tabVisited = true;
  c.ui[tab].transitionAlpha = 0;
  rt::with<o_sliderButton>([&](o_sliderButton& h) {
    const int id = h.handle();
    const double sx = c.ui[tab].sliderX[static_cast<size_t>(id)], sy = c.ui[tab].sliderY[static_cast<size_t>(id)];
    // A -1 in either coordinate means that no position is stored for this handle. The return ends
    // only this handle's turn; the walk goes on to the others.
    if (rt::eq(sx, -1) || rt::eq(sy, -1)) {
      reset_slider_buttons(c.ui, c.projectState.tabIndex);
      return;
    }
    h.x = sx, h.y = sy;
    // The horizontal handle's y is always worked out from the left pane instead of the stored
    // value. Other handles keep theirs unless it lies below the window, as it can after the window
    // has shrunk.
    if (id == kSliderHorizontal)
      h.y = view_get(1, kViewLeftPane) + view_get(3, kViewLeftPane) - 17;
    else if (h.y > program().windowHeight)
      h.y = view_get(1, kViewLeftPane) + kSliderTrackTop;
  });
}

}  // namespace tavrin
