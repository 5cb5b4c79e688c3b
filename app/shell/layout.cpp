// The window layout pass: the minimum window size, the five views, the
// toolbar's columns and the per-kind fitting of the active tab's view.
#include "shell/layout.hpp"

#include "lib/buffers.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "build/build_view_entry.hpp"
#include "dialogs/dialog_layout_entry.hpp"
#include "export/chart_view.hpp"
#include "image/image_view_entry.hpp"
#include "image/tools.hpp"
#include "lib/views.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "rt/window.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// A toolbar column: its buttons and its x, either fixed (no anchor) or the
// anchor button's x plus the column step plus a correction.
struct Column {
  std::vector<ButtonId> ids;
  std::optional<ButtonId> anchor;  // none: fixed
  // Without an anchor this is the column's x itself; with one it is a correction added to the
  // anchor's x and the step, and may be negative.
  double offset;
};

// Order matters: the table is walked once, so an anchor must stand in an earlier column than the
// one that names it. At a width of 1000 the step is 95, which puts NewProject at 232, Settings at
// 327, ExportFile at 422 and EditColours at 422 + 95 + 15 = 532.
const std::vector<Column>& image_columns() {
  using enum ButtonId;
  static const std::vector<Column> cols = {
      {{NewProject, CaptureChart, SaveAll, Save}, std::nullopt, 232},
      {{Settings, Help, Rename}, NewProject, 0},
      {{ExportFile, ExportImage, ExportChart, Build}, Settings, 0},
      {{EditColours, BackgroundColour}, ExportFile, 15},
      {{Brightness, Sharpen, Saturation}, EditColours, 15},
      {{ResizeCanvas, ResizeImage, Resample, Crop}, Brightness, 0},
      {{Preview, ResetView, ZoomIn, ZoomOut}, Resample, -10},
      {{SetGrid, Rotate, Flip}, ResetView, -10},
      {{Undo, Redo}, Rotate, -15},
  };
  return cols;
}

// DisplaySymbols and FindIncomplete both hang from Search, so they move together and stay 35
// apart. With a step of 95 and Search at 497 they land at 622 and 587.
const std::vector<Column>& build_columns() {
  using enum ButtonId;
  static const std::vector<Column> cols = {
      {{LocalAllColours}, std::nullopt, 80},
      {{NewProject, SaveAll, Save}, std::nullopt, 232},
      {{ExportFile, Settings, Help, Rename}, NewProject, -10},
      {{Pencil, AddBlock, RemoveBlock}, ExportFile, 0},
      {{Search, OneBlockAllBlocks, ClearSearched, ShowSearched}, Pencil, -10},
      {{DisplaySymbols}, Search, 30},
      {{FindIncomplete}, Search, -5},
      {{ResetView, ZoomIn, ZoomOut}, DisplaySymbols, -30},
      {{ChangeView, SquaresStitches, ShowLedger}, ResetView, 0},
      {{ChangeTemplate, BackStitches, SetGrid}, ChangeView, 10},
      {{Undo, Redo}, ChangeTemplate, 0},
  };
  return cols;
}

// Labels to measure the build-tab buttons by that draw theirs from state.
const std::map<ButtonId, const char*>& placeholder_labels() {
  using enum ButtonId;
  // "#" counts as an ordinary character when these are measured, so "Show All#Symbols" is measured
  // as one line.
  static const std::map<ButtonId, const char*> labels = {
      {LocalAllColours, "All"}, {ChangeView, "Template"}, {SetGrid, "Grid Off"},
      {OneBlockAllBlocks, "All Blocks"}, {ShowSearched, "Show"}, {ChangeTemplate, "B & W Template"},
      {DisplaySymbols, "Show All#Symbols"}, {BackStitches, "Back Stitches On"}, {SquaresStitches, "Squares"},
  };
  return labels;
}

// A view keeps its camera between layout passes and gets a new one just when it has none, so
// resizing does not pile up cameras. The port is cut to whole pixels while the camera keeps the
// fractional size.
void set_view(int view, double x, double y, double w, double h) {
  rt::view_set_xport(view, static_cast<int>(x));
  rt::view_set_yport(view, static_cast<int>(y));
  rt::view_set_wport(view, static_cast<int>(w));
  rt::view_set_hport(view, static_cast<int>(h));
  rt::Camera cam = rt::view_get_camera(view);
  if (!rt::camera_exists(cam)) {
    cam = rt::camera_create();
    rt::view_set_camera(view, cam);
  }
  rt::camera_set_view_size(cam, w, h);
}

