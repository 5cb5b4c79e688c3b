#pragma once
// The two image openers: a new tab from a picture, and from an image project
// file (project_files.hpp). Both act on the active slot `tabIndex`.
#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

// Makes the picture (a sprite, which the call deletes) the full-stitch layer
// of a new image tab, with empty quarter and back-stitch layers while it is at
// most 500 x 500. False, with the slot untouched, when the picture has 2^31
// pixels or more or its layer surfaces cannot be made.
bool image_import_file_from_sprite(Controller& c, rt::Sprite picture);

// Makes the picture's pixels (w x h RGBA in a buffer the call takes over) the
// full-stitch layer of a new image tab, as image_import_file_from_sprite
// does, without copying them. False, the buffer freed and the slot untouched,
// when the picture has 2^31 pixels or more or the buffer is not its size.
bool image_import_file_from_pixels(Controller& c, rt::Buffer pixels, int w, int h);

// A new surface of w x h pixels, every pixel colour 0 with alpha 0.
rt::Surface cleared_surface(int w, int h);

// Places the view of a just opened image tab: camera at the origin, the chart
// centred in the work area at zoom 1.
void image_place_new_view(Controller& c, int slot);

}  // namespace tavrin
