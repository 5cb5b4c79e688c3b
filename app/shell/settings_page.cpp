/*
 * Draws the settings page and acts on its controls in the same pass. draw_settings reads the mouse
 * release once into a Pass, paints the background, close button, headings and labels, then draws
 * each control and hands its hover result to Pass::clicked. A click changes the setting first and
 * then the button state that mirrors it. Padding and the searched-symbol flash belong to the
 * active build tab; the other settings here are program-wide.
 */
#include "shell/settings_page.hpp"

#include <cmath>
#include <string>

#include "colorpicker/stash_entry.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/build/padding.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"
#include "ui/pills.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {
namespace {

constexpr int kPointerCursor = 17;
constexpr double kControlMargin = 4, kStashMargin = 10;
// Entries of the program-wide button states.
constexpr int kEntryStash = 0, kEntrySortKey = 2, kEntrySortOrder = 3, kEntryScheme = 4, kEntrySaveOnClose = 5,
              kEntryChecker = 6;

// One pass of the page: the released flag read once, and what a hovered
// control does with it.
struct Pass {
  Controller& c;
  bool released;
  // Sets the pointer cursor over a hovered control; true when it was clicked.
  bool clicked(bool hover) {
    if (!hover) return false;
    change_cursor(kPointerCursor);
    return released;
  }
  void save() { c.save_settings(false); }
  void set_global(int entry, double value) { c.schemes.GMS2GlobalButtonState[entry] = value; }
  // Flips a stored two-state setting, mirrors it in its button state and saves.
  void flip(bool& setting, int entry) {
    // The new value has to be in place before it is mirrored and saved, or the button and the file
    // would keep the old one.
    setting = !setting;
    set_global(entry, setting);
    save();
  }
};

}  // namespace

