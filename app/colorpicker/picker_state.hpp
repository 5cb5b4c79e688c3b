#pragma once
// The colour picker's body (dialog kind 1): the values one frame of it works
// out at its start and the stages it runs in order. The picker's lasting
// state is the dialog's (MessageBoxState) and the controller's; this record
// lives for one frame.
#include <array>
#include <cstdint>
#include <string>

#include "lib/owned.hpp"
#include "rt/gfx_colour.hpp"

namespace tavrin {

struct ImageTab;

struct CatalogueState;
struct Controller;
class o_messageBox;

// Game data of the picker.
inline constexpr const char* kSpriteToggleSwitch = "spr_toggle_switch";  // frame 2 x scheme + state
inline constexpr const char* kSpriteCopyIcon = "spr_copy_icon";          // 0 normal, 1 highlighted
inline constexpr const char* kSpriteFieldMarker = "spr_cursor_precise";  // the marker of cursor type 7

// The grid of the thread catalogue: 20 columns by 26 rows.
inline constexpr int kGridColumns = 20;
inline constexpr int kGridRows = 26;

struct PickerFrame {
  ImageTab* image = nullptr;  // the active tab's image record, read once at the start; none without a tab
  bool noTabDmc = false;  // the mode flag while no tab is active
  // Input snapshot.
  bool mousePressed = false, mouseHeld = false, mouseReleased = false;
  std::array<bool, 10> digitPressed{};
  bool keyAPressed = false, keyBPressed = false, keyCPressed = false, keyLPressed = false, keyNPressed = false;
  bool enterPressed = false, tabPressed = false;
  bool backspacePressed = false, backspaceHeld = false, backspaceReleased = false;
  bool shiftHeld = false, ctrlHeld = false, leftPressed = false, rightPressed = false;
  // Frame values.
  rt::Colour textColour, labelColour;
  double fieldScaleX = 1, fieldScaleY = 1;
  double dmcCellWidth = 1, dmcCellHeight = 1;
  double fieldExtraHeight = 0;
  int hoverColumn = -1, hoverRow = -1;
  bool pickedByClick = false;
  bool nameEdited = false;
};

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

// The body, once per frame while the picker is open and laid out.
void show_message_box_color_picker(Controller& c, o_messageBox& d);
// Registers the bodies of the picker and My Stash and the confirmed actions
// of kinds 1 and 51.
void register_colour_picker_dialogs();

// A press into box i of the picker (or held over it): the dialog's click
// helper with the picker's Tab stop kept in step.
void picker_click_into(PickerFrame& f, o_messageBox& d, int box, double x, double y, bool pressed, bool held);

// hsv_field.cpp
void picker_field_draw(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_slider(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_field_pointer(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_field_marker(Controller& c, PickerFrame& f, o_messageBox& d);
// The picked colour from rawCol and the brightness, written to the boxes.
void picker_derive_colour(o_messageBox& d);

// dmc_grid.cpp
void picker_grid_draw(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_grid_pointer(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_grid_match(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_grid_marker(Controller& c, PickerFrame& f, o_messageBox& d);
// The index in the catalogue list of the thread nearest to the colour in
// CIE L*a*b* (squared distance of the table values, the first of equals);
// -1 without a catalogue list or a Lab table.
int picker_nearest_thread(const Controller& c, rt::Colour colour);
// The first grid cell, rows outer, of the colour.
bool picker_thread_cell(const Controller& c, double colour, int& column, int& row);

// mode_readouts.cpp: the mode tab and the My Stash link (false when the link
// closed the picker), the thread-number check, the labels and values.
bool picker_mode_tabs(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_name_check(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_readouts(Controller& c, PickerFrame& f, o_messageBox& d);
// "$" and the red, green and blue bytes as two upper-case hex digits each.
std::string picker_hex_code(rt::Colour colour);
// floor(value / 255 x 1000) x 0.001 and the knob there.
void picker_set_brightness(o_messageBox& d, rt::Colour colour);

// text_boxes.cpp
void picker_boxes_draw(PickerFrame& f, o_messageBox& d);
void picker_boxes_pointer(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_caret(Controller& c, PickerFrame& f, o_messageBox& d);
void picker_tab_key(PickerFrame& f, o_messageBox& d);
// Boxes shown: 3 in colour-field mode, 1 in DMC mode.
int picker_box_count(PickerFrame& f, const o_messageBox& d);

// text_entry.cpp
void picker_text_entry(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d);

}  // namespace tavrin
