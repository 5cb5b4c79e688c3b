#pragma once
// The image tab's Add Text tool, chosen by its key or its palette button.
namespace tavrin {

struct Controller;

// Puts down what floats on the active image tab and opens the Add Text
// dialog; the tool stays.
void image_choose_add_text(Controller& c);

}  // namespace tavrin
