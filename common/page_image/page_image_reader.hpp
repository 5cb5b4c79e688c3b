#pragma once
// The page image file of the PDF import as the extension library writes it and
// the program reads it (api/pdf.h): width, height and channel count as 32-bit
// little-endian numbers, then width x height pixels of 4 bytes R, G, B, A.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tavrin::page_image {

// What a file's header announces.
struct PageHeader {
  uint32_t width = 0, height = 0;
  uint64_t pixel_bytes = 0;  // 4 x width x height
};

// Checks a file's header against the size of the whole file (header: the
// file's first bytes, at least 12 of them when file_size is 12 or more; for a
// file held in memory, its bytes and length):
// both sides at least 1, fewer than 2^31 pixels and a size of exactly
// 12 + 4 x width x height bytes. The sides are read unsigned, so a negative
// side written as a signed number is refused as too large. The channel count
// is not looked at. On refusal *error (when given) says why.
bool check_page_header(const uint8_t* header, uint64_t file_size, PageHeader& out, std::string* error);

// Reads a page image file whole into the memory that allocate(file size)
// returns (null: refused). Only a regular file is read, and only after its
// header and its size on disk agree, so nothing large is allocated for a
// file that does not fit.
bool read_page_file(const std::string& path, const std::function<uint8_t*(std::size_t)>& allocate,
                    PageHeader& out, std::string* error);

}  // namespace tavrin::page_image
