// The Capture Chart terms' heading layer and acceptance line, and the page
// arrow of a paged help dialog.
#include <cmath>

#include "dialogs/dialog_parts.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/colour_schemes.hpp"

namespace tavrin {

// Draws what is special to two kinds: the headings and acceptance line of the terms, and the page
// counter and arrow of a help dialog. The headings start at the same height as the body text that
// dialog_draw_frame draws next, so the "#" breaks here and in the body have to stay matched.
// Turning a help page replaces the dialog object.
void terms_heading_layer(o_messageBox& d, const ColourSchemeState& s, const SettingsState& settings) {
  const double L = d.topLeftX, T = d.topLeftY;
  const rt::Colour t = dialog_role(s, d, 3);
  select_font(kFontTermsHeading);
  rt::draw_text_colour(L, T + 36,
                       dialog_lines("Capture Chart - Terms of Use####Intended use.###Your own work.###Ownership is "
                                    "unaffected.###Accuracy.####Your responsibility.##"),
                       t, t, t, t, 1);
  select_font(kFontTermsBody);
  // The line is shown at half strength once a signing time is stored.
  const double alpha = settings.settingsTosCaptureSignedUtc.empty() ? 1 : 0.5;
  rt::draw_text_colour(L + 31, T + 434, "I understand and agree to these terms.", t, t, t, t, alpha);
  rt::draw_line_colour(L, T + 58, L + 227, T + 58, t, t);
  rt::draw_line_colour(L, T + 60, L + 227, T + 60, t, t);
}

// Runs each frame of a paged help dialog. After Turned the caller must not touch d again, because
// that dialog has been destroyed.
HelpArrow help_page_arrow(o_messageBox& d, const ColourSchemeState& s, UiState& ui, const DialogMouse& m) {
  if (d.messageBoxIndex != messageBoxHelpInfo || !help_paged(d)) return HelpArrow::Away;
  const rt::Sprite arrow = rt::sprite_find(kSpritePageArrow);
  const double aw = rt::sprite_exists(arrow) ? rt::sprite_get_width(arrow) : 0;
  const double ah = rt::sprite_exists(arrow) ? rt::sprite_get_height(arrow) : 0;
  const double ax = d.bottomRightX - aw, ay = d.bottomRightY - ah;
  // The arrow does not react until the start timer has reached -1.
  const bool hover = d.createChildButtonsTimer == -1 &&
                     rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), ax, ay, d.bottomRightX, d.bottomRightY);
  if (rt::sprite_exists(arrow)) rt::draw_sprite(arrow, hover ? 1 : 0, ax, ay);
  const std::string counter =
      std::to_string(d.subRoutineInfoPage + 1) + " / " + std::to_string(d.subRoutineInfoPages.size());
  const rt::Colour t = dialog_role(s, d, 3);
  rt::draw_text_colour(d.topLeftX, ay + std::floor((ah - rt::string_height(counter)) / 2), counter, t, t, t, t, 1);
  if (!hover) return HelpArrow::Away;
  if (!m.released) return HelpArrow::Hover;
  // Wraps round: from the last of three pages, (2 + 1) % 3 leads back to page 0.
  const size_t next = (static_cast<size_t>(d.subRoutineInfoPage) + 1) % d.subRoutineInfoPages.size();
  // Copied first, because the list belongs to the dialog destroyed on the next line.
  std::vector<std::string> pages = d.subRoutineInfoPages;
  message_box_destroy(ui);
  o_messageBox* page = show_message_box(ui, pages[next], messageBoxHelpInfo);
  // show_message_box stores only text and kind, so the new dialog must be given the pages and its
  // position among them.
  page->subRoutineInfoPages = std::move(pages);
  page->subRoutineInfoPage = static_cast<int>(next);
  return HelpArrow::Turned;
}

}  // namespace tavrin
