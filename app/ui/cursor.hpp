#pragma once
#include "ui/button_ids.hpp"

// The custom cursor: screens ask for a cursor type by number in every pass
// in which it applies; the system cursor or a picture at the pointer shows,
// and the controller's countdown restores the default arrow after the last
// request.
namespace tavrin {

struct Controller;

// Types 0-14 and 16-19; any other number changes nothing.
void change_cursor(Controller& c, int type);
// Whether the first toolbar button with the id is drawn at full strength
// (enabled); false without such a button.
bool check_associated_button_image_alpha(ButtonId id);

// The pointing hand over a clickable control.
inline constexpr int kCursorHand = 17;

// Passes the system cursor stays hidden after the last request.
inline constexpr double kCursorHoldPasses = 5;

}  // namespace tavrin
