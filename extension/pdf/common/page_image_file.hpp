#pragma once
// The page image file of the PDF import (PDF0000.bin onwards): s32 width,
// s32 height, s32 4, then RGBA pixels with alpha 255, rows top to bottom.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::ext::pdf {

// RGB page image: width x height x 3 bytes, rows top to bottom.
struct RgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// folder + "/PDF" + index with at least four digits + ".bin".
std::string PageImageName(const std::string& folder, int32_t index);

// Writes the file under a temporary name in the same folder, in row chunks,
// and renames it into place: a failed write leaves no file and keeps an older
// one. Refuses sizes below 1 and pictures of 2^31 pixels or more, and an RGB
// array shorter than width x height x 3. A failed write leaves its cause in
// errno.
bool WriteRawRgbFile(const std::string& path, const uint8_t* rgb, size_t rgbBytes, int32_t width, int32_t height);

// What a reader gets back: the RGBA pixels.
struct PageImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Checks a whole file in memory with the shared page image reader
// (page_image/page_image_reader.hpp) and copies its pixels out.
bool ParsePageImageFile(const uint8_t* data, size_t length, PageImage& out, std::string* error);
bool ReadPageImageFile(const std::string& path, PageImage& out, std::string* error);

// Deletes every "*.bin" entry of folder that is not a folder (links are
// removed themselves, never followed). Failures are ignored.
void ClearPageImages(const std::string& folder);

}  // namespace tavrin::ext::pdf
