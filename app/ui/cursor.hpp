#pragma once
#include "ui/button_ids.hpp"

// The custom cursor: screens ask for a cursor type by number in every pass
// in which it applies; the system cursor or a picture at the pointer shows,
// and the controller's countdown restores the default arrow after the last
// request.
namespace tavrin {

struct BuildTab;
struct ImageTab;

// Types 0-14 and 16-19; any other number changes nothing. Without a tab the
// pictures take their plain look; over an image tab the palette picker takes
// the added colour, the pencil and eraser the image tools' choice and the
// corner arrows their flip; over a build tab the pencil and eraser take the
// hovered stitch's state and the search its alpha.
void change_cursor(int type);
void change_cursor(int type, const ImageTab& tab);
void change_cursor(int type, const BuildTab& tab);
// Whether the first toolbar button with the id is drawn at full strength
// (enabled); false without such a button.
bool check_associated_button_image_alpha(ButtonId id);

// The pointing hand over a clickable control.
inline constexpr int kCursorHand = 17;

// Passes the system cursor stays hidden after the last request.
inline constexpr double kCursorHoldPasses = 5;

}  // namespace tavrin
