// The body step: which body draws the open kind and from which records.
#include "shell/dialog_body.hpp"

#include <map>

#include "addtext/dialog.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/bodies.hpp"
#include "dialogs/catalogue.hpp"
#include "dialogs/value_entry.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

// A negative tabIndex means no tab is active. It becomes null here so it never indexes the slot
// array, and code using the result has to allow for null.
ImageTab* shown_image(Controller& c) {
  const int slot = c.projectState.tabIndex;
  return slot < 0 ? nullptr : &c.image[slot];
}

DialogAnswer colour_picker_body(Controller& c, o_messageBox& d) {
  return show_message_box_color_picker(picker_records(c), d);
}

DialogAnswer my_stash_body(Controller& c, o_messageBox& d) { return show_message_box_my_stash(picker_records(c), d); }

// A "Change Color" of Add Text closes it and opens the picker for the
// colour it named.
void add_text_body(Controller& c, o_messageBox& d) {
  // A negative result means no colour was named this frame, so the dialog stays open.
  const int source = show_message_box_add_text(c.addText, c.schemes, c.lib, d);
  if (source < 0) return;
  // Add Text is closed before the picker opens. Nothing below reads d, and source was already
  // copied out of the body's result.
  message_box_destroy(c.ui);
  const ImageTab* tab = shown_image(c);
  open_colour_picker(c.colorPicker, c.ui, tab != nullptr && tab->imageToggleColorPickerDMC, 0, source);
}

// As a function-local static, the table is built on the first call, so a registration made during
// static initialisation finds it ready whatever order the files initialise in.
std::map<int, DialogBodyHandler>& bodies() {
  static std::map<int, DialogBodyHandler> table;
  return table;
}

}  // namespace

PickerRecords picker_records(Controller& c) {
  return {shown_image(c), c.colorPicker, c.ui, c.catalogue, c.colourTable, c.schemes, c.settings};
}

// An empty handler removes the entry instead of storing it. The lookup in dialog_body can
// therefore call whatever it finds, where calling an empty std::function would throw.
void register_dialog_body(int kind, DialogBodyHandler body) {
  if (body)
    bodies()[kind] = std::move(body);
  else
    bodies().erase(kind);
}

void register_colour_picker_dialogs() {
  register_dialog_body(messageBoxColorPicker, colour_picker_body);
  register_dialog_body(messageBoxMyStash, my_stash_body);
}

// The catalogue row of the open kind picks the body. Only the two value entries and the registered
// bodies can set answer; every other case leaves it None, and that is what reaches dialog_answer.
void dialog_body(o_messageBox& d, Controller& c, const DialogMouse& m) {
  DialogAnswer answer = DialogAnswer::None;
  switch (dialog_row(d.messageBoxIndex).body) {
    case DialogBody::DeleteTab:
      dialog_delete_tab_body(d, c.dialogs, c.schemes);
      break;
    case DialogBody::NewProject:
      dialog_new_project_body(d, c.projectState, c.dialogs, c.schemes, m);
      break;
    case DialogBody::CaptureOptions: {
      const int slot = c.projectState.tabIndex;
      dialog_capture_options_body(d, c.captureState, slot < 0 ? nullptr : &c.capture[slot], c.schemes, m);
      break;
    }
    case DialogBody::Terms:
      dialog_terms_body(d, c.settings, m);
      break;
    case DialogBody::BorderExample:
      dialog_border_example_body(d, c.schemes);
      break;
    case DialogBody::Criteria:
      dialog_criteria_body(d, shown_image(c));
      break;
    case DialogBody::TwoNumbers:
      answer = show_message_box_set_two_numbers(d, shown_image(c), c.catalogue, false);
      break;
    case DialogBody::OneString:
      answer = show_message_box_set_one_string(d, shown_image(c), c.catalogue);
      break;
    case DialogBody::AddText:
      add_text_body(c, d);
      break;
    case DialogBody::ColourPicker:
    case DialogBody::MyStash: {
      // The lookup goes by the dialog's kind, not by the body value, so the picker and My Stash
      // each need their own entry. A kind without one draws nothing and answers None.
      const auto it = bodies().find(d.messageBoxIndex);
      if (it == bodies().end()) break;
      // A copy: the body may set bodies while it runs.
      const DialogBodyHandler body = it->second;
      answer = body(c, d);
      break;
    }
    case DialogBody::None:
      break;
  }
  // The answer closes the dialog: nothing of it is touched after.
  dialog_answer(c, answer);
}

}  // namespace tavrin
