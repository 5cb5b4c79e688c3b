#pragma once
// Flip and rotate of an image tab's whole chart, each one undo step.
#include <cstdint>

namespace tavrin {

struct ExportTab;
struct ImageTab;
struct ProjectTab;

// false mirrors left to right, true top to bottom.
void image_flip(ImageTab& tab, bool vertical);
// false turns a quarter turn clockwise, true counter-clockwise; the view is
// fitted again (the project and export tabs as for image_reset_view).
void image_rotate(ImageTab& tab, ProjectTab& project, const ExportTab& exports, bool counterClockwise);

// The pixel permutations on w x h layers of 4-byte pixels (rows top to
// bottom): dst gets the transformed picture (h x w for a turn). An empty
// pixel (alpha 0) becomes all zero bytes; every other pixel arrives unchanged.
enum class LayerTransform { FlipX, FlipY, RotateCw, RotateCcw };
void transform_layer_pixels(const uint32_t* src, uint32_t* dst, int w, int h, LayerTransform t);

}  // namespace tavrin
