// View 1 of a build tab: the fade-in step, the background and the corner
// ornaments under every content, then exactly one content: the ledger, the
// progress or preview picture, the release notes, or the stitch view with
// the command stage.
#include "build/build_state.hpp"
#include "build/tab/sections.hpp"
#include "build/tab/symbol_rules.hpp"
#include "image/tab/art.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "shell/build/work_area.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kFadeInStep = 0.125, kOrnamentScale = 0.25;

bool notes_shown(const Controller& c) {
  return c.settings.settingsDisplayReleaseNotesOnLoad || c.settings.settingsDisplayReleaseNotes;
}

// The stitch view: the developer entry, layers and grid, pointer and blocks,
// marking and hover, rulers and tab keys, then the command stage.
Pass stitch_view(Controller& c, BuildInput& in) {
  const int tab = c.projectState.tabIndex;
  build_developer_entry(c.lib, in);
  build_stitch_layers(c.build[tab], c.project[tab], c.ui[tab], c.imageState, c.settings, c.dialogs, in);
  StitchPointer p;
  if (build_stitch_pointer(c.build[tab], c.buildState, c.ui, tab, c.settings, c.dialogs, in, p)) {
    build_stitch_marking(c.build[tab], in, p);
    build_stitch_hover(c.build[tab], c.schemes, c.settings, c.catalogue, p);
  }
  if (build_rulers_tab_keys(c, in) == Pass::EndPass) return Pass::EndPass;
  return build_command_stage(c, in);
}

}  // namespace

Pass build_work_area(Controller& c, BuildInput& in) {
  const int tab = c.projectState.tabIndex;
  BuildTab& t = c.build[tab];
  UiTab& ui = c.ui[tab];
  ui.transitionAlpha = std::min(ui.transitionAlpha + kFadeInStep, 1.0);

  const double left = view_get(0, kViewWorkArea), top = view_get(1, kViewWorkArea);
  const double width = view_get(2, kViewWorkArea), height = view_get(3, kViewWorkArea);
  const rt::Colour bg = in.paletteColor0;
  rt::draw_rectangle_colour(left, top, left + width, top + height, bg, bg, bg, bg, false);

  const CornerMarks o = build_corner_marks(notes_shown(c), t.buildToggleShowLedger, ui.toggleGrid, in.cellSizeCapped,
                                          left, top, width, height);
  const rt::Sprite ornament = rt::sprite_find(kCanvasCornerSprite);
  const double frame = c.settings.settingsToggleLightMode;
  rt::gpu_set_texfilter(true);
  rt::draw_sprite_ext(ornament, frame, o.x1, o.y1, kOrnamentScale, o.yscale1, 0, rt::c_white, 1);
  rt::draw_sprite_ext(ornament, frame, o.x2, o.y2, kOrnamentScale, kOrnamentScale, 180, rt::c_white, 1);
  rt::gpu_set_texfilter(false);

  const bool zoomable = t.buildViewTypeIndex == 2 || t.buildViewTypeIndex == 3;
  if (t.buildToggleShowLedger || zoomable) build_zoomable_navigation(t, c.ui[c.projectState.tabIndex], c.exports[c.projectState.tabIndex], in);
  if (t.buildToggleShowLedger) {
    build_ledger_view(t, c.exports[c.projectState.tabIndex], c.ui, c.projectState.tabIndex, c.catalogue, c.colorPicker,
                      c.projectState.targetFileName, c.schemes, c.settings, in);
    return Pass::Continue;
  }
  if (zoomable) {
    build_zoomable_views(t, c.project[c.projectState.tabIndex], c.ui[c.projectState.tabIndex], c.imageState, c.schemes,
                         c.settings, in);
    return Pass::Continue;
  }
  if (notes_shown(c)) {
    build_release_notes_panel(c, in);
    return Pass::Continue;
  }
  return stitch_view(c, in);
}

}  // namespace tavrin
