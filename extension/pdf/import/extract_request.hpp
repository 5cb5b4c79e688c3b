#pragma once
// The ExtractPdfImagesRequest block: path, page count N, N page flags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::ext::pdf {

struct ExtractRequest {
  std::string path;
  std::string folder;           // up to the last "/" or "\", or "."
  std::vector<int32_t> pages;   // selected pages counted from 1; empty: mode 1
};

// Reads a request of at most `length` bytes (SIZE_MAX when the caller gave no
// size). Refuses a path without its 0 byte within 4097 bytes, an empty path,
// an N outside 0 .. 1,000,000 and a block shorter than its flags.
bool ParseExtractRequest(const uint8_t* data, size_t length, ExtractRequest& out);

}  // namespace tavrin::ext::pdf
