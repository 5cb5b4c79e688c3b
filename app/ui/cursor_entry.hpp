#pragma once
// The custom cursor's entry point, as the dialogs call it.
namespace tavrin {

struct Controller;

// Asks for the cursor of the type (17 the hand, 19 the text cursor).
void change_cursor(Controller& c, int type);

}  // namespace tavrin
