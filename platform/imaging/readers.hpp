#pragma once
// The format-specific readers behind PictureReader::open. Each takes over the
// open file (closing it in every case) positioned at its start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "imaging/imaging.hpp"

namespace tavrin::platform::imaging::detail {

std::unique_ptr<PictureReader> open_png(std::FILE* file);
std::unique_ptr<PictureReader> open_jpeg(std::FILE* file);

// The Orientation tag (1 to 8) of an EXIF block: a TIFF header and IFD0,
// optionally after "Exif\0\0". 1 when the block holds no valid one.
int exif_orientation(const uint8_t* data, std::size_t size);

// Pictures of 2^31 pixels or more are refused.
inline bool frame_size_ok(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width * height < (uint64_t{1} << 31);
}

}  // namespace tavrin::platform::imaging::detail
