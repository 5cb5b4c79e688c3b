// Okay of the colour picker and of My Stash: the picked colour given to the
// target named when the picker was opened.
#include "shell/picker_actions.hpp"

#include <string>

#include "addtext/image_tools_pending.hpp"
#include "capture/assign_thread.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/picker_body.hpp"
#include "dialogs/actions.hpp"
#include "image/undo_history.hpp"
#include "lib/colour.hpp"
#include "lib/spinner.hpp"
#include "palette/edit_colors_history.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/math.hpp"
#include "rt/value.hpp"
#include "shell/controller.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// A negative tabIndex means no tab is active and gives null, so callers test the pointer first. A
// slot from 0 up is used as it stands, whatever kind of tab holds it.
ImageTab* active_image(Controller& c) {
  const int slot = c.projectState.tabIndex;
  return slot < 0 ? nullptr : &c.image[slot];
}

// The thread number of a catalogue colour, empty for any other colour.
std::string thread_number(Controller& c, double colour) {
  // The map is keyed by the colour's number, so only an exact match counts. A missing map, an
  // unknown colour or an entry that is not a map all give the empty string, which callers take as
  // the sign to show a hex code instead.
  const rt::DsMap info = c.catalogue.mapAllColorsToInfo;
  if (!rt::ds_exists(info) || !rt::ds_map_exists(info, colour)) return "";
  const rt::Value v = rt::ds_map_find_value(info, colour);
  if (!rt::is_map(v)) return "";
  return rt::as_string(rt::ds_map_find_value(rt::as_map(v), "DMC"));
}

// The upper bound is exclusive: with 3 entries, 0 to 2 pass while -1 and 3 fail. A list that does
// not exist fails before its size is asked for.
bool in_list(rt::DsList list, double index) {
  return rt::ds_exists(list) && index >= 0 && index < static_cast<double>(rt::ds_list_size(list));
}

// Every opaque pixel of the old colour in the Edit Colors working layers
// takes the new one.
void recolour_working_layers(ImageTab& tab, rt::Colour from, rt::Colour to) {
  for (size_t k = 0; k < 3; ++k) {
    const rt::Surface s = tab.surfImageIntermediateStitch[k];
    const rt::Buffer b = tab.buffImageIntermediateStitch[k];
    if (!rt::surface_exists(s) || !rt::buffer_exists(b)) continue;
    // Four bytes a pixel, widened to 64 bits before the multiplication so that the product cannot
    // overflow an int.
    const int64_t bytes = static_cast<int64_t>(rt::surface_get_width(s)) * rt::surface_get_height(s) * 4;
    // The loop below writes through a raw pointer up to this byte count, so a buffer smaller than
    // its surface is left out instead of overrun.
    if (rt::buffer_get_size(b) < bytes) continue;
    // The surface is copied into the buffer first, so the search runs on the pixels now shown and
    // the write-back after the loop does not bring back older buffer contents.
    rt::buffer_get_surface(b, s, 0);
    auto* p = static_cast<uint8_t*>(rt::buffer_get_address(b));
    for (int64_t i = 0; i < bytes; i += 4) {
      // Only alpha 0 is passed over. A partly transparent pixel of the old colour is changed too
      // and keeps its alpha, because byte 3 is not written.
      if (p[i + 3] == 0 || p[i] != rt::colour_get_red(from) || p[i + 1] != rt::colour_get_green(from) ||
          p[i + 2] != rt::colour_get_blue(from))
        continue;
      p[i] = static_cast<uint8_t>(rt::colour_get_red(to));
      p[i + 1] = static_cast<uint8_t>(rt::colour_get_green(to));
      p[i + 2] = static_cast<uint8_t>(rt::colour_get_blue(to));
    }
    rt::buffer_set_surface(b, s, 0);
  }
}

