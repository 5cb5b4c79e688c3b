// My Stash's body: the input snapshot, the frame values, the sections in
// their order, the search box's place and its select-all, the header above
// the list, the Owned/All radios and the sprite buttons.
#include <cmath>

#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/dialog_parts.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue_tables.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "ui/cursor.hpp"
#include "ui/text_helpers.hpp"

namespace tavrin {

namespace {

// The input is read once into the frame record, so the sections that use it agree on one state
// even when an earlier one has changed the dialog. Codes 37 to 40 are the arrow keys, left, up,
// right and down.
void snapshot(StashFrame& f) {
  f.pressed = rt::mouse_check_button_pressed(1);
  f.held = rt::mouse_check_button(1);
  f.released = rt::mouse_check_button_released(1);
  f.wheelUp = rt::mouse_wheel_up();
  f.wheelDown = rt::mouse_wheel_down();
  f.keyLeft = rt::keyboard_check_pressed(37) ? 1 : 0;
  f.keyUp = rt::keyboard_check_pressed(38) ? 1 : 0;
  f.keyRight = rt::keyboard_check_pressed(39) ? 1 : 0;
  f.keyDown = rt::keyboard_check_pressed(40) ? 1 : 0;
  f.inWindow = program().cursorInWindow == 1;
  f.mouseX = rt::mouse_x();
  f.mouseY = rt::mouse_y();
}

void frame_values(const ColourSchemeState& schemes, StashFrame& f, const o_messageBox& d) {
  f.foreground = d.lightMode == 1 ? rt::c_white : rt::c_black;
  f.background = dialog_role(schemes, d, 1);
  f.cellWidth = d.myStashCardWidth / kDmcColumns;
  // The layout is copied once; the sections test f.grid, so the choice made here holds for the
  // whole frame.
  f.grid = d.myStashDrawGrid;
  f.listWidth = f.grid ? d.myStashListWidth : d.myStashSlimListWidth;
  // One pixel goes to the frame around the list: a list 300 wide has W = 299, its surface starts
  // one pixel in and the outline ends at left + 300.
  f.W = f.listWidth - 1;
  f.listLeft = d.topLeftX;
  f.gridLeft = f.listLeft + f.listWidth + d.myStashGap;
  // In the list layout there is no grid, so the details column takes the place where the grid
  // would begin.
  f.detailsLeft = f.grid ? f.gridLeft + kDmcColumns * f.cellWidth + d.myStashGap : f.gridLeft;
  f.listTop = d.topLeftY + 70;
  // Centres a header 19 high in the 44 pixels between offsets 26 and 70: (44 - 19) / 2 = 12.5,
  // rounded down to 12, puts it at topLeftY + 38.
  f.headerY = d.topLeftY + 26 + std::floor((f.listTop - (d.topLeftY + 26) - 19) / 2);
}

// The search box follows the details column; the caret and the text origin
// move with it and a selection is dropped.
void place_search_box(const StashFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const double tx = f.detailsLeft + 52, ty = f.listTop;
  // Only a real move gets in here; running it each frame would drop the user's selection all the
  // time.
  if (m.textBoxX[0] != tx || m.textBoxY[0] != ty) {
    const double dx = tx - m.textBoxX[0], dy = ty - m.textBoxY[0];
    // The caret shifts by the same distance as the box and so keeps its place within the text.
    m.carrotLocX += dx;
    m.carrotLocXInitial += dx;
    m.carrotLocYInitial += dy;
    m.textBoxX[0] = tx;
    m.textBoxY[0] = ty;
    m.highlighting = false;
    // This runs after the new box position is stored, and only when the caret is in this box.
    if (m.carrotWindowIndex == 0) text_box_sort_listX(m);
  }
  // Set on each frame, moved or not, so that the right edge stays on that of the details column.
  // The length comes to myStashRightWidth - 52.
  m.textBoxXLen[0] = f.detailsLeft + d.myStashRightWidth - tx;
}

// After opening and after a layout switch, once the first row is chosen and
// the left button is up: the whole search text is selected.
void select_all(o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  // An early return leaves the request flag set, so the selection is tried again on the next frame
  // until every condition holds.
  if (!d.textBoxHighlightOnOpen || d.myStashSelectFirstRow || d.createChildButtonsTimer != -1) return;
  // The frame of the release counts as busy too, so the click that led here is over before the
  // text is selected.
  if (rt::mouse_check_button(1) || rt::mouse_check_button_released(1)) return;
  d.textBoxHighlightOnOpen = false;
  m.carrotWindowIndex = 0;
  // The caret's start is set 3 pixels inside the box's left edge before the highlight call. It
  // reads the box position, so place_search_box has to run first.
  m.carrotLocXInitial = m.textBoxX[0] + 3;
  m.carrotLocYInitial = m.textBoxY[0];
  text_box_highlight_all(m);
}

void details_unit(StashFrame& f, const o_messageBox& d) {
  const double button = rt::sprite_get_height(rt::sprite_find(kSpriteButton));
  const double icon = rt::sprite_get_height(rt::sprite_find(kSpriteCopyIcon));
  f.T = d.topLeftY + 70;
  // The copy icon's top, centred against a button whose top is 25 above the dialog's lower edge: a
  // button 20 high and an icon 14 high would add 3.
  f.B = d.bottomRightY - 25 + std::floor((button - icon) / 2);
  // The column is laid out for a height of 304. At that height the unit is 1 and the offsets are
  // plain pixels; at 152 it is 0.5 and they halve.
  f.unit = (f.B - f.T) / 304;
}

void text(double x, double y, const std::string& s, rt::Colour colour) {
  rt::draw_text_colour(x, y, s, colour, colour, colour, colour, 1);
}

// A pair of radio options at the centres xs; the index chosen by a press and
// release over one option, else -1.
int radio_pair(StashFrame& f, o_messageBox& d, const std::array<const char*, 2>& labels,
               const std::array<double, 2>& xs, const std::string& key, int selected) {
  const rt::Sprite radio = rt::sprite_find(kSpriteRadio);
  int chosen = -1;
  for (int i = 0; i < 2; ++i) {
    const double cx = xs[static_cast<size_t>(i)], cy = f.headerY + 9;
    // Sprite frames come in pairs per light mode, the selected one second: light mode 1 with the
    // option selected gives frame 3.
    rt::draw_sprite(radio, 2 * d.lightMode + (selected == i ? 1 : 0), cx, cy);
    text(cx + 14, cy - 9, labels[static_cast<size_t>(i)], f.foreground);
    // Only the circle of radius 9 reacts; the label beside it does not.
    if (!f.inWindow || !(rt::point_distance(f.mouseX, f.mouseY, cx, cy) < 9)) continue;
    change_cursor(kCursorHand);
    // The key names the pair and the option, such as "sort 1", so a press on one option and a
    // release on another chooses nothing.
    const std::string own = key + std::to_string(i);
    if (f.pressed) d.myStashPressedButton = own;
    if (f.released && d.myStashPressedButton == own) chosen = i;
  }
  return chosen;
}

}  // namespace

void show_message_box_my_stash_draw_button(double x, double y, rt::Sprite sprite, int frame, bool enabled,
                                           bool hovered, int lightMode) {
  rt::draw_sprite_ext(sprite, frame, x, y, 1, 1, 0, rt::c_white, enabled ? 1 : 0.35);
  // The highlight is drawn over the normal frame, and a disabled button never gets it.
  if (enabled && hovered)
    rt::draw_sprite_ext(sprite, get_button_last_image_index(sprite, frame % 2 == 1, lightMode), x, y, 1, 1, 0,
                        rt::c_white, 1);
}

// Besides drawing, this prepares what my_stash_list_rows needs: the background, the hover flag,
// the pointer in list coordinates and cleared action fields. It must run before the rows, or they
// would act on unset values.
void my_stash_header(const ColourSchemeState& schemes, StashFrame& f, o_messageBox& d) {
  f.listBackground = dialog_role(schemes, d, 22);
  const double X = d.topLeftX;
  const int sort = radio_pair(f, d, {"DMC", "Color"}, {X + 9, X + 79}, "sort ", d.myStashSortByColor ? 1 : 0);
  if (sort != -1) d.myStashSortByColor = sort == 1;
  // The total comes from the working stash before my_stash_list_finish applies a row's change, so
  // a click on plus shows here one frame later.
  const std::string label = "Skeins (" + std::to_string(my_stash_skein_total(d.mapMyStashWorking)) + ")";
  // Lines the label up with the middle of the count box in the rows. At its smallest width of 22
  // that box starts at W - 142 in the grid layout and W - 68 in the list layout; 11 is half of it.
  const double centre = f.listLeft + 1 + (f.grid ? f.W - 142 : f.W - 68) + 11;
  text(centre - std::floor(rt::string_width(label) / 2), f.headerY, label, f.foreground);
  const double ox = X + 150, oy = f.headerY;
  const bool hovered = f.inWindow && rt::point_in_rectangle(f.mouseX, f.mouseY, ox, oy, ox + 18, oy + 18);
  show_message_box_my_stash_draw_button(ox, oy, rt::sprite_find(kSpriteSortOrder),
                                        2 * d.lightMode + (d.myStashAscending ? 1 : 0), true, hovered, d.lightMode);
  if (hovered) {
    change_cursor(kCursorHand);
    if (f.pressed) d.myStashPressedButton = "order";
    if (f.released && d.myStashPressedButton == "order") d.myStashAscending = !d.myStashAscending;
  }
  // The hover area stops 19 short of W on the right, which keeps the scroll thumb at W - 16 from
  // counting as part of a row.
  f.listHover = f.inWindow && rt::point_in_rectangle(f.mouseX, f.mouseY, f.listLeft + 1, f.listTop + 1,
                                                     f.listLeft + f.W - 19, f.listTop + kStashListHeight);
  // The pointer relative to the list surface; contentY also adds the scroll, so it counts from the
  // top of the first row. With a scroll of 120, a pointer 30 below the surface's top gives 150.
  f.localX = f.mouseX - (f.listLeft + 1);
  f.contentY = f.mouseY - (f.listTop + 1) + d.myStashScrollY;
  f.rowToSelect = -1;
  f.actedThread.clear();
  f.skeinChange = 0;
}

void my_stash_owned_toggle(StashFrame& f, o_messageBox& d) {
  const double right = f.gridLeft + kDmcColumns * f.cellWidth;
  // The radio's label starts 14 right of its centre, so this makes "Owned" end on the grid's right
  // edge.
  const double owned = right - rt::string_width("Owned") - 14;
  const int show = radio_pair(f, d, {"All", "Owned"}, {owned - 56, owned}, "show ", d.myStashShowOwned ? 1 : 0);
  if (show == -1) return;
  d.myStashShowOwned = show == 1;
  // The match flag is dropped by any completed click on an option, even the one already active.
  d.myStashSearchMatched = false;
}

// The sections share one StashFrame, and their order is the order in which its fields are filled
// and read. The rows leave the list surface as the draw target, so my_stash_list_finish has to
// follow them before anything else is drawn.
DialogAnswer show_message_box_my_stash(const PickerRecords& r, o_messageBox& d) {
  // The body runs only once the set-up made the working stash.
  if (!rt::ds_exists(d.mapMyStashWorking.get())) return DialogAnswer::None;
  StashFrame f;
  snapshot(f);
  frame_values(r.schemes, f, d);
  // The box is placed first because select_all takes the caret's start from its position.
  place_search_box(f, d);
  select_all(d);
  details_unit(f, d);
  my_stash_thread_list(r.catalogue, f, d);
  my_stash_header(r.schemes, f, d);
  my_stash_list_rows(r.catalogue, r.schemes, f, d);
  my_stash_list_finish(r.catalogue, f, d);
  if (f.grid) my_stash_grid(r.catalogue, f, d);
  my_stash_arrow_keys(r.catalogue, f, d);
  // Enter in the search box answers the dialog: the frame ends there.
  const DialogAnswer answer = my_stash_search(r, f, d);
  if (answer != DialogAnswer::None) return answer;
  if (f.grid) my_stash_owned_toggle(f, d);
  my_stash_details(r.catalogue, r.ui, f, d);
  my_stash_switching(r, f, d);
  return DialogAnswer::None;
}

}  // namespace tavrin
