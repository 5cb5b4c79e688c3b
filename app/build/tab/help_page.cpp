// The build tab's help page (view 3): the help text, the close button, the
// terms and release-notes buttons and the contact lines.
#include "build/tab/help_page.hpp"

#include <string>

#include "build/tab/input.hpp"
#include "dialogs/catalogue.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/settings_state.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/cursor.hpp"
#include "ui/layout.hpp"
#include "ui/pills.hpp"
#include "ui/text_helpers.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// Draws the help page over its whole view and handles its buttons in the same pass. Positions come
// from the view's rectangle, colours and the mouse release from the input snapshot. The background
// goes down first and the controls and texts over it. The close button, the terms button and the
// release-notes button each act on the release of the left button and end by hiding the page; the
// last two also open a message box or set a settings flag. This text is the page's body, with "#"
// turned into line breaks when drawn.
const char kBuildHelpText[] =
    "The [Build] tab is designed to help you BUILD your cross stitch pattern.##It works as follows:##1.) Right click "
    "to move the the stitch finder.#2.) Right click twice in the same block to inspect it (or press ENTER).#3.) Zoom "
    "in / out with the mouse wheel or Zoom In / Out buttons.#4.) Pan around the image by clicking (hold) the mouse "
    "wheel or by pressing (hold) space.#5.) In the left hand window you can see all stitch symbols in the piece as "
    "well as a few analytics.#6.) You can search for stitches by clicking the Search button and using the search "
    "wand.#7.) You can also click on symbol information in the left hand window to search for stitches as "
    "well.##Hot keys for [Build]:##- Mouse Left:#    Pencil: Add / remove stitches#    Search: Search for "
    "stitches#- Mouse Right: Move stitch finder#- Mouse Right (x2) / ENTER: Inspect current block#- CTRL + Z: "
    "undo#- CTRL + SHIFT + Z: redo#- SHIFT: Display all symbols within a block.#- F1 or F2: Change tabs#- A: Add all "
    "stitches in a block#- D: Toggle pencild#- E: Cycle between symbol modes#- F: Toggle search#- G: Toggle grid#- "
    "R: Remove all stitches in a block#- V: Change view";

namespace {

// The pill state both page buttons share; they show one label in either
// state, so they act as push buttons.
constexpr double kPagePill = 0;
constexpr double kPillMargin = 10;
constexpr const char* kCloseSprite = "spr_close_button";

// The one way out of the page, used by the close button and both pills, so they all hide the same
// view.
void close_page() { view_set(10, kViewInfoPage, 0); }

}  // namespace

void build_help_page(SettingsState& settings, const ColourSchemeState& schemes, UiState& ui, BuildInput& in) {
  const double left = view_get(0, kViewInfoPage), top = view_get(1, kViewInfoPage);
  const double width = view_get(2, kViewInfoPage), height = view_get(3, kViewInfoPage);
  const rt::Colour bg = in.paletteColor1, ink = in.paletteColor3;
  // The far corner lies well beyond the view, so the fill reaches its right and bottom edges
  // whatever its size.
  rt::draw_rectangle_colour(left, top, left + 100000000, top + 100000000, bg, bg, bg, bg, false);

  const rt::Sprite close = rt::sprite_find(kCloseSprite);
  // Sets the button flush with the right edge: a view at left 0 and 800 wide with a 32-pixel
  // sprite gives 768. The hit test below uses the same corner and the sprite's own size, so both
  // follow a change of artwork.
  const double closeX = left + width - rt::sprite_get_width(close);
  rt::draw_sprite_ext(close, 0, closeX, top, 1, 1, 0, rt::Colour(0xFFFFFF), 1);
  if (rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), closeX, top, closeX + rt::sprite_get_width(close),
                             top + rt::sprite_get_height(close))) {
    // The hover look is drawn on top of the normal frame already there, tinted black instead of
    // white.
    rt::draw_sprite_ext(close, 1, closeX, top, 1, 1, 0, rt::Colour(0), 1);
    change_cursor(kCursorHand);
    if (in.mouseLeftReleased) close_page();
  }

  rt::draw_set_alpha(1);
  rt::draw_text_colour(10, 10, rt::string_hash_to_newline(kBuildHelpText), ink, ink, ink, ink, 1);

  // Both pills react only while the cursor is in the window. The close button above doesn't use
  // this test.
  const bool live = rt::eq(program().cursorInWindow, 1);
  // A recorded signing time counts as acceptance; its content isn't parsed here.
  const bool termsAccepted = !settings.settingsTosCaptureSignedUtc.empty();
  // The draw call must stay on the left of the &&: it draws the pill and reports the pointer, so
  // with the operands swapped the pill would vanish whenever the cursor left the window. Offsets
  // count back from the view's right and bottom edges, so an 800 by 600 view at 0, 0 puts this
  // pill at 676, 491.
  if (draw_gms2_toggle_global_button(schemes, settings, kPagePill, left + width - 124, top + height - 109, "ToS to Capture",
                                     "ToS to Capture", kPillMargin, !termsAccepted) &&
      live) {
    change_cursor(kCursorHand);
    if (in.mouseLeftReleased) {
      // The box is opened on the UI state before the page is hidden, and the left pane is switched
      // off last.
      show_message_box(ui, kCaptureTermsText, messageBoxCaptureTerms);
      close_page();
      toggle_left_window_pane(false);
    }
  }
  // Sits 45 pixels below the terms pill (109 - 64) and draws before testing the cursor for the
  // same reason.
  if (draw_gms2_toggle_global_button(schemes, settings, kPagePill, left + width - 119, top + height - 64, "Release Notes",
                                     "Release Notes", kPillMargin, false) &&
      live) {
    change_cursor(kCursorHand);
    if (in.mouseLeftReleased) {
      // build_commands_gated also reads this flag, so the command stage stays blocked for as long
      // as it is set, even with this page closed.
      settings.settingsDisplayReleaseNotes = true;
      close_page();
    }
  }

  const double lineY = top + height - 25;
  // The contact line comes from the settings; here the link shows its address.
  rt::draw_text_colour(10, lineY, settings.settingsShopLabel, ink, ink, ink, ink, 1);
  draw_text_url(92, lineY, settings.settingsShopLinkUrl, settings.settingsShopLinkUrl, ink);
  // Alignment is shared drawing state. The support line is anchored at its right end so that an
  // address of any length ends 10 pixels from the edge, and left alignment must come back
  // afterwards or later texts would shift.
  rt::draw_set_halign(rt::fa_right);
  rt::draw_text_colour(left + width - 10, lineY,
                       "Email any bugs, comments or questions to " + settings.settingsSupportAddress, ink, ink, ink, ink,
                       1);
  rt::draw_set_halign(rt::fa_left);
}

}  // namespace tavrin
