/*
 * Runs one frame of the Add Text dialog from a single mouse and layout snapshot that its controls
 * share. Controls do not render text themselves: the text box and font list mark the dialog stale
 * through addTextDirty, and the body remakes the render once before the preview and status line
 * use it. The options panels and the colour row come after that, so a change made there stays
 * flagged and is rendered on the next frame.
 */
#include "addtext/dialog.hpp"

#include <cmath>
#include <string>

#include "addtext/add_text_font_list.hpp"
#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_preview.hpp"
#include "addtext/add_text_render.hpp"
#include "addtext/add_text_state.hpp"
#include "addtext/back_stitch_panel.hpp"
#include "addtext/format_panel.hpp"
#include "addtext/text_box.hpp"
#include "colorpicker/open_picker.hpp"
#include "dialogs/message_box.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/strings.hpp"
#include "ui/colour_schemes.hpp"

namespace tavrin {

namespace {

// The gap is measured from the content top, not from the text box's lower edge: 86 less the box's
// 74 leaves 12 pixels between the two.
constexpr double kTextBoxHeight = 74, kFontListGap = 86, kFontListHeight = 343;

// Columns build on one another from the left edge: with topLeftX at 100 the right column starts at
// 100 + 230 + 20 = 350, and the option columns follow at 535, 685 and 780.
AddTextFrame frame_of(const ColourSchemeState& schemes, const o_messageBox& d) {
  AddTextFrame f;
  f.mousePressed = rt::mouse_check_button_pressed(1);
  f.mouseHeld = rt::mouse_check_button(1);
  f.mouseReleased = rt::mouse_check_button_released(1);
  f.labelColor = rt::Colour(static_cast<uint32_t>(schemes.colorPalette[d.lightMode != 0 ? 1 : 0][3]));
  f.contentX = d.topLeftX;
  f.contentY = d.topLeftY + 36;
  f.rightColumnX = f.contentX + f.leftColumnWidth + 20;
  f.rightColumnWidth = d.bottomRightX - f.rightColumnX;
  f.optionsColumn2X = f.rightColumnX + 185;
  f.optionsColumn3X = f.optionsColumn2X + 150;
  f.optionsColumn4X = f.optionsColumn3X + 95;
  f.optionsRow1Y = f.contentY + 328;
  f.optionsRow2Y = f.contentY + 384;
  f.bottomRightX = d.bottomRightX;
  f.bottomRightY = d.bottomRightY;
  return f;
}

}  // namespace

// The two failure codes are tested first, so width and height matter only for a result that is
// neither -1 nor -2.
std::string add_text_status(double result, double width, double height) {
  if (result == -1) return "This font could not be loaded";
  if (result == -2) return "Too large";
  return "Size " + rt::string(width) + " x " + rt::string(height) + " stitches";
}

void show_message_box_create_add_text(UiState& ui, const AddTextState& a) {
  o_messageBox* d = show_message_box(ui, "", messageBoxAddText);
  // The lines-only switch compares with the style the dialog opened with.
  d->addTextLinesWas = add_text_lines_mode(a);
}

int show_message_box_add_text(AddTextState& a, const ColourSchemeState& schemes, LibraryState& lib,
                              o_messageBox& d) {
  const AddTextFrame f = frame_of(schemes, d);
  if (show_message_box_add_text_text_box(a, d, f.contentX, f.contentY, f.leftColumnWidth,
                                         kTextBoxHeight, f.mousePressed, f.mouseHeld)) {
    d.addTextDirty = true;
    // Only a text change asks for the view to be fitted again; choosing a font just makes the
    // render stale.
    d.addTextViewFit = true;
  }
  if (show_message_box_add_text_font_list(a, schemes, d, f.contentX, f.contentY + kFontListGap,
                                          f.leftColumnWidth, kFontListHeight, f.mousePressed, f.mouseHeld))
    d.addTextDirty = true;
  if (d.addTextDirty) {
    show_message_box_add_text_render(a, lib, d);
    // A refusal text hides the size in the status line, so it is dropped once a new render exists.
    d.addTextPlaceRefused.clear();
    d.addTextDirty = false;
  }
  show_message_box_add_text_preview(a, d, f.rightColumnX, f.contentY, f.rightColumnWidth,
                                    f.previewHeight);
  const std::string sizeText = d.addTextPlaceRefused.empty()
                                   ? add_text_status(d.addTextResult, d.addTextMaskWidth, d.addTextMaskHeight)
                                   : d.addTextPlaceRefused;
  rt::draw_text_colour(f.optionsColumn2X, f.contentY + 290, sizeText, f.labelColor, f.labelColor, f.labelColor,
                       f.labelColor, 1);
  // A "Change Color" of a panel or the colour row hands its colour to the
  // picker, which replaces this dialog: the body ends there.
  const bool backPanel = a.addTextShowBackOptions;
  if (!add_text_back_stitch_panel(a, schemes, d, f)) return kColourSourceAddTextBackStitch;
  // Uses the choice read before the back-stitch call, which holds the panel switch, so a switch
  // takes effect next frame and two panels are not drawn over each other.
  if (!backPanel) add_text_format_panel(a, schemes, d, f);
  if (!add_text_colour_row(a, schemes, d, f)) return kColourSourceAddText;
  // Cleared only after the buttons have run, because they take this name together with the release
  // flag.
  if (!f.mouseHeld) d.addTextPressed.clear();
  return -1;
}

}  // namespace tavrin
