// The last steps of the stitch view: the rulers while the grid is on, the
// text state reset, and F1 / F2, which switch to the previous or next tab
// and end the call.
#include "build/view/rulers.hpp"
#include "image/tab/art.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "shell/build/work_area.hpp"
#include "shell/controller.hpp"
#include "shell/tab_activation.hpp"

namespace tavrin {

Pass build_rulers_tab_keys(Controller& c, BuildInput& in) {
  const UiTab& ui = c.ui[c.projectState.tabIndex];
  if (ui.toggleGrid) {
    rt::draw_set_alpha(ui.transitionAlpha);
    build_draw_bars_coordinates_triangles(c.build[c.projectState.tabIndex], c.schemes, c.settings,
                                          in.centreColumn, in.centreRow, in.cellSizeCapped);
    rt::draw_set_alpha(1);
  }
  rt::draw_set_halign(0);
  rt::draw_set_font(rt::font_find(kUiFont));
  return swap_tab_on_keys(c, in.keyF1Released, in.keyF2Released) ? Pass::EndPass : Pass::Continue;
}

}  // namespace tavrin
