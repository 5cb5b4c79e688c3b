#pragma once
// Opening and closing the dialog o_messageBox. Until dialogs are built, no
// dialog opens.
#include <string>

#include "dialogs/kinds.hpp"

namespace tavrin {

struct Controller;

// Opens the dialog of the kind with the text ("#" a line break).
void show_message_box(Controller& c, const std::string& text, DialogKind kind);
// Closes every open dialog and its buttons.
void message_box_destroy(Controller& c);
// Whether a dialog of the kind is open.
bool message_box_exists(Controller& c, DialogKind kind);

}  // namespace tavrin
