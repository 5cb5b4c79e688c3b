#pragma once
// The progress and preview images of a build tab: the whole chart at 8
// pixels per stitch, for the zoomable views.
namespace tavrin {

struct Controller;

// Each does nothing while its surface exists; after a build it fits the
// zoomable view to the image and clears the pan offsets.
void build_image_progress(Controller& c);
void build_image_preview(Controller& c);

}  // namespace tavrin
