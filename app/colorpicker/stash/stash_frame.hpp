#pragma once
// My Stash's body (dialog kind 51): the values one frame works out and the
// sections it runs in order. The dialog's lasting state is the dialog's
// (MessageBoxState, the myStash... fields and the search box); this record
// lives for one frame.
#include <array>
#include <string>
#include <vector>

#include "colorpicker/picker_body.hpp"
#include "colorpicker/stash_store.hpp"
#include "dialogs/dialog_parts.hpp"
#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace tavrin {

struct CatalogueState;
struct ColourPickerState;
struct SettingsState;
struct ColourSchemeState;
struct UiState;
class o_messageBox;

// Game data of My Stash besides the dialogs' radio, check box (2 x scheme +
// state) and command button and the picker's copy icon.
inline constexpr const char* kSpriteSortOrder = "spr_sort_order";   // 2 x scheme + ascending; hover overlays last
inline constexpr const char* kSpriteSkeinStep = "spr_skein_step";   // 2 x scheme + plus; hover overlays last
inline constexpr const char* kSpriteRemove = "spr_remove_thread";   // 2 x scheme; hover overlay last
inline constexpr const char* kSpriteScrollThumb = "spr_scroll_thumb";  // 79 x 19: light, dark, highlight

inline constexpr double kStashRowHeight = 60;
inline constexpr double kStashListHeight = 360;
inline constexpr double kStashThumbLength = 79;
inline constexpr double kStashThumbTravel = kStashListHeight - kStashThumbLength;
inline constexpr double kStashScrollBarWidth = 19;
inline constexpr double kStashCellHeight = 14;
inline constexpr rt::Colour kStashSelectionColour{220};

// A catalogue cell: column 0-19, row 0-25.
using StashCell = std::array<int, 2>;

struct StashFrame {
  // Input snapshot.
  bool pressed = false, held = false, released = false;
  bool wheelUp = false, wheelDown = false;
  int keyLeft = 0, keyRight = 0, keyUp = 0, keyDown = 0;
  bool inWindow = false;
  double mouseX = 0, mouseY = 0;
  // Frame values.
  rt::Colour foreground, background, listBackground;
  bool grid = true;  // the layout when the frame began
  double cellWidth = 21;
  double listWidth = 410, W = 409;
  double listLeft = 0, listTop = 0, gridLeft = 0, detailsLeft = 0, headerY = 0;
  // The details column's vertical unit and its read-out rows.
  double T = 0, B = 0, unit = 1;
  std::array<double, 4> rowY{};
  // The thread list of the frame.
  std::vector<StashCell> threadList;
  double maxScrollY = 0;
  // List hover and row actions.
  bool listHover = false;
  double localX = 0, contentY = 0;
  int rowToSelect = -1;
  std::string actedThread;
  double skeinChange = 0;
  // Hand-over to the grid and the details.
  bool selected = false;
  int hoverColumn = -1, hoverRow = -1;
};

// The body, once per frame while My Stash is open and set up, from the
// picker's records. Enter on the search box's focused Okay or Cancel ends
// the frame with that answer, for the top to carry out.
DialogAnswer show_message_box_my_stash(const PickerRecords& r, o_messageBox& d);

// Draws one of the dialog's sprite buttons: faded (alpha 0.35) when
// disabled, with its hover overlay when enabled and hovered.
void show_message_box_my_stash_draw_button(double x, double y, rt::Sprite sprite, int frame, bool enabled,
                                           bool hovered, int lightMode);

// thread_list.cpp
// Orders two cells by thread number: letter forms first, by bytes; then
// digits only, by value. Negative when a goes first.
double my_stash_compare_dmc_names(const CatalogueState& catalogue, const StashCell& a, const StashCell& b);
// Makes the cell the selected thread; with fillSearch its number goes into
// the search box.
void show_message_box_my_stash_select_cell(const CatalogueState& catalogue, o_messageBox& d, int column, int row,
                                           bool fillSearch);
void my_stash_thread_list(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d);

// frame.cpp: the header above the list, the Owned/All radios.
void my_stash_header(const ColourSchemeState& schemes, StashFrame& f, o_messageBox& d);
void my_stash_owned_toggle(StashFrame& f, o_messageBox& d);

// list_rows.cpp: the visible rows into the list surface, left as the target.
void my_stash_list_rows(const CatalogueState& catalogue, const ColourSchemeState& schemes, StashFrame& f,
                        o_messageBox& d);
// list_scroll.cpp: the list on screen, the row action, the row click and the
// scrolling.
void my_stash_list_finish(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d);

// thread_grid.cpp
void my_stash_grid(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d);
void my_stash_arrow_keys(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d);

// details.cpp: the search box and its search; the answer of Enter on a
// focused button (the caller then ends the frame).
DialogAnswer my_stash_search(const PickerRecords& r, StashFrame& f, o_messageBox& d);
void my_stash_details(const CatalogueState& catalogue, UiState& ui, StashFrame& f, o_messageBox& d);
// Hue, saturation and value of a colour as the read-out shows them.
std::array<int, 3> my_stash_hsv(rt::Colour colour);

// switching.cpp: the bottom row; false when the check box closed the dialog
// (the check box back to the picker reopens it in this dialog's place).
bool my_stash_switching(const PickerRecords& r, StashFrame& f, o_messageBox& d);

}  // namespace tavrin
