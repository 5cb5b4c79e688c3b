#pragma once
// What a picture file declares about itself, read without decoding it, and
// its pixels read straight into a buffer.
#include <string>

#include "rt/handles.hpp"

namespace rt {

// The pixel size in a picture file's header; false when it is not a picture
// sprite_add reads.
bool image_file_size(const std::string& path, int& w, int& h);

// The picture's pixels as sprite_add reads them (sRGB, upright, straight
// alpha), RGBA rows top to bottom, in a new fixed buffer of w x h x 4 bytes;
// none, with w and h 0, when it cannot be read (or is larger than a surface
// may be). The decoder writes into the buffer's memory, so a large picture
// costs no copy on its way in.
Buffer picture_load(const std::string& path, int& w, int& h);

}  // namespace rt