void draw_settings(Controller& c) {
  Pass pass{c, rt::mouse_check_button_released(rt::mb_left)};
  const double W = program().windowWidth, H = program().windowHeight;
  // Column edges are whole pixels: a width of 1280 gives 426 and 852, and the last column takes
  // the remaining 428.
  const double c1 = std::floor(W / 3), c2 = 2 * c1;
  // Both colours are taken before the scheme button is handled, so a click on it recolours this
  // background and text from the next pass on.
  const rt::Colour background(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, 1)));
  const rt::Colour ink(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, 3)));

  rt::draw_set_colour(background);
  rt::draw_rectangle(view_get(0, kViewInfoPage), view_get(1, kViewInfoPage),
                     view_get(0, kViewInfoPage) + view_get(2, kViewInfoPage),
                     view_get(1, kViewInfoPage) + view_get(3, kViewInfoPage), false);

  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  // A missing sprite counts as zero size: nothing is drawn for it, and the heading line then runs
  // to W - 10.
  const double closeW = rt::sprite_exists(close) ? rt::sprite_get_width(close) : 0;
  const double closeH = rt::sprite_exists(close) ? rt::sprite_get_height(close) : 0;
  const double cx = view_get(0, kViewSettingsPage) + view_get(2, kViewSettingsPage) - closeW;
  const double cy = view_get(1, kViewSettingsPage);
  const bool overClose = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), cx, cy, cx + closeW, cy + closeH);
  if (rt::sprite_exists(close)) rt::draw_sprite(close, overClose ? 1 : 0, cx, cy);

  rt::draw_set_colour(ink);
  rt::draw_text(10, 10, "Settings (version - " + program().tavrin_version + ")");
  rt::draw_line(10, 27, W - 10 - closeW, 27);
  rt::draw_line(c1, 27, c1, H);
  rt::draw_line(c2, 27, c2, H);
  const rt::Font previous = rt::draw_get_font();
  rt::draw_set_font(rt::font_find(kHeadingFont));
  rt::draw_text(10, 33, "[General]");
  rt::draw_text(c1 + 5, 33, "[Edit]");
  rt::draw_text(c2 + 5, 33, "[Build]");
  rt::draw_set_font(rt::font_find(kTextFont));
  // Labels start at the heading's y of 33, and each "##" moves down two lines. The controls sit at
  // y 69, 105, 141 and 177, 36 apart, so moving one or changing the font's line height means
  // adjusting these strings too.
  rt::draw_text(10, 33, rt::string_hash_to_newline("##Color scheme:##Save on close:"));
  rt::draw_text(c1 + 10, 33, rt::string_hash_to_newline("##Use checkered background:"));
  rt::draw_text(c2 + 10, 33, rt::string_hash_to_newline("##Sort list by: ##Sort by: ##Padding: ##Searched symbols flash:"));

  // Closing does not end the pass; the controls below are still drawn and tested.
  if (pass.clicked(overClose)) view_set(10, kViewSettingsPage, false);

  const double kind = c.projectState.targetFileTypeIndex;
  const bool imageTab = rt::eq(kind, kTabImage), buildTab = rt::eq(kind, kTabBuild);
  const int tab = c.projectState.tabIndex;
  // Null unless a build tab is active, and padding can be true only when it is set.
  BuildTab* build = buildTab && tab >= 0 ? &c.build[tab] : nullptr;
  const bool padding = build != nullptr && build->buildAllowPadding;
  SettingsState& s = c.settings;

  if (pass.clicked(draw_gms2_toggle_global_button(c.schemes, c.settings, kEntryStash, 18, H - 35, "Manage Stash", "Manage Stash",
                                                  kStashMargin, false))) {
    view_set(10, kViewSettingsPage, false);
    show_message_box_create_my_stash(c.ui, true, false);
  }
  if (pass.clicked(draw_gms2_toggle_global_button(c.schemes, c.settings, kEntryScheme, 125, 69, "Cream", "Teal", kControlMargin, false))) {
    // This setting is a number that picks one of two palette rows, so flip, which takes a bool,
    // does not fit. The window colour is looked up after the change so that it comes from the new
    // scheme.
    s.settingsToggleLightMode = rt::truth(s.settingsToggleLightMode) ? 0 : 1;
    pass.set_global(kEntryScheme, s.settingsToggleLightMode);
    window_set_colour(palette_colour(c.schemes, s, 1));
    pass.save();
  }
  if (pass.clicked(
          draw_gms2_toggle_global_button(c.schemes, c.settings, kEntrySaveOnClose, 125, 105, "False", "True", kControlMargin, false))) {
    pass.flip(s.settingsToggleSaveOnClose, kEntrySaveOnClose);
  }
  if (pass.clicked(draw_gms2_toggle_global_button(c.schemes, c.settings, kEntryChecker, c1 + 230, 69, imageTab ? "Off" : "N/A",
                                                  imageTab ? "On" : "N/A", kControlMargin, !imageTab))) {
    pass.flip(s.settingsToggleCheckerBoardBackground, kEntryChecker);
  }
  if (pass.clicked(draw_gms2_cycle_3_global_button(c.schemes, c.settings, kEntrySortKey, c2 + 196, 69, "Index", "Stitch Count", "Color",
                                                   kControlMargin, true, !buildTab))) {
    // Steps 0 to 1, 1 to 2, and 2 back to 0, since fmod(3, 3) is 0.
    s.settingsCycleSortByIndexColorsStitchCount = std::fmod(s.settingsCycleSortByIndexColorsStitchCount + 1, 3);
    pass.set_global(kEntrySortKey, s.settingsCycleSortByIndexColorsStitchCount);
    pass.save();
  }
  if (pass.clicked(draw_gms2_toggle_global_button(c.schemes, c.settings, kEntrySortOrder, c2 + 196, 105, buildTab ? "Ascending" : "N/A",
                                                  buildTab ? "Descending" : "N/A", kControlMargin, !buildTab))) {
    pass.flip(s.settingsToggleSortByAscendingDescending, kEntrySortOrder);
  }
  if (pass.clicked(draw_gms2_toggle_button(c.schemes, c.settings, pill_tab(c.ui, c.projectState.tabIndex), 1, 1, c2 + 196, 141, padding ? "No Padding" : "N/A",
                                           padding ? "Add Padding" : "N/A", kControlMargin, !padding))) {
    toggle_build_padding(c);
    // The tab's flag is copied after toggle_build_padding has run, so the button shows the result.
    // build is not checked here: the branch relies on the button reporting no hover while its last
    // argument is true.
    c.ui[tab].GMS2ButtonState[1][1] = build->buildTogglePadding;
    pass.save();
  }
  if (pass.clicked(
          draw_gms2_toggle_button(c.schemes, c.settings, pill_tab(c.ui, c.projectState.tabIndex), 1, 2, c2 + 196, 177, build ? "False" : "N/A", build ? "True" : "N/A",
                                  kControlMargin, build == nullptr))) {
    // No settings are saved for this one: the flag is kept in the tab and reaches disk with the
    // project file, through build_save_request.
    build->buildToggleSearchedStitchesFlash = !build->buildToggleSearchedStitchesFlash;
    c.ui[tab].GMS2ButtonState[1][2] = build->buildToggleSearchedStitchesFlash;
  }
  rt::draw_set_font(previous);
}

}  // namespace tavrin
