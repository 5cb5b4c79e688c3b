#pragma once
// What a picture file declares about itself, read without decoding it.
#include <string>

namespace rt {

// The pixel size in a picture file's header; false when it is not a picture
// sprite_add reads.
bool image_file_size(const std::string& path, int& w, int& h);

}  // namespace rt
