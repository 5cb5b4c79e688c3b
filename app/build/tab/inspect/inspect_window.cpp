// The inspect window's frame: input masking under a dialog, the dimmed work
// area, the layout, then cells, grid, panel, pointer and labels in turn, and
// the stroke's undo entry on the left release.
#include "build/tab/inspect/inspect_window.hpp"

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/draw.hpp"
#include "build/undo_history.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/art.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/instance.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void build_inspect_window(const InspectRecords& r, int slot, BuildInput& in) {
  BuildTab* tab = build_active_tab(r.tab, "inspect window");
  if (tab == nullptr) return;
  BuildTab& t = *tab;
  const bool released = in.mouseLeftReleased;
  const bool dialog = rt::instance_exists<o_messageBox>();
  if (dialog) in.clear_mouse_buttons();

  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double vw = view_get(2, kViewWorkArea), vh = view_get(3, kViewWorkArea);
  const rt::Colour black(0);
  rt::draw_set_alpha(0.75);
  rt::draw_rectangle_colour(vx, vy, vx + vw, vy + vh, black, black, black, black, false);
  rt::draw_set_alpha(1);
  rt::gpu_set_texfilter(true);

  InspectLayout l = inspect_layout(inspect_measure(t));
  l.messageBoxOpen = dialog;
  l.paletteColor18 = rt::Colour(static_cast<uint32_t>(palette_colour(r.schemes, r.settings, 18)));
  inspect_grid_edges(l, t);

  inspect_draw_cells(t, l, in.searchedAlpha);
  inspect_draw_grid(t, l, in);
  inspect_panel(r, slot, t, l, in);
  inspect_pointer(r.schemes, r.settings, t, r.catalogue, l, in);
  inspect_draw_labels(t, l);

  // One entry per stroke that changed cells, wherever the button comes up.
  if (released && t.buildInspectStrokeChanged) {
    t.buildInspectStrokeChanged = false;
    build_add_buffer_to_undo_redo_list(&t);
  }
}

std::optional<InspectCover> build_inspect_window_cover(const BuildTab& t) {
  // Measured in the font the window is drawn in (the rulers step sets it).
  const rt::Font current = rt::draw_get_font();
  rt::draw_set_font(rt::font_find(kUiFont));
  const InspectMetrics m = inspect_measure(t);
  rt::draw_set_font(current);
  InspectLayout l = inspect_layout(m);
  inspect_grid_edges(l, t);
  return inspect_cells_cover(t, l);
}

}  // namespace tavrin
