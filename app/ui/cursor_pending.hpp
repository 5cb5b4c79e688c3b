#pragma once
// The pointer of the current frame (the widgets' cursor service).
namespace tavrin {

struct Controller;

// Type 17: the hand that every clickable button shows on hover.
inline constexpr int kCursorHand = 17;
// Shows the program's pointer of that type for this frame.
void change_cursor(Controller& c, int type);

}  // namespace tavrin
