#pragma once
// The body step of the dialog's draw handler: the body of the open kind,
// handed the records it works on, and the answer it reports (Okay or
// Cancel by keyboard focus) carried out.
#include <functional>

#include "colorpicker/picker_body.hpp"
#include "dialogs/actions.hpp"
#include "dialogs/dialog_parts.hpp"

namespace tavrin {

struct Controller;

// The body of the colour picker or My Stash: one frame, and the answer that
// ends it. Those kinds draw no body until one is set.
using DialogBodyHandler = std::function<DialogAnswer(Controller&, o_messageBox&)>;
// Sets (or with an empty handler clears) the body of one of those kinds.
void register_dialog_body(int kind, DialogBodyHandler body);
// Sets the bodies of the picker and My Stash, from picker_records.
void register_colour_picker_dialogs();

// The records of the picker's and My Stash's bodies, with the active tab's
// image record.
PickerRecords picker_records(Controller& c);

// The body of the open dialog's kind, once per frame after its set-up.
void dialog_body(o_messageBox& d, Controller& c, const DialogMouse& m);

}  // namespace tavrin
