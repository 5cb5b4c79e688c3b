#pragma once
// Build-tab commands that other screens call.
namespace tavrin {

struct Controller;

// Turns the active build tab's fabric padding on or off.
void build_toggle_padding(Controller& c);

}  // namespace tavrin
