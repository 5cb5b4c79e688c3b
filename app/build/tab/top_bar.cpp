// View 0 of a build tab: chart size, colour count and progress, the title
// plate and the collapse button; the panel's height eases every call.
#include "build/tab/top_bar.hpp"

#include <algorithm>

#include "build/build_state.hpp"
#include "build/build_view_entry.hpp"
#include "build/tab/sections.hpp"
#include "dialogs/dialog_state.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/art.hpp"
#include "lib/program_state.hpp"
#include "lib/text.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/window.hpp"
#include "shell/settings_state.hpp"
#include "ui/button.hpp"
#include "ui/cursor.hpp"
#include "ui/panes.hpp"
#include "ui/text_helpers.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// The same origin places the button's sprite and its hover box, so changing it here moves both
// together.
constexpr double kCollapseX = 174, kCollapseY = 6;
constexpr double kCollapsedPanelHeight = 58;
// A separator in the collapsed row has kGap on each side; kMargin is the row's inset from the left
// edge. row_width and build_collapsed_row must use the same spacing or the fit test will be off.
constexpr double kGap = 20, kMargin = 5;
constexpr int kTitleFrame = 5;

// Three labels have two separators between them, and each separator takes a gap on both sides,
// hence four gaps. Widths of 100, 60 and 80 give 320. The left margin is left out, so callers take
// kMargin off the limit they compare with.
double row_width(const std::array<std::string, 3>& labels, const std::function<double(const std::string&)>& width) {
  double w = 4 * kGap;
  for (const std::string& l : labels) w += width(l);
  return w;
}

// The left edge of the toolbar buttons the collapsed row must stay clear of.
double toolbar_limit(double viewWidth) {
  // Without any of the four buttons the row may run to one gap short of the view's right edge.
  double limit = viewWidth - kGap;
  rt::with<o_button>([&](o_button& b) {
    if (rt::eq(b.ID, id_value(ButtonId::ChangeView)) || rt::eq(b.ID, id_value(ButtonId::SetGrid)) ||
        rt::eq(b.ID, id_value(ButtonId::Undo)) || rt::eq(b.ID, id_value(ButtonId::Redo)))
      limit = std::min(limit, b.bbox_left() - kGap);
  });
  return limit;
}

}  // namespace

std::string build_progress_text(double progress, double total) {
  return string_format_number_add_comma(progress) + " / " + string_format_number_add_comma(total);
}

// The order is size, colours, progress. The expanded panel draws these as they are, and the
// collapsed row tries them first as its long labels.
std::array<std::string, 3> build_info_rows(double w, double h, double colours, double progress, double total) {
  return {"Canvas Size: " + rt::string(w) + " x " + rt::string(h), "Number of Colors: " + rt::string(colours),
          "Completed: " + build_progress_text(progress, total)};
}

std::vector<PlacedLabel> build_collapsed_row(double w, double h, double colours, double progress, double total,
                                             double rightLimit,
                                             const std::function<double(const std::string&)>& width) {
  std::array<std::string, 3> labels = build_info_rows(w, h, colours, progress, total);
  if (row_width(labels, width) > rightLimit - kMargin)
    labels = {rt::string(w) + " x " + rt::string(h), rt::string(colours) + " colors",
              build_progress_text(progress, total) + " done"};
  // An empty row makes build_top_bar draw neither labels nor separators.
  if (row_width(labels, width) > rightLimit - kMargin) return {};
  std::vector<PlacedLabel> out;
  double x = kMargin;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) x += kGap;  // the separator stands at x before the gap
    out.push_back({labels[i], x});
    // With widths 100, 60 and 80 the labels start at 5, 145 and 245 and the separators stand at
    // 125 and 225. The last label ends at 325, which is kMargin plus row_width.
    x += width(labels[i]) + kGap;
  }
  return out;
}

