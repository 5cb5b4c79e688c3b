#pragma once
// Add Text entry points the image editing tools call, pending until the Add
// Text tool is built.
namespace tavrin {

struct Controller;

// Opens the Add Text dialog.
void show_message_box_create_add_text(Controller& c);

}  // namespace tavrin
