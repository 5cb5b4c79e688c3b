#pragma once
// Finding the first stitch of the active tab that is not a DMC thread colour,
// and the first pixel of the full-stitch layer that is not a full stitch.
#include <array>

#include "image/image_state.hpp"
#include "palette/catalogue.hpp"

namespace tavrin {

// [found (1 or 0), x, y]; [0, -1, -1] when nothing is found.
using PixelSearchResult = std::array<double, 3>;
inline constexpr PixelSearchResult kNothingFound{0, -1, -1};

// Searches the current layer buffers in the order full, quarter, back
// stitches; (x, y) is the stitch of the first fully opaque pixel whose colour
// is not a catalogue thread (layer pixels divided by 1, 2 and 8). A missing,
// empty or short layer is skipped.
PixelSearchResult image_find_non_dmc_pixels(ImageTab& tab, const CatalogueState& catalogue);
// The first pixel of the full-stitch layer whose alpha is not 255, in that
// layer's pixels.
PixelSearchResult image_find_transparent_pixels(ImageTab& tab);

}  // namespace tavrin
