// The image tab's help page (view 3): what the tab is for, its hot keys, a
// close button, the capture terms, the release notes, the shop link and the
// support address. Each of its buttons hides the page.
#include <string>

#include "dialogs/catalogue.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/pills.hpp"
#include "ui/text_helpers.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// Draws the help page and handles its clicks in the same pass. The background goes down first,
// then the close button, the two text blocks, the two pill buttons and the footer line. Each
// button is drawn and tested on the spot, and a left release over it hides the page by setting
// property 10 of the view to 0. The long texts carry their line breaks as # marks, which text_at
// turns into newlines when it draws.
const char kImageHelpText[] =
    "The [Edit] tab is designed to help you IMPORT and EDIT your cross stitch pattern.##It works as follows:##1.) "
    "After importing an image or chart (using the Capture Chart button), it's important to ensure the image is less "
    "than or equal to 500 x 500 pixels.#2.) You can use the Resize Canvas, Resize Image, Resample or Crop buttons to "
    "shrink your image.#3.) With the image at an appropriate size, you can begin editing.#4.) Once your finished, "
    "export the image to PDF or build it!##Hot keys for [Edit]:##- F1 or F2: Change tabs#- 1 or 2: Change colors#- "
    "A: Replace color#- D: Pencil#- E: Eraser#- F: Fill#- G: Grab#- I: Deconfetti#- L: Line#- Q (hold): Quick access "
    "to color palette#- R (press / hold): Dropper / magnifying glass#- S: Select#- T: Text#- U: Circle#- W: Magic "
    "wand#- Y: Rectangle";
const char kImageHotKeyText[] =
    "- TAB: Swap between full, quarter or back stitches#- SPACE (hold): Grab#- BACKSPACE: Delete selection#- CTRL + "
    "1 or 2: Open color picker#- CTRL + Z: undo#- CTRL + SHIFT + Z: redo#- CTRL + X: Delete selection (and copy "
    "it)#- CTRL + C: Copy selection#- CTRL + V: Paste selection";

namespace {

constexpr double kPillMargin = 10;
constexpr double kPill = 0;

// The same colour at all four corners gives plain text without a gradient. The # conversion
// applies to whatever is passed in, so a # in the shop label or support address also becomes a
// line break.
void text_at(rt::Colour colour, double x, double y, const std::string& s) {
  rt::draw_text_colour(x, y, rt::string_hash_to_newline(s), colour, colour, colour, colour, 1);
}

}  // namespace

void image_help_pane(const ColourSchemeState& schemes, SettingsState& settings, UiState& ui, FrameInput& in) {
  const double vx = view_get(0, kViewInfoPage), vy = view_get(1, kViewInfoPage);
  const double vw = view_get(2, kViewInfoPage), vh = view_get(3, kViewInfoPage);
  const rt::Colour background(static_cast<uint32_t>(palette_colour(schemes, settings, 1)));
  const rt::Colour text = in.paletteColor3;
  // The fill reaches far past the view's right and bottom edges, so it covers the page at any
  // window size. It has to come before the rest, which it would otherwise paint over.
  rt::draw_rectangle_colour(vx, vy, vx + 100000000, vy + 100000000, background, background, background, background,
                            false);
  rt::draw_set_font(rt::font_find(kUiFont));

  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  // Subtracting the sprite's width sets the button flush with the right edge: a view at 0 that is
  // 800 wide and a 32 wide sprite give x 768.
  const double cw = rt::sprite_get_width(close), ch = rt::sprite_get_height(close), cx = vx + vw - cw;
  rt::draw_sprite_ext(close, 0, cx, vy, 1, 1, 0, rt::c_white, 1);
  // The hit box is the sprite's own size. On hover, image 1 is drawn over image 0.
  if (rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), cx, vy, cx + cw, vy + ch)) {
    rt::draw_sprite_ext(close, 1, cx, vy, 1, 1, 0, rt::c_black, 1);
    change_cursor(kCursorHand);
    if (in.mouseLeftReleased) view_set(10, kViewInfoPage, 0);
  }

  text_at(text, 10, 10, kImageHelpText);
  text_at(text, 430, 208, kImageHotKeyText);

  const bool workArea = program().cursorInWindow == kViewWorkArea;
  // An empty setting counts as terms not yet accepted; the inverse is passed to the button below.
  const bool accepted = !settings.settingsTosCaptureSignedUtc.empty();
  // The draw call stands before the workArea test on purpose of evaluation order: with the
  // operands swapped, the button would not be drawn while the pointer is in another view.
  if (draw_gms2_toggle_global_button(schemes, settings, kPill, vx + vw - 124, vy + vh - 109, "ToS to Capture", "ToS to Capture",
                                     kPillMargin, !accepted) &&
      workArea) {
    change_cursor(kCursorHand);
    if (in.mouseLeftReleased) {
      show_message_box(ui, kCaptureTermsText, messageBoxCaptureTerms);
      view_set(10, kViewInfoPage, 0);
    }
  }
  if (draw_gms2_toggle_global_button(schemes, settings, kPill, vx + vw - 119, vy + vh - 64, "Release Notes", "Release Notes",
                                     kPillMargin, false) &&
      workArea) {
    change_cursor(kCursorHand);
    if (in.mouseLeftReleased) {
      // image_modal_state reads this flag, so the tab counts as modal from here until it is
      // cleared.
      settings.settingsDisplayReleaseNotes = true;
      view_set(10, kViewInfoPage, 0);
    }
  }

  // The label starts at 10 and the link at 92, which leaves the label 82 units before the two
  // overlap.
  const double lineY = vy + vh - 25;
  text_at(text, 10, lineY, settings.settingsShopLabel);
  draw_text_url(92, lineY, settings.settingsShopLinkText, settings.settingsShopLinkUrl, text);
  // Right alignment makes x the end of the text, so an address of any length stops 10 units from
  // the edge. The alignment is global drawing state and is set back to left below, or later text
  // would be shifted.
  rt::draw_set_halign(rt::fa_right);
  text_at(text, vx + vw - 10, lineY,
          "Email any bugs, comments or questions to " + settings.settingsSupportAddress);
  rt::draw_set_halign(rt::fa_left);
}

}  // namespace tavrin
