// The image tab's collapsible toolbar buttons.
#include "image/image_view_entry.hpp"

#include <utility>

#include "lib/views.hpp"
#include "rt/math.hpp"
#include "ui/button.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Set Grid, Preview, Undo and Redo in the collapsed panel: x offsets from
// the right edge of the work area's camera.
constexpr std::pair<ButtonId, double> kCollapsedPlaces[] = {
    {ButtonId::SetGrid, -365}, {ButtonId::Preview, -265}, {ButtonId::Undo, -165}, {ButtonId::Redo, -76}};

}  // namespace

void image_place_collapsible_buttons(const UiTab& ui, bool force) {
  const bool collapsed = ui.collapseTopPanel;
  rt::with<o_button>([&](o_button& b) {
    for (const auto& [id, offset] : kCollapsedPlaces) {
      if (!rt::eq(b.ID, id_value(id))) continue;
      if (collapsed) {
        if (force || !b.topPanelCollapsed) b.topPanelOpenX = b.x;
        b.x = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea) + offset;
        b.y = view_get(1, kViewWorkArea) + 4;
      } else {
        if (!force && b.topPanelCollapsed) b.x = b.topPanelOpenX;
        b.y = b.ystart;
      }
      b.topPanelCollapsed = collapsed;
    }
  });
}

}  // namespace tavrin