// The edited row takes the colour, rows that already had it merge into it.
void edit_colors_row(Controller& c, ImageTab& tab, double colour) {
  // The caller has already checked that imageColorPickerIndex lies in the list and that its row is
  // a map; nothing here repeats that check.
  ColourPickerState& p = c.colorPicker;
  const rt::DsList rows = tab.listCentroids;
  const auto index = static_cast<int64_t>(p.imageColorPickerIndex);
  const std::string number = thread_number(c, colour);
  const std::string name = number.empty() ? picker_hex_code(picker_colour(colour)) : "DMC: " + number;
  const std::string note =
      !number.empty() && rt::ds_exists(p.mapMyStash) && rt::ds_map_exists(p.mapMyStash, number) ? "in stash"
                                                                                                : "modified";
  const rt::DsMap row = rt::as_map(rt::ds_list_find_value(rows, index));
  // The old colour has to be read before the row is overwritten, since the pixels are matched
  // against it further down.
  const double old = rt::as_number(rt::ds_map_find_value(row, "color"));
  rt::ds_map_set(row, "subText", note);
  rt::ds_map_set(row, "color", colour);
  rt::ds_map_set(row, "name", name);
  // Walking from the end keeps the rows still to be visited at their positions when one is
  // deleted.
  for (int64_t i = rt::ds_list_size(rows) - 1; i >= 0; --i) {
    if (i == static_cast<int64_t>(p.imageColorPickerIndex)) continue;
    const rt::Value v = rt::ds_list_find_value(rows, i);
    if (!rt::is_map(v) || rt::as_number(rt::ds_map_find_value(rt::as_map(v), "color")) != colour) continue;
    const rt::DsMap twin = rt::as_map(v);
    rt::ds_list_delete(rows, i);
    // The row's map is a container of its own, so once it is out of the list it is destroyed here
    // if it still exists.
    if (rt::ds_exists(twin)) rt::ds_map_destroy(twin);
    // Removing a row above the edited one moves the edited one up. With the edited row at 3 and a
    // twin at 1, the index becomes 2 and still names the same row.
    if (i < p.imageColorPickerIndex) p.imageColorPickerIndex -= 1;
  }
  recolour_working_layers(tab, picker_colour(old), picker_colour(colour));
  // The undo step is taken last, when the rows, the shifted index and the recoloured pixels agree
  // with each other.
  image_edit_colors_add_to_undo_redo_list(c.image[c.projectState.tabIndex],
                                          c.palette[c.projectState.tabIndex], c.colorPicker);
}

// The new colour is stored and the background and preview surfaces are released before the undo
// entry is made. The toast names the thread, or gives the hex code when the catalogue has no such
// colour.
void background(Controller& c, ImageTab& tab, double colour) {
  const std::string number = thread_number(c, colour);
  const std::string name = number.empty() ? picker_hex_code(picker_colour(colour)) : "DMC " + number;
  tab.imageBlendBackgroundColor = picker_colour(colour);
  tab.surfImageBackgroundStitch.reset();
  tab.buffImageBackgroundStitch.reset();
  tab.surfImagePreviewStitch.reset();
  image_add_buffer_to_undo_redo_list(c.image[c.projectState.tabIndex]);
  display_toast_message(c.ui, "background color changed to " + name, 240);
}

// After a stash commit, Edit Colors with Use DMC rebuilds its working
// layers from the new stash.
void stash_refresh(Controller& c, bool refresh) {
  // The active tab is looked up again here, so the call is harmless with no tab open. Releasing
  // the working surfaces is all that happens to the layers at this point.
  ImageTab* tab = active_image(c);
  if (!refresh || tab == nullptr) return;
  for (auto& s : tab->surfImageIntermediateStitch) s.reset();
  reset_slider_button(c.ui, c.projectState.tabIndex, kSliderVertical);
}

// Source 4: the number in the first box names the thread. An unknown number
// keeps the picker open for another.
void capture_thread(Controller& c, o_messageBox& d, bool refresh) {
  // The wheel started here has to be stopped on both ways out, the unknown number and the finished
  // assignment.
  loading_wheel_start(c.lib);
  const std::string t = d.boxes.windowTextBox[0];
  const rt::DsMap names = c.catalogue.mapDmcNamesToColors;
  if (!rt::ds_exists(names) || !rt::ds_map_exists(names, t)) {
    display_toast_message(c.ui, "DMC " + t + " value not found", 120);
    loading_wheel_stop();
    return;
  }
  // The colour is fetched before the box is destroyed, and the box is not used after that.
  const double colour = rt::as_number(rt::ds_map_find_value(names, t));
  message_box_destroy(c.ui);
  if (active_image(c) != nullptr)
    image_capture_assign_dmc_thread(
        {c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib}, colour);
  stash_refresh(c, refresh);
  loading_wheel_stop();
}

