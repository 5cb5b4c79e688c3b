#pragma once
// Finding the first stitch of the active tab that is not a DMC thread colour,
// and the first pixel of the full-stitch layer that is not a full stitch.
namespace tavrin {

struct Controller;

struct PixelSearchResult {
  bool found = false;
  double x = -1, y = -1;
  bool operator==(const PixelSearchResult&) const = default;
};

// Searches the current layer buffers in the order full, quarter, back
// stitches; (x, y) is the stitch of the first fully opaque pixel whose colour
// is not a catalogue thread (layer pixels divided by 1, 2 and 8). A missing,
// empty or short layer is skipped; nothing found gives {false, -1, -1}.
PixelSearchResult image_find_non_dmc_pixels(Controller& c);
// The first pixel of the full-stitch layer whose alpha is not 255, in that
// layer's pixels; {false, -1, -1} when there is none.
PixelSearchResult image_find_transparent_pixels(Controller& c);

}  // namespace tavrin