void build_top_bar(const BuildTab& t, UiState& uiState, int slot, const SettingsState& settings,
                   const DialogState& dialogs, BuildInput& in) {
  UiTab& ui = uiState[slot];
  // The view is measured before top_panel_ease runs at the end, so this call draws with the size
  // the panel had on entry.
  const double vx = view_get(0, kViewTopPanel), vy = view_get(1, kViewTopPanel);
  const double vw = view_get(2, kViewTopPanel), vh = view_get(3, kViewTopPanel);
  const rt::Colour bg = in.paletteColor1, text = in.paletteColor3;
  rt::draw_rectangle_colour(vx, vy, vx + vw, vy + vh, bg, bg, bg, bg, false);
  rt::draw_line_colour(0, 28, rt::window_get_width(), 28, text, text);

  // The font has to be set before the labels are laid out, because rt::string_width measures with
  // the current font.
  rt::draw_set_font(rt::font_find(kUiFont));
  rt::draw_set_halign(0);
  rt::draw_set_valign(0);
  // The labels drop to a quarter of their opacity while toggleFadeToBlack is set.
  const double textAlpha = 1 - 0.75 * (uiState.toggleFadeToBlack ? 1 : 0);
  const double w = t.buildMainStitchWidth, h = t.buildMainStitchHeight;
  if (!ui.collapseTopPanel) {
    const auto rows = build_info_rows(w, h, t.buildTotalColors, t.buildProgress, t.buildTotalStitches);
    for (size_t i = 0; i < rows.size(); ++i)
      rt::draw_text_colour(5, 32 + 24 * static_cast<double>(i), rows[i], text, text, text, text, textAlpha);
  } else {
    const auto row = build_collapsed_row(w, h, t.buildTotalColors, t.buildProgress, t.buildTotalStitches,
                                         toolbar_limit(vw), [](const std::string& s) { return rt::string_width(s); });
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) {
        // The line call takes no alpha of its own, so the global alpha is changed for the
        // separator and put back to 1 for later drawing.
        rt::draw_set_alpha(textAlpha);
        rt::draw_line_colour(row[i].x - kGap, 32, row[i].x - kGap, 54, text, text);
        rt::draw_set_alpha(1);
      }
      rt::draw_text_colour(row[i].x, 35, row[i].text, text, text, text, text, textAlpha);
    }
  }

  const rt::Sprite title = rt::sprite_find(kTitleTabSprite);
  const rt::Colour strip = in.paletteColor7;
  rt::draw_rectangle_colour(0, 0, vw, rt::sprite_get_height(title), strip, strip, strip, strip, false);
  rt::draw_sprite_ext(title, kTitleFrame, 0, 0, 1, 1, 0, in.paletteColor14, 1);
  // Only the title is centred on its point; the alignment returns to left and top afterwards.
  rt::draw_set_halign(1);
  rt::draw_set_valign(1);
  rt::draw_set_font(rt::font_find(kTitleFont));
  rt::draw_text_colour(101, 13, "Build Pattern", rt::c_white, rt::c_white, rt::c_white, rt::c_white, 1);
  rt::draw_set_font(rt::font_find(kUiFont));
  rt::draw_set_halign(0);
  rt::draw_set_valign(0);

  // While a message box or an async dialogue is open the button is neither drawn nor clickable.
  if (!rt::instance_exists<o_messageBox>() && !dialogs.toggleAsyncDialogue) {
    const int scheme = static_cast<int>(settings.settingsToggleLightMode);
    const rt::Sprite s = rt::sprite_find(kCollapseButtonSprite);
    // Each scheme has a pair of frames, expanded then collapsed: scheme 1 with a collapsed panel
    // gives 2 * 1 + 1 = 3.
    rt::draw_sprite_ext(s, 2 * scheme + (ui.collapseTopPanel ? 1 : 0), kCollapseX, kCollapseY, 1, 1, 0, rt::c_white,
                        1);
    const double x2 = kCollapseX + rt::sprite_get_width(s), y2 = kCollapseY + rt::sprite_get_height(s);
    if (pointer_in(kCollapseX, kCollapseY, x2, y2) && program().cursorInWindow == kViewTopPanel) {
      rt::draw_sprite_ext(s, get_button_last_image_index(s, ui.collapseTopPanel, scheme), kCollapseX, kCollapseY, 1,
                          1, 0, rt::c_white, 1);
      change_cursor(kCursorHand);
      if (in.mouseLeftReleased) {
        // The labels are already drawn, so they change layout on the next call, while the ease
        // below already works with the new flag.
        ui.collapseTopPanel = !ui.collapseTopPanel;
        build_place_collapsible_buttons(ui, false);
      }
    }
  }
  // This stays outside the dialogue test so that the height keeps easing while a dialogue is open.
  top_panel_ease(uiState, slot, kCollapsedPanelHeight);
}

}  // namespace tavrin
