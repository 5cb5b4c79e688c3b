#pragma once
// The progress and preview images of a build tab: the whole chart at 8
// pixels per stitch, for the zoomable views.
namespace tavrin {

struct BuildTab;
struct UiTab;

// Each does nothing while its surface exists; after a build it fits the
// zoomable view to the image and clears the pan offsets.
void build_image_progress(BuildTab& t, const UiTab& u);
void build_image_preview(BuildTab& t, const UiTab& u);

}  // namespace tavrin
