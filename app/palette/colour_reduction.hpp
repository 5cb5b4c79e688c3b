#pragma once
// Colour reduction of the Edit Colors preview: the three intermediate layers
// reduced to a palette by the extension library, and the tab's palette list.
#include "colorpicker/colour_picker_state.hpp"
#include "image/image_state.hpp"

namespace tavrin {

// Reduces the opaque pixels of the active tab's intermediate surfaces to at
// most `count` colours (DMC threads with useDmc, stash threads substituted
// with both options), recolours the surfaces and rebuilds the palette list
// with one entry {"color", "name", "subText"} per colour. When the library
// refuses, the list stays empty, the surfaces keep their pixels and the debug
// output gets "Failed to generate centroids.".
void image_generate_centroids(ImageTab& tab, const ColourPickerState& picker, double count, bool useDmc,
                              bool allowSubstitutes);
// The same reduction of pixels the intermediate surfaces' pixel copies already
// hold (a copy missing or not of its surface's size is read from the surface
// first): the copies are reduced in place and the result written into the
// surfaces. False when the library refuses; the surfaces are then
// untouched.
bool image_generate_centroids_in_pixel_copies(ImageTab& tab, const ColourPickerState& picker, double count,
                                              bool useDmc, bool allowSubstitutes);

// Stash status text of a record's status (0 none, 1 "in stash", 2 "not in
// stash", 3 "sub from stash"; clamped to 0..3, fraction dropped).
const char* centroid_status_text(double status);

}  // namespace tavrin
