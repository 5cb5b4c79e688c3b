#pragma once
// The Add Text dialog's font chooser: the rows of the catalogue in force,
// each TrueType name in its own face (loaded the first time its row comes
// into view), scrolled by the wheel and a handle on the right edge.
#include "dialogs/message_box.hpp"

namespace tavrin {

struct AddTextState;
struct ColourSchemeState;

// Game data of the list.
inline constexpr const char* kSpriteAddTextScrollHandle = "spr_add_text_scroll_handle";  // 79 x 19, 3 frames
// The face that shows a row without a file (the library's own block face).
inline constexpr const char* kAddTextBlockFaceFile = "Silkscreen.ttf";

// One frame of the list framed from (x, y), w by h pixels; pressed and held
// are the left button's flags of the frame. True only in the frame in which a
// click selected another row.
bool show_message_box_add_text_font_list(AddTextState& s, const ColourSchemeState& schemes,
                                         MessageBoxState& d, double x, double y, double w, double h,
                                         bool pressed, bool held);

}  // namespace tavrin
