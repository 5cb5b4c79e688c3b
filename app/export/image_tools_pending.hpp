#pragma once
// Chart export entry points the image editing tools call, pending until
// chart export is built.
namespace tavrin {

struct Controller;

// Releases the active tab's export images (legend sheets, full sheet, pages).
void image_delete_export_chart(Controller& c);

}  // namespace tavrin
