#pragma once
// The travelling gaps of the selection and wand borders.
namespace tavrin {

struct Controller;

// Pixels between two gaps at the stitch scale: at least 10.
double overlay_gap_spacing(double scale);
// The gaps' phase one frame on: 0 .. spacing, then 0 again.
double overlay_next_phase(double phase, double spacing);
// Gives a floating wand region new picture buffers from its pictures (the
// old ones freed unless the clipboard holds them).
void image_wand_refresh_picture_buffers(Controller& c);

}  // namespace tavrin