// Needs set_view first, since that is what guarantees the view has a camera to position.
void set_view_at(int view, double x, double y, double w, double h, double cx, double cy) {
  set_view(view, x, y, w, h);
  rt::camera_set_view_pos(rt::view_get_camera(view), cx, cy);
}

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
  // The outline may be the same buffer as the base. Comparing first keeps a shared buffer from
  // being deleted twice, and both handles are then replaced so that nothing holds a deleted one.
  if (t.buffImageMagicWandOutline != t.buffImageMagicWandBase) delete_buffer(t.buffImageMagicWandOutline);
  delete_buffer(t.buffImageMagicWandBase);
  t.buffImageMagicWandBase = rt::Buffer{};
  t.buffImageMagicWandOutline = rt::Buffer{};
  t.surfImageMagicWandOutline.reset();
  t.imageMagicWandState = MagicWandState::Empty;
}

// Runs after place_toolbar_buttons, because the toggle positions are taken from the final x of the
// Rotate and Flip buttons, label shift included.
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
  // The view is fitted while the tab still counts as unvisited, which is how image_tab_reset
  // leaves it. Later passes keep the user's zoom and position.
  if (!c.ui[tab].tabVisited) {
    const ExportTab& e = c.exports[tab];
    // The size test comes before index 1 is read, because the page list is as long as its labels
    // and may hold fewer than two.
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
  // The argument is false while the ledger is shown or the view type is 2 or 3, and true
  // otherwise.
  toggle_left_window_pane(!(b.buildToggleShowLedger || rt::eq(b.buildViewTypeIndex, 2) ||
                               rt::eq(b.buildViewTypeIndex, 3)));
  if (!c.ui[tab].tabVisited) {
    // These are the work area's sizes as just set by adjust_screen_size_for_clarity, so the views
    // must be laid out before this runs.
    const double vw = view_get(2, kViewWorkArea), vh = view_get(3, kViewWorkArea);
    const double cell = b.buildCellSize;
    // Centres the chart in the view. In a view 1000 wide, a chart of 600 starts at 200 and one of
    // 1400 starts at -200, overhanging equally on both sides.
    b.buildMainStitchTopLeftX = rt::floor((vw - b.buildMainStitchTotalWidth) / 2);
    b.buildMainStitchTopLeftY = rt::floor((vh - b.buildMainStitchTotalHeight) / 2);
    // Aims the view's centre five cells past the start of the last recorded cell. With the chart
    // at -200, cells of 20 and column 40, that point is -200 + 800 + 100 = 700, and half of a 1000
    // wide view off it gives 400 - 200 = 200.
    view_set_ext(c.project[tab],
                 rt::floor(b.buildMainStitchTopLeftX + b.buildLastRecTopLeftXArray * cell + 5 * cell) -
                     rt::floor(vw / 2),
                 rt::floor(b.buildMainStitchTopLeftY + b.buildLastRecTopLeftYArray * cell + 5 * cell) -
                     rt::floor(vh / 2));
  } else {
    // A tab seen before returns to the position it was last left at instead of being centred
    // again.
    view_set_ext(c.project[tab], c.project[tab].lastViewXView, c.project[tab].lastViewYView);
  }
  reset_slider_buttons(c.ui, c.projectState.tabIndex);
}

}  // namespace

