// The bodies of the dialogs' own kinds: the controls drawn below the text.
#include "dialogs/bodies.hpp"

#include "capture/capture_state.hpp"
#include "capture/capture_tab.hpp"
#include "dialogs/dialog_state.hpp"
#include "image/image_state.hpp"
#include "lib/program_state.hpp"
#include "project/project_state.hpp"
#include "project/tab_kinds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/o_tab.hpp"
#include "ui/radio_group.hpp"

namespace tavrin {

namespace {

// Draws the controls that particular dialog kinds show below their text and applies clicks on them
// to the records passed in. Positions are fixed offsets from the dialog's top left corner, so the
// dialog must be placed before a body runs. Colours come from role 3 of the dialog's scheme, and
// the radio groups share one helper. Bodies that depend on a tab draw nothing when it is null.
void text(double x, double y, const std::string& s, rt::Colour c) { rt::draw_text_colour(x, y, s, c, c, c, c, 1); }

// Moves the group's offset gx, gy into window coordinates and runs it with this frame's release of
// the mouse button. The enabled callback receives a choice's index and decides whether that choice
// can be used.
void radio_body(o_messageBox& d, const ColourSchemeState& schemes, const DialogMouse& m,
                const std::vector<std::string>& labels, std::vector<bool>& flags, double gx, double gy,
                std::function<bool(size_t)> enabled) {
  const RadioGroup g{labels, flags, d.topLeftX + gx, d.topLeftY + gy, std::move(enabled)};
  if (radio_group_run(g, rt::sprite_find(kSpriteRadio), dialog_role(schemes, d, 3), d.lightMode, m.released))
    change_cursor(17);
}

}  // namespace

// Draws the kind's tag and then the file name on one line. The tag's width includes two trailing
// spaces, which become the gap before the name; a tab of another kind has an empty tag and keeps
// just that gap.
void dialog_delete_tab_body(o_messageBox& d, const DialogState& dialogs, const ColourSchemeState& schemes) {
  const o_tab* tab = tab_for_slot(dialogs.targetTabToDelete);
  if (tab == nullptr) return;
  const std::string tag = tab->tabFileTypeIndex == kTabImage   ? "[Edit]"
                          : tab->tabFileTypeIndex == kTabBuild ? "[Build]"
                                                                  : "";
  std::string name = tab->tabFileName;
  const rt::Colour col = dialog_role(schemes, d, 3);
  const double X = d.topLeftX, Y = d.topLeftY;
  select_font(kFontTabTag);
  const double w = rt::string_width(tag + "  ");
  // Shortens a name that would pass the dialog's right edge. Each pass removes the character at
  // size - 5, the one before the name's last: "abcdefgh..." becomes "abcdefh...". The size check
  // keeps that index from wrapping below zero, and the loop ends at four characters even if the
  // text is still too wide.
  if (X + w + rt::string_width(name) > d.bottomRightX) {
    name += "...";
    // The name's last character stays in front of the "...".
    while (X + w + rt::string_width(name) > d.bottomRightX && name.size() >= 5) name.erase(name.size() - 5, 1);
  }
  text(X, Y + 70, tag, col);
  select_font(kFontText);
  text(X + w, Y + 70, name, col);
}

void dialog_new_project_body(o_messageBox& d, const ProjectState& project, DialogState& dialogs,
                             const ColourSchemeState& schemes, const DialogMouse& m) {
  const bool image = project.targetFileTypeIndex == kTabImage;
  // Index 2 is Duplicate Project in the label list, so reordering the labels means changing the
  // lambda too.
  radio_body(d, schemes, m, dialogs.duplicateOrNewProjectRadioButtonName, dialogs.duplicateOrNewProjectRadioButton,
             74, 83, [image](size_t i) { return i != 2 || image; });
}

void dialog_capture_options_body(o_messageBox& d, const CaptureState& capture, CaptureTab* tab,
                                 const ColourSchemeState& schemes, const DialogMouse& m) {
  if (tab == nullptr) return;
  // Both groups allow just their first choice; the others are shown but disabled.
  auto first_only = [](size_t i) { return i == 0; };
  radio_body(d, schemes, m, capture.imageCaptureChartColorRadioButtonName, tab->imageCaptureChartColorRadioButton,
             24, 242, first_only);
  radio_body(d, schemes, m, capture.imageCaptureChartGridRadioButtonName, tab->imageCaptureChartGridRadioButton, 320,
             242, first_only);
}

void dialog_terms_body(o_messageBox& d, SettingsState& settings, const DialogMouse& m) {
  const bool signed_ = !settings.settingsTosCaptureSignedUtc.empty();
  const double alpha = signed_ ? 0.5 : 1;
  // A signature forces the ticked look whatever the unsigned tick says.
  const int state = signed_ ? 1 : settings.settingsTosCaptureSignedX ? 1 : 0;
  const rt::Sprite box = rt::sprite_find(kSpriteCheckBox);
  const double x = d.topLeftX, y = d.topLeftY + 435;
  if (!rt::sprite_exists(box)) return;
  // Subimages come in pairs, unticked then ticked, with the light pair second: ticked in light
  // mode is 1 + 2 * 1 = 3.
  rt::draw_sprite_ext(box, state + 2 * d.lightMode, x, y, 1, 1, 0, rt::c_white, alpha);
  if (!signed_ && program().cursorInWindow == 1 &&
      rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x + rt::sprite_get_width(box),
                             y + rt::sprite_get_height(box))) {
    change_cursor(17);
    // Toggles on the press, not while held, so one click flips the tick once. Signed terms never
    // get here.
    if (m.pressed) settings.settingsTosCaptureSignedX = !settings.settingsTosCaptureSignedX;
  }
}

void dialog_border_example_body(o_messageBox& d, const ColourSchemeState& schemes) {
  const rt::Sprite s = rt::sprite_find(kSpriteBorderExample);
  const double X = d.topLeftX, Y = d.topLeftY;
  if (rt::sprite_exists(s)) rt::draw_sprite(s, 0, X + 98, Y + 101);
  text(X + 324, Y + 107, dialog_lines("Width: 3#Height: 2"), dialog_role(schemes, d, 3));
  if (rt::sprite_exists(s)) rt::draw_sprite(s, 1, X + 324, Y + 164);
}

void dialog_criteria_body(o_messageBox& d, const ImageTab* tab) {
  const rt::Sprite s = rt::sprite_find(kSpriteCriterionMark);
  if (tab == nullptr || !rt::sprite_exists(s)) return;
  const auto& criteria = tab->imageBuildOrExportChartCriteria;
  // A criterion of -1 has no mark; otherwise a value above 0.5 picks subimage 1 and the rest
  // subimage 0. The two rows sit at heights 64 and 100, which have to agree with the lines of the
  // dialog's text.
  for (size_t k = 0; k < 2; ++k)
    if (criteria[k] != -1) rt::draw_sprite(s, criteria[k] > 0.5 ? 1 : 0, d.topLeftX + 414, d.topLeftY + (k == 0 ? 64 : 100));
}

}  // namespace tavrin
