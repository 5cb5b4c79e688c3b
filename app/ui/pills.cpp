// Pill buttons: one drawing routine, the three kinds differing in the state
// they read, their corner radius and their alphas.
#include "ui/pills.hpp"

#include <cmath>

#include "lib/colour.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr int kFillRole = 4, kLabelRole = 3;
constexpr const char* kNotAvailable = "N/A";

// The alphas of a pill: fill, hover shade, label and the one left in force.
struct PillLook {
  double radius, fill, shade, label, end;
};

bool draw_pill(const ColourSchemeState& schemes, const SettingsState& settings, const std::string& label, double x, double y, double p, bool disabled,
               const PillLook& look) {
  // Measured in the current font, so the caller has to select the label's font first. The pill's
  // width changes with the label it shows.
  const double w = rt::string_width(label), h = rt::string_height(label);
  // The bottom margin is three pixels tighter than the others. A 40 by 16 label at (100, 50) with
  // p = 10 gives a pill from (91, 41) to (149, 72): 9 pixels on the left, top and right, 6 below.
  const double x1 = x - p + 1, y1 = y - p + 1, x2 = x + w + p - 1, y2 = y + h + p - 4;
  const rt::Colour fill(static_cast<uint32_t>(palette_colour(schemes, settings, kFillRole)));
  rt::draw_set_alpha(look.fill);
  rt::draw_roundrect_colour_ext(x1, y1, x2, y2, look.radius, look.radius, fill, fill, false);
  // Set before the hover test so that both branches leave this alpha in force. The labels pass
  // their own alpha and do not depend on it.
  rt::draw_set_alpha(look.end);
  // The pointer's position alone is not enough: the cursor must be in the work area, or the
  // settings page must be the view being drawn. A disabled pill reports no hover, so the caller
  // can pair the result directly with its click.
  const bool hover = (rt::eq(program().cursorInWindow, kViewWorkArea) || rt::view_current() == kViewSettingsPage) &&
                     rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x1, y1, x2, y2) && !disabled;
  if (hover) {
    const rt::Colour black(0x000000), white(0xFFFFFF);
    // Hovering lays translucent black over the fill already drawn, and the label turns white to
    // stand out against it.
    rt::draw_set_alpha(look.shade);
    rt::draw_roundrect_colour_ext(x1, y1, x2, y2, look.radius, look.radius, black, black, false);
    rt::draw_set_alpha(look.end);
    rt::draw_text_colour(x, y, label, white, white, white, white, look.label);
  } else {
    const rt::Colour text(static_cast<uint32_t>(palette_colour(schemes, settings, kLabelRole)));
    rt::draw_text_colour(x, y, label, text, text, text, text, look.label);
  }
  return hover;
}

// A program-wide state; -1 for a number outside the table.
double global_state(const ColourSchemeState& schemes, double number) {
  const auto& s = schemes.GMS2GlobalButtonState;
  // Written as a negated >= so that NaN is rejected too, since it fails every comparison. A
  // fraction is cut off after the check: 2.7 reads entry 2.
  if (!(number >= 0) || number >= static_cast<double>(s.size())) return -1;
  return s[static_cast<std::size_t>(rt::trunc_int(number))];
}

PillLook program_wide_look(double radius, bool disabled) {
  // Disabling halves the fill and label alphas to 0.5. The shade of 0 is to be replaced by the
  // caller, and the end alpha of 1 means these pills leave the draw alpha at 1, whatever it was
  // before.
  const double a = 1 - 0.5 * (disabled ? 1 : 0);
  return {radius, a, 0, a, 1};
}

}  // namespace

const UiTab* pill_tab(UiState& ui, int slot) { return slot >= 0 ? &ui[slot] : nullptr; }

bool draw_gms2_toggle_button(const ColourSchemeState& schemes, const SettingsState& settings, const UiTab* tab,
                             double row, double number, double x, double y, const std::string& off,
                             const std::string& on, double margin, bool disabled) {
  double state = -1;
  // The null test and the bounds come before the indexing. When one fails, the state stays at -1
  // and the label becomes "N/A".
  if (tab != nullptr && row >= 0 && row < kPillRows && number >= 0 && number < kPillNumbers)
    state = tab->GMS2ButtonState[static_cast<std::size_t>(rt::trunc_int(row))]
                                     [static_cast<std::size_t>(rt::trunc_int(number))];
  // The conditional yields a temporary string, which the const reference keeps alive until the
  // function ends. The test for -1 comes first so that a missing state is not read as on or off.
  const std::string& label = rt::eq(state, -1) ? std::string(kNotAvailable) : (rt::truth(state) ? on : off);
  const double a = rt::draw_get_alpha();
  // This pill scales with the alpha the caller has set and leaves that alpha in force afterwards.
  // At 0.8 and disabled, fill and label use 0.4, the hover shade uses 0.6 and the end alpha is
  // 0.8.
  const double s = a * (1 - 0.5 * (disabled ? 1 : 0));
  return draw_pill(schemes, settings, label, x, y, margin, disabled, {15, s, a * 0.75, s, a});
}

bool draw_gms2_toggle_global_button(const ColourSchemeState& schemes, const SettingsState& settings, double number, double x, double y, const std::string& off,
                                    const std::string& on, double margin, bool disabled) {
  // There is no "N/A" here: a number outside the table arrives as -1 and goes through the same
  // two-way test as a stored state.
  const std::string& label = rt::truth(global_state(schemes, number)) ? on : off;
  // The corner radius depends on the margin and is cut to a whole number, where the three-state
  // pill uses a fixed 10.
  PillLook look = program_wide_look(std::floor(map_range(margin, 4, 10, 10, 15)), disabled);
  look.shade = 0.8;
  return draw_pill(schemes, settings, label, x, y, margin, disabled, look);
}

bool draw_gms2_cycle_3_global_button(const ColourSchemeState& schemes, const SettingsState& settings, double number, double x, double y, const std::string& label0,
                                     const std::string& label1, const std::string& label2, double margin, bool na,
                                     bool disabled) {
  const double state = global_state(schemes, number);
  // A stored state other than 0, 1 or 2 shows "N/A" as well.
  std::string label = kNotAvailable;
  // Both flags are needed to hide the state. A pill that is only disabled still shows its label,
  // at half alpha.
  if (!(na && disabled)) {
    if (rt::eq(state, 0))
      label = label0;
    else if (rt::eq(state, 1))
      label = label1;
    else if (rt::eq(state, 2))
      label = label2;
  }
  PillLook look = program_wide_look(10, disabled);
  look.shade = 0.75;
  return draw_pill(schemes, settings, label, x, y, margin, disabled, look);
}

}  // namespace tavrin
