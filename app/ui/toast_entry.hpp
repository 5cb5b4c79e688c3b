#pragma once
// The toast line's entry point, as the dialogs call it.
#include <string>

namespace tavrin {

struct Controller;

// Shows the message on the toast line for the time in drawing passes.
void display_toast_message(Controller& c, const std::string& message, double time);

}  // namespace tavrin
