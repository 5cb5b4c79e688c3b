#pragma once
// Keeping the Edit Colors palette list and the intermediate layers in step:
// pruning colours no stitch carries, and remapping the layers to the list.
#include <string>

#include "image/image_state.hpp"
#include "rt/files.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

// Refreshes the pixel copies of the intermediate layers from their surfaces,
// then drops every palette entry whose colour no pixel with alpha other than
// 0 carries. Entries that share a colour that occurs all stay.
void image_prune_duplicate_centroids(ImageTab& tab);
// The same pruning against the pixel copies as they are, for a caller whose
// copies already hold the surfaces' pixels (a copy missing or not of its
// surface's size is still read from the surface).
void image_prune_centroids_to_pixel_copies(ImageTab& tab);
// Writes the palette list's colours to `folder` + "centroid_colors.bin" and
// remaps each intermediate layer's pixel copy to them into its surface. A
// failed write or remap shows the toast "Failed to simplify color palette"
// and stops there. An empty list changes nothing.
void image_execute_centroids(ImageTab& tab, UiState& ui, const std::string& folder = rt::working_directory());

}  // namespace tavrin
