#pragma once
// Chart capture entry points the image editing tools call, pending until
// chart capture is built.
namespace tavrin {

struct Controller;

// Frees the active tab's capture surfaces, buffers and capture history.
void image_capture_clear_resources(Controller& c);

}  // namespace tavrin