// Works in two steps: columns give the placed buttons a shared x, then each label's width shifts
// its button. Tab kinds without a column table go through the second step alone.
void place_toolbar_buttons(Controller& c, double w) {
  std::map<ButtonId, o_button*> by_id;
  rt::with<o_button>([&](o_button& b) { by_id[button_id(b)] = &b; });
  const double u = rt::round(0.1 * w), s = rt::round(0.95 * u);

  const double kind = c.projectState.targetFileTypeIndex;
  const std::vector<Column>* cols = nullptr;
  if (rt::eq(kind, kTabNone) || rt::eq(kind, kTabImage))
    cols = &image_columns();
  else if (rt::eq(kind, kTabBuild))
    cols = &build_columns();
  if (cols != nullptr) {
    std::map<ButtonId, double> placed;
    for (const Column& col : *cols) {
      double x = col.offset;
      if (col.anchor) {
        auto a = placed.find(*col.anchor);
        // A column whose anchor has no button is skipped whole. Its own buttons are then not
        // recorded either, so columns anchored to them drop out in turn.
        if (a == placed.end()) continue;
        x = a->second + s + col.offset;
      }
      for (ButtonId id : col.ids) {
        auto b = by_id.find(id);
        if (b == by_id.end()) continue;
        b->second->x = x;
        // Records the column's x before the label shift below, so later columns line up with the
        // column and not with the width of one label.
        placed[id] = x;
      }
    }
  }

  // Labels are measured in the font the buttons draw them in, "#" as a
  // character.
  const rt::Font before = rt::draw_get_font();
  const rt::Font label = rt::font_find(kCommandButtonFont);
  // If the font is missing, the current one is used for measuring; the restore after the loop is
  // right in both cases.
  if (rt::font_exists(label)) rt::draw_set_font(label);
  rt::with<o_button>([&](o_button& b) {
    if (b.text.empty()) {
      auto p = placeholder_labels().find(button_id(b));
      if (p != placeholder_labels().end() && rt::eq(b.ID, id_value(p->first))) b.text = p->second;
    }
    // Centres the label on a point 15 to the right of the column's x. A label 51 wide gives 15 -
    // 25 = -10, so a button at 232 moves to 222.
    b.x += 15 - rt::floor(rt::string_width(b.text) / 2);
  });
  rt::draw_set_font(before);
}

// The steps build on each other: the size is clamped first, the views are cut from it, the toolbar
// is placed from the width, and the tab's fitting then reads both views and buttons.
void adjust_screen_size_for_clarity(Controller& c) {
  ProgramState& g = program();
  if (!c.ui.windowMinSizeSet) {
    rt::window_set_min_width(kMinWindowWidth);
    rt::window_set_min_height(kMinWindowHeight);
    c.ui.windowMinSizeSet = true;
  }
  const int w = std::max(rt::window_get_width(), kMinWindowWidth);
  const int h = std::max(rt::window_get_height(), kMinWindowHeight);
  rt::window_set_size(w, h);
  // Before the first frame the application surface does not exist yet; the
  // frame loop then makes it the window's size.
  if (rt::surface_exists(rt::application_surface)) rt::surface_resize(rt::application_surface, w, h);
  const double W = w, H = h;

  // Safe mode draws through one view covering the window, so the toolbar, tab fitting and message
  // box steps are skipped.
  if (g.tavrin_safe_mode) {
    set_view_at(kViewTopPanel, 0, 0, W, H, 0, 0);
    g.windowWidth = W, g.windowHeight = H;
    return;
  }

  const int tab = c.projectState.tabIndex;
  const double kind = c.projectState.targetFileTypeIndex;
  double top = kTopPanelOpen, pane = kLeftPaneNoTab;
  // A negative index means no tab is open; the defaults above then stand and no per-tab record is
  // indexed.
  if (tab >= 0) {
    if (c.ui[tab].collapseTopPanel) top = rt::eq(kind, kTabBuild) ? kTopPanelCollapsedBuild : kTopPanelCollapsed;
    pane = c.ui[tab].leftWindowPaneX;
  }
  // The top panel and the work area show once they have their places; until
  // the first layout pass the window is drawn as one.
  rt::view_set_visible(kViewTopPanel, true);
  rt::view_set_visible(kViewWorkArea, true);
  set_view_at(kViewTopPanel, 0, 0, W, top, 0, 0);
  // The camera's position is left alone here, unlike the other views, because it is the user's
  // scroll position and the tab's fitting decides whether to change it.
  set_view(kViewWorkArea, pane, top, W - pane, H - top);
  // The camera starts at y = top, the same as the port, so a point in this pane has the same
  // coordinates in the window and in the view.
  set_view_at(kViewLeftPane, 0, top, pane, H - top, 0, top);
  set_view_at(kViewInfoPage, 0, 0, W, H, 0, 0);
  set_view_at(kViewSettingsPage, 0, 0, W, H, 0, 0);

  place_toolbar_buttons(c, W);
  g.windowWidth = W, g.windowHeight = H;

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
          // Leaves the callback as soon as the button is destroyed, so the loop does not read its
          // ID again.
          return;
        }
    });
  }
}

}  // namespace tavrin
