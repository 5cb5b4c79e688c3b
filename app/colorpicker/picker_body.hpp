#pragma once
// The colour picker's body and the stages it runs in order, each from the
// records it reads and changes; the frame's values are in picker_state.hpp.
#include <cstdint>
#include <string>

#include "colorpicker/picker_state.hpp"
#include "dialogs/actions.hpp"
#include "lib/owned.hpp"

namespace tavrin {

struct CatalogueState;
struct ColourTableState;
struct ColourPickerState;
struct ColourSchemeState;
struct SettingsState;
struct UiState;
class o_messageBox;

// A colour value of the dialog as a colour: its low 24 bits (-1, "no
// colour", reads as white, as the runtime's colour functions read it).
inline rt::Colour picker_colour(double value) {
  if (!(value == value) || value > 9e15 || value < -9e15) return rt::Colour(0);
  return rt::Colour(static_cast<uint32_t>(static_cast<int64_t>(value) & 0xFFFFFF));
}

// Makes a lost picture surface of w x h again from its stored pixels.
void picker_restore_surface(Owned<rt::Surface>& surface, double w, double h, rt::Buffer pixels);

// The tab's mode flag: true in DMC mode (thread grid), false in colour-field
// mode.
bool& picker_dmc(PickerFrame& f);

// The records the bodies of the picker and My Stash read and change, filled
// at the top for the frame.
struct PickerRecords {
  ImageTab* image;  // the active tab's image record; null without a tab
  ColourPickerState& picker;
  UiState& ui;
  const CatalogueState& catalogue;
  const ColourTableState& colourTable;
  const ColourSchemeState& schemes;
  const SettingsState& settings;
};

// The body, once per frame while the picker is open and laid out. Enter on
// the focused Okay or Cancel ends the frame with that answer, for the top
// to carry out.
DialogAnswer show_message_box_color_picker(const PickerRecords& r, o_messageBox& d);

// A press into box i of the picker (or held over it): the dialog's click
// helper with the picker's Tab stop kept in step.
void picker_click_into(PickerFrame& f, o_messageBox& d, int box, double x, double y, bool pressed, bool held);

// hsv_field.cpp
void picker_field_draw(const ColourPickerState& p, PickerFrame& f, o_messageBox& d);
void picker_slider(const ColourSchemeState& schemes, const SettingsState& settings, PickerFrame& f,
                   o_messageBox& d);
void picker_field_pointer(const ColourPickerState& p, const ColourSchemeState& schemes,
                          const SettingsState& settings, PickerFrame& f, o_messageBox& d);
void picker_field_marker(const ColourPickerState& p, const ColourSchemeState& schemes,
                         const SettingsState& settings, PickerFrame& f, o_messageBox& d);
// The picked colour from rawCol and the brightness, written to the boxes.
void picker_derive_colour(o_messageBox& d);

// dmc_grid.cpp
void picker_grid_draw(const CatalogueState& catalogue, const ColourSchemeState& schemes, PickerFrame& f,
                      o_messageBox& d);
void picker_grid_pointer(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d);
void picker_grid_match(const ColourTableState& colourTable, const CatalogueState& catalogue, UiState& ui,
                       PickerFrame& f, o_messageBox& d);
void picker_grid_marker(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d);
// The index in the catalogue list of the thread nearest to the colour in
// CIE L*a*b* (squared distance of the table values, the first of equals);
// -1 without a catalogue list or a Lab table.
int picker_nearest_thread(const ColourTableState& colourTable, const CatalogueState& catalogue,
                          rt::Colour colour);
// The first grid cell, rows outer, of the colour.
bool picker_thread_cell(const CatalogueState& catalogue, double colour, int& column, int& row);

// mode_readouts.cpp: the mode tab and the My Stash link (false when the link
// closed the picker), the thread-number check, the labels and values.
bool picker_mode_tabs(ColourPickerState& p, UiState& ui, const SettingsState& settings, PickerFrame& f,
                      o_messageBox& d);
void picker_name_check(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d);
void picker_readouts(UiState& ui, PickerFrame& f, o_messageBox& d);
// "$" and the red, green and blue bytes as two upper-case hex digits each.
std::string picker_hex_code(rt::Colour colour);
// floor(value / 255 x 1000) x 0.001 and the knob there.
void picker_set_brightness(o_messageBox& d, rt::Colour colour);

// text_boxes.cpp
void picker_boxes_draw(PickerFrame& f, o_messageBox& d);
void picker_boxes_pointer(PickerFrame& f, o_messageBox& d);
void picker_caret(PickerFrame& f, o_messageBox& d);
void picker_tab_key(PickerFrame& f, o_messageBox& d);
// Boxes shown: 3 in colour-field mode, 1 in DMC mode.
int picker_box_count(PickerFrame& f, const o_messageBox& d);

// text_entry.cpp
void picker_text_entry(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d);

}  // namespace tavrin
