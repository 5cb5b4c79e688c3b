// The window layout pass: the shared views and toolbar, then the per-kind
// fitting of the active tab's view and the dialog button reset.
#include "shell/layout.hpp"

#include "build/build_view_entry.hpp"
#include "dialogs/dialog_layout_entry.hpp"
#include "export/chart_view.hpp"
#include "image/image_view_entry.hpp"
#include "image/tools.hpp"
#include "lib/buffers.hpp"
#include "lib/views.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Drops the magic wand's region when a layout pass finds the wand active.
// A floating region is dropped through the wand's cancel, which gives the
// layer surfaces back the tab's buffers: dropping it without would lose its
// cells from view, and the next undo step would bake the hole in.
void drop_magic_wand(Controller& c, ImageTab& t) {
  if (t.imageMagicWandLifted) {
    image_magic_wand_cancel(c.image[c.projectState.tabIndex]);
    return;
  }
  t.imageMagicWandTopLeftX = -1;
  t.imageMagicWandTopLeftY = -1;
  t.surfImageMagicWandBase.reset();
  if (t.buffImageMagicWandOutline != t.buffImageMagicWandBase) delete_buffer(t.buffImageMagicWandOutline);
  delete_buffer(t.buffImageMagicWandBase);
  t.buffImageMagicWandBase = rt::Buffer{};
  t.buffImageMagicWandOutline = rt::Buffer{};
  t.surfImageMagicWandOutline.reset();
  t.imageMagicWandState = MagicWandState::Empty;
}

void layout_image_tab(Controller& c, int tab) {
  ImageTab& t = c.image[tab];
  rt::with<o_button>([&](o_button& b) {
    if (button_id(b) == ButtonId::Rotate) t.imageButtonToggleRotateX = b.x + 64, t.imageButtonToggleRotateY = b.y + 2;
    if (button_id(b) == ButtonId::Flip) t.imageButtonToggleFlipX = b.x + 44, t.imageButtonToggleFlipY = b.y + 2;
  });
  image_place_collapsible_buttons(c.ui[c.projectState.tabIndex], true);
  if (t.imageToolTypeIndex == kToolMagicWand) drop_magic_wand(c, t);
  image_end_back_stitch(c.image[c.projectState.tabIndex], c.imageState);
  toggle_left_window_pane(t.imageToggleEditColors);
  if (!c.ui[tab].tabVisited) {
    const ExportTab& e = c.exports[tab];
    if (t.imageToggleExportChart &&
        (e.imageToggleExportChartDMCCover ||
         (e.imageExportChartPageRadioButton.size() > 1 && e.imageExportChartPageRadioButton[1]))) {
      image_export_chart_view_set_manual_values(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], true);
    } else {
      t.imageSetInitialZoomVal = true;
      image_reset_view(c.image[c.projectState.tabIndex], c.project[c.projectState.tabIndex], c.exports[c.projectState.tabIndex]);
    }
  }
}

void layout_build_tab(Controller& c, int tab) {
  BuildTab& b = c.build[tab];
  build_place_collapsible_buttons(c.ui[c.projectState.tabIndex], true);
  toggle_left_window_pane(!(b.buildToggleShowLedger || rt::eq(b.buildViewTypeIndex, 2) ||
                               rt::eq(b.buildViewTypeIndex, 3)));
  if (!c.ui[tab].tabVisited) {
    const double vw = view_get(2, kViewWorkArea), vh = view_get(3, kViewWorkArea);
    const double cell = b.buildCellSize;
    b.buildMainStitchTopLeftX = rt::floor((vw - b.buildMainStitchTotalWidth) / 2);
    b.buildMainStitchTopLeftY = rt::floor((vh - b.buildMainStitchTotalHeight) / 2);
    view_set_ext(c.project[tab],
                 rt::floor(b.buildMainStitchTopLeftX + b.buildLastRecTopLeftXArray * cell + 5 * cell) -
                     rt::floor(vw / 2),
                 rt::floor(b.buildMainStitchTopLeftY + b.buildLastRecTopLeftYArray * cell + 5 * cell) -
                     rt::floor(vh / 2));
  } else {
    view_set_ext(c.project[tab], c.project[tab].lastViewXView, c.project[tab].lastViewYView);
  }
  reset_slider_buttons(c.ui, c.projectState.tabIndex);
}

}  // namespace

void adjust_screen_size_for_clarity(Controller& c) {
  const int tab = c.projectState.tabIndex;
  const double kind = c.projectState.targetFileTypeIndex;
  if (!layout_window_views(c.ui, tab, kind)) return;

  if (rt::eq(kind, kTabNone))
    toggle_left_window_pane(false);
  else if (rt::eq(kind, kTabImage) && tab >= 0)
    layout_image_tab(c, tab);
  else if (rt::eq(kind, kTabBuild) && tab >= 0)
    layout_build_tab(c, tab);

  if (message_box_reset_buttons(c)) {
    rt::with<o_button>([](o_button& b) {
      for (ButtonId id : {ButtonId::Okay, ButtonId::Cancel, ButtonId::Continue, ButtonId::RemoveAll,
                          ButtonId::AddThread})
        if (rt::eq(b.ID, id_value(id))) {
          rt::instance_destroy(&b);
          return;
        }
    });
  }
}

}  // namespace tavrin
