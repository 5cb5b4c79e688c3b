// The window's views and the toolbar's columns: the part of the layout pass
// every tab kind shares.
#include "ui/layout.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "lib/program_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "rt/window.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// A toolbar column: its buttons and its x, either fixed (no anchor) or the
// anchor button's x plus the column step plus a correction.
struct Column {
  std::vector<ButtonId> ids;
  std::optional<ButtonId> anchor;  // none: fixed
  double offset;
};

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
  static const std::map<ButtonId, const char*> labels = {
      {LocalAllColours, "All"}, {ChangeView, "Template"}, {SetGrid, "Grid Off"},
      {OneBlockAllBlocks, "All Blocks"}, {ShowSearched, "Show"}, {ChangeTemplate, "B & W Template"},
      {DisplaySymbols, "Show All#Symbols"}, {BackStitches, "Back Stitches On"}, {SquaresStitches, "Squares"},
  };
  return labels;
}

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

void set_view_at(int view, double x, double y, double w, double h, double cx, double cy) {
  set_view(view, x, y, w, h);
  rt::camera_set_view_pos(rt::view_get_camera(view), cx, cy);
}

}  // namespace

void place_toolbar_buttons(double kind, double w) {
  std::map<ButtonId, o_button*> by_id;
  rt::with<o_button>([&](o_button& b) { by_id[button_id(b)] = &b; });
  const double u = rt::round(0.1 * w), s = rt::round(0.95 * u);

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
        if (a == placed.end()) continue;
        x = a->second + s + col.offset;
      }
      for (ButtonId id : col.ids) {
        auto b = by_id.find(id);
        if (b == by_id.end()) continue;
        b->second->x = x;
        placed[id] = x;
      }
    }
  }

  // Labels are measured in the font the buttons draw them in, "#" as a
  // character.
  const rt::Font before = rt::draw_get_font();
  const rt::Font label = rt::font_find(kCommandButtonFont);
  if (rt::font_exists(label)) rt::draw_set_font(label);
  rt::with<o_button>([&](o_button& b) {
    if (b.text.empty()) {
      auto p = placeholder_labels().find(button_id(b));
      if (p != placeholder_labels().end() && rt::eq(b.ID, id_value(p->first))) b.text = p->second;
    }
    b.x += 15 - rt::floor(rt::string_width(b.text) / 2);
  });
  rt::draw_set_font(before);
}

bool layout_window_views(UiState& ui, int slot, double kind) {
  ProgramState& g = program();
  if (!ui.windowMinSizeSet) {
    rt::window_set_min_width(kMinWindowWidth);
    rt::window_set_min_height(kMinWindowHeight);
    ui.windowMinSizeSet = true;
  }
  const int w = std::max(rt::window_get_width(), kMinWindowWidth);
  const int h = std::max(rt::window_get_height(), kMinWindowHeight);
  rt::window_set_size(w, h);
  // Before the first frame the application surface does not exist yet; the
  // frame loop then makes it the window's size.
  if (rt::surface_exists(rt::application_surface)) rt::surface_resize(rt::application_surface, w, h);
  const double W = w, H = h;

  if (g.tavrin_safe_mode) {
    set_view_at(kViewTopPanel, 0, 0, W, H, 0, 0);
    g.windowWidth = W, g.windowHeight = H;
    return false;
  }

  double top = kTopPanelOpen, pane = kLeftPaneNoTab;
  if (slot >= 0) {
    if (ui[slot].collapseTopPanel) top = rt::eq(kind, kTabBuild) ? kTopPanelCollapsedBuild : kTopPanelCollapsed;
    pane = ui[slot].leftWindowPaneX;
  }
  // The top panel and the work area show once they have their places; until
  // the first layout pass the window is drawn as one.
  rt::view_set_visible(kViewTopPanel, true);
  rt::view_set_visible(kViewWorkArea, true);
  set_view_at(kViewTopPanel, 0, 0, W, top, 0, 0);
  set_view(kViewWorkArea, pane, top, W - pane, H - top);
  set_view_at(kViewLeftPane, 0, top, pane, H - top, 0, top);
  set_view_at(kViewInfoPage, 0, 0, W, H, 0, 0);
  set_view_at(kViewSettingsPage, 0, 0, W, H, 0, 0);

  place_toolbar_buttons(kind, W);
  g.windowWidth = W, g.windowHeight = H;
  return true;
}

}  // namespace tavrin
