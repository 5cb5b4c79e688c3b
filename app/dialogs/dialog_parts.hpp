#pragma once
// The steps of the dialog's draw handler, one file each, and the assets they
// share.
#include <initializer_list>
#include <string>

#include "dialogs/message_box.hpp"
#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

struct AddTextState;
struct CatalogueState;
struct ColourPickerState;
struct ColourSchemeState;
struct ImageTab;
struct SettingsState;
struct UiState;

class o_button;

// The left mouse button this frame, sampled once at the start of the handler.
struct DialogMouse {
  bool pressed = false, held = false, released = false;
};

// Game data of the dialogs.
inline constexpr const char* kFontText = "fnt_text";                  // the default text font
inline constexpr const char* kFontDialogTitle = "fnt_dialog_title";   // "Tavrin" in the title strip
inline constexpr const char* kFontTermsBody = "fnt_terms_body";       // the terms text
inline constexpr const char* kFontTermsHeading = "fnt_terms_heading"; // the terms headings
inline constexpr const char* kFontTabTag = "fnt_tab_tag";             // "[Edit]" / "[Build]"
inline constexpr const char* kSpriteDialogFrame = "spr_dialog_frame";
inline constexpr const char* kSpritePageArrow = "spr_page_arrow";
inline constexpr const char* kSpriteRadio = "spr_radio";
inline constexpr const char* kSpriteCheckBox = "spr_check_box";
inline constexpr const char* kSpriteBorderExample = "spr_border_example";
inline constexpr const char* kSpriteCriterionMark = "spr_criterion_mark";
inline constexpr const char* kSpriteButton = "spr_button";

void select_font(const char* name);
rt::Colour colour_of(double value);
// Colour role of the dialog's scheme.
rt::Colour dialog_role(const ColourSchemeState& s, const o_messageBox& d, int role);
// The dialog text with "#" as line breaks.
std::string dialog_lines(const std::string& text);

// frame.cpp: content size and placement (the measuring font selected by the
// caller), then frame, title, text and bottom edge.
void dialog_place(o_messageBox& d);
void dialog_draw_frame(o_messageBox& d, const ColourSchemeState& s, const SettingsState& settings);

// buttons.cpp
double dialog_button_width();
o_button* dialog_button(ButtonId id);
// Anchors of My Stash and the re-placing of the buttons of kinds 51 and 52.
void dialog_button_anchors(o_messageBox& d);
void dialog_create_buttons(o_messageBox& d, const SettingsState& settings);
// Puts the buttons of the ids at their pair places on the bottom edge.
void dialog_place_pair(o_messageBox& d, std::initializer_list<ButtonId> ids);

// terms_help.cpp
void terms_heading_layer(o_messageBox& d, const ColourSchemeState& s, const SettingsState& settings);
// The page arrow of a paged help dialog: whether the pointer is over it, and
// whether a click on it turned the page (the dialog is then gone and the
// caller ends its frame).
enum class HelpArrow { Away, Hover, Turned };
HelpArrow help_page_arrow(o_messageBox& d, const ColourSchemeState& s, UiState& ui, const DialogMouse& m);
// The help dialog has more than one page.
bool help_paged(const o_messageBox& d);

// setup.cpp: the text-box set-up of the kind, from the records it reads:
// the active tab's image record (null without a tab; the picker's DMC
// target sets its mode flag), the picker's target, the catalogue and the
// Add Text choices.
struct DialogSetupRecords {
  ImageTab* image;
  const ColourPickerState& picker;
  const CatalogueState& catalogue;
  const AddTextState& addText;
};
void dialog_setup(o_messageBox& d, const DialogSetupRecords& r);
// The live update after a digit typed into box i (kinds 1 and 38) of the
// active tab's image record (null without a tab).
void dialog_live_update(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue, int box);

// bodies.hpp: the bodies of the dialogs' own kinds.

}  // namespace tavrin