// Carries out the choice for both dialogs. The target comes from the controller's picker state,
// which outlives the box. A source that needs an image tab does nothing but close the box when
// none is active.
void apply_colour(Controller& c, o_messageBox& d, bool refresh) {
  ColourPickerState& p = c.colorPicker;
  const int source = p.imageColorPickerColorSource;
  // Capture goes first and apart from the rest because it takes the thread number typed in the
  // box, not adjustedCol, and may leave the dialog open.
  if (source == kColourSourceCapture) {
    capture_thread(c, d, refresh);
    return;
  }
  // Copied out before the box goes, as d must not be read after message_box_destroy.
  const double colour = d.adjustedCol;
  message_box_destroy(c.ui);
  ImageTab* tab = active_image(c);
  if (source == kColourSourceDrawing && tab != nullptr) {
    (p.imageColorPickerIndex == 0 ? tab->imageColorRectangleLeft : tab->imageColorRectangleRight) = colour;
    // The dropper history keeps its length: the newest colour first.
    const rt::DsList drops = tab->listDropperColors;
    // Dropping the last entry and inserting at the front turns A, B, C into D, A, B when D is
    // picked. An empty list stays empty.
    if (rt::ds_exists(drops) && rt::ds_list_size(drops) > 0) {
      rt::ds_list_delete(drops, rt::ds_list_size(drops) - 1);
      rt::ds_list_insert(drops, 0, colour);
    }
  } else if (source == kColourSourceEditColors && tab != nullptr) {
    // A row that no longer exists takes nothing.
    if (in_list(tab->listCentroids, p.imageColorPickerIndex) &&
        rt::is_map(rt::ds_list_find_value(tab->listCentroids, static_cast<int64_t>(p.imageColorPickerIndex))))
      edit_colors_row(c, *tab, colour);
  } else if (source == kColourSourceDropper && tab != nullptr) {
    // The entry is replaced in place, so the order of the history stays; an index outside the list
    // changes nothing.
    if (in_list(tab->listDropperColors, p.imageColorPickerIndex))
      rt::ds_list_replace(tab->listDropperColors, static_cast<int64_t>(p.imageColorPickerIndex), colour);
  } else if (source == kColourSourceBackground && tab != nullptr) {
    background(c, *tab, colour);
  } else if (source == kColourSourceAddText) {
    c.addText.addTextColor = colour;
  } else if (source == kColourSourceAddTextBackStitch) {
    c.addText.addTextBackStitchColor = colour;
  }
  // The text dialog is shown again only after its colour has been stored, since it is opened from
  // c.addText.
  if (source == kColourSourceAddText || source == kColourSourceAddTextBackStitch)
    show_message_box_create_add_text(c.ui, c.addText);
  stash_refresh(c, refresh);
}

void picker_okay(Controller& c, o_messageBox& d) { apply_colour(c, d, false); }

void my_stash_okay(Controller& c, o_messageBox& d) {
  ImageTab* tab = active_image(c);
  // Whether to refresh is settled from the tab's state before the commit and before the box is
  // closed; the refresh itself waits until the end.
  const bool refresh = c.projectState.targetFileTypeIndex == kTabImage && tab != nullptr &&
                       tab->imageToggleEditColors && tab->imageToggleEditColorsUseDmc;
  my_stash_commit(c, d);
  const double x = d.myStashSelectedX, y = d.myStashSelectedY;
  // The range test also protects the casts to size_t below, where a negative coordinate would
  // become a huge index.
  const bool selected = x >= 0 && x < kGridColumns && y >= 0 && y < kGridRows;
  if (d.myStashFromColorPicker && !d.myStashDrawGrid && selected) {
    const auto col = static_cast<size_t>(x), row = static_cast<size_t>(y);
    // Both the colour and the thread number are filled in, because apply_colour reads the first
    // for ordinary targets and the second for capture.
    d.adjustedCol = c.catalogue.colorPickerDMC[col][row];
    d.boxes.windowTextBox[0] = c.catalogue.colorPickerDMCNames[col][row];
    apply_colour(c, d, refresh);
    return;
  }
  // With no colour to hand on, the box just closes; the committed stash may still call for a
  // refresh.
  message_box_destroy(c.ui);
  stash_refresh(c, refresh);
}

}  // namespace

void register_picker_actions() {
  register_confirm_handler(messageBoxColorPicker, picker_okay);
  register_confirm_handler(messageBoxMyStash, my_stash_okay);
}

}  // namespace tavrin
