#pragma once
// The panel modes of the image tab the command buttons switch: each enters its
// mode, or leaves it when it is on.
namespace tavrin {

struct Controller;

// Export Chart.
void image_toggle_export_chart(Controller& c);
// Export Image.
void image_toggle_export_png(Controller& c);
// Edit Colors.
void image_toggle_edit_colors(Controller& c);
// Sharpen.
void image_toggle_sharpen(Controller& c);
// Crop; with preset the crop rectangle starts inset.
void image_toggle_crop(Controller& c, bool preset);
// Brightness.
void image_toggle_brightness(Controller& c);
// Resample.
void image_toggle_resample(Controller& c);
// Resize Image.
void image_toggle_resize_image(Controller& c);
// Resize Canvas.
void image_toggle_resize_canvas(Controller& c);
// Rename: asks for the project's new name.
void image_toggle_rename(Controller& c);
// Saturation.
void image_toggle_saturation(Controller& c);
// Preview.
void image_toggle_preview(Controller& c);

}  // namespace tavrin
