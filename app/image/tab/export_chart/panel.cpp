// The Export Chart panel: the legend page switch, "Ledger Info", the colour
// and layout options and the "Export Chart" button.
#include <string>

#include "export/chart_export.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/export_chart/art.hpp"
#include "image/tab/export_chart/pdf_export.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "export/export_state.hpp"
#include "project/project_state.hpp"
#include "shell/settings_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/pills.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr int kLegendColoursPerCover = 40;

// Takes its alignment from the current draw state; the panel sets right alignment first, so x is
// the right end of the text.
void label(double x, double y, const std::string& s, rt::Colour c, double alpha) {
  rt::draw_text_colour(x, y, s, c, c, c, c, alpha);
}

// A radio option: its label, its sprite centred at (x, y) and whether it was
// clicked (the pointer within 9 pixels, the group enabled).
bool radio(const SettingsState& settings, FrameInput& in, double R, double labelY, double y, const std::string& name,
           bool on, double alpha) {
  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  label(R - 39, labelY, name, in.paletteColor3, alpha);
  rt::draw_sprite_ext(rt::sprite_find(kRadioButtonSprite), 2 * scheme + (on ? 1 : 0), R - 20, y, 1, 1, 0, rt::c_white,
                      alpha);
  // The alpha doubles as the enabled flag: anything but exactly 1 draws the option dimmed and
  // ignores the pointer.
  if (alpha != 1 || program().cursorInWindow != kViewWorkArea) return false;
  // The round hit area is checked before the square one passed to released_on, so the corners of
  // the square do not react.
  if (rt::point_distance(rt::mouse_x(), rt::mouse_y(), R - 20, y) >= 9) return false;
  in.widgetHovered = true;
  return released_on(in, kViewWorkArea, R - 29, y - 9, R - 11, y + 9);
}

}  // namespace

void image_panel_export_chart(const ExportRecords& r, ProjectTab& project, const ImageState& state,
                              const ExportState& exportState, const ColourSchemeState& schemes,
                              const SettingsState& settings, UiState& ui, FrameInput& in) {
  const int slot = r.project.tabIndex;
  ImageTab& t = r.image;
  if (!t.imageToggleExportChart) return;
  ExportTab& e = r.tab;
  const bool job = state.toggleDLLProcessing;
  const bool inWorkArea = program().cursorInWindow == kViewWorkArea;
  // R is the right edge and T the top of the work area; the whole panel is placed from these two,
  // so it follows the view when that moves or resizes.
  const double R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea), T = view_get(1, kViewWorkArea);
  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  // The radio groups are disabled during a job and while the ledger cover is ticked. The value is
  // fixed before the checkbox is handled, so ticking it dims the options from the next frame.
  const double alpha = job || e.imageToggleExportChartDMCCover ? 0.5 : 1;

  fill_roundrect(R - 133, T - 20, R + 65, T + 251, 15, in.paletteColor1);

  // The switch needs a second legend page, so it first appears at 41 colours, and only with the
  // cover ticked.
  if (t.imageTotalUniqueColors[0] > kLegendColoursPerCover && e.imageToggleExportChartDMCCover) {
    fill_roundrect(R - 209, T - 30, R - 118, T + 40, 15, in.paletteColor1);
    // The button's state is copied from the export tab before drawing, so the tab stays the one
    // source of the page; the copy is repeated after a click to keep both equal within the frame.
    ui[slot].GMS2ButtonState[0][2] = e.imageDisplayDmcLedgerStitchPage > 0.5;
    // The draw call comes first in the condition, so the button is drawn even when a job or
    // another view blocks the click.
    if (draw_gms2_toggle_button(schemes, settings, pill_tab(ui, slot), 0, 2, R - 192, T + 7, "Page 1", "Page 2", 10, false) && inWorkArea && !job) {
      in.widgetHovered = true;
      if (in.mouseLeftReleased) {
        image_export_chart_toggle_legend_page(e);
        ui[slot].GMS2ButtonState[0][2] = e.imageDisplayDmcLedgerStitchPage > 0.5;
      }
    }
  }

  rt::draw_set_halign(rt::fa_right);
  label(R - 12, T + 55, "Ledger Info", in.paletteColor3, 1);
  {
    const rt::Sprite box = rt::sprite_find(kCheckboxSprite);
    const double x = R - 126, y = T + 54;
    // Drawn at full alpha, unlike the radio options, because it has to stay usable while ticked:
    // unticking it is what enables them again.
    rt::draw_sprite_ext(box, 2 * scheme + (e.imageToggleExportChartDMCCover ? 1 : 0), x, y, 1, 1, 0, rt::c_white, 1);
    const double w = rt::sprite_get_width(box), h = rt::sprite_get_height(box);
    if (inWorkArea && !job && pointer_in(x, y, x + w, y + h)) {
      in.widgetHovered = true;
      if (released_on(in, kViewWorkArea, x, y, x + w, y + h)) image_export_chart_toggle_cover(t, e, project);
    }
  }
  for (int i = 0; i < 2; ++i) {
    // A list with fewer than two entries reads as "off" instead of being indexed past its end.
    const bool on = static_cast<size_t>(i) < e.imageExportChartColorRadioButton.size() &&
                    e.imageExportChartColorRadioButton[static_cast<size_t>(i)];
    if (radio(settings, in, R, T + 86 + 28 * i, T + 94 + 28 * i, exportState.imageExportChartColorRadioButtonName[i], on,
              alpha))
      image_export_chart_choose_colour(e, i);
  }
  for (int i = 0; i < 2; ++i) {
    const bool on = static_cast<size_t>(i) < e.imageExportChartPageRadioButton.size() &&
                    e.imageExportChartPageRadioButton[static_cast<size_t>(i)];
    if (radio(settings, in, R, T + 147 + 28 * i, T + 155 + 28 * i, exportState.imageExportChartPageRadioButtonName[i], on,
              alpha))
      image_export_chart_choose_page(t, e, project, i);
  }
  // Ends the right alignment that the labels above rely on, before the button and any later
  // drawing.
  rt::draw_set_halign(rt::fa_left);

  if (draw_gms2_toggle_button(schemes, settings, pill_tab(ui, slot), 0, 0, R - 109, T + 218, "Export Chart", "Export Chart", 10, job)) {
    in.widgetHovered = true;
    // The export runs to its end inside this call, from the file name prompt through the sheets to
    // the PDF writer, so the frame does not finish until it returns. An empty answer to the prompt
    // cancels it.
    if (in.mouseLeftReleased) image_export_chart_pdf(r, ui);
  }
}

}  // namespace tavrin
