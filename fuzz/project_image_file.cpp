// The image project file reader and its checks on arbitrary bytes: a file is
// refused or read whole, and what was read is written and read back the same.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "lib/owned.hpp"
#include "project/chunk_file.hpp"
#include "project/image_file.hpp"
#include "rt/buffer.hpp"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageFileContents c;
  if (!image_read_file(std::span(data, size), program_file_version(), c).empty()) return 0;
  const ImageMeta& m = c.meta;
  if (rt::buffer_get_size(c.buff_main_stitch) != int64_t{4} * m.mainWidth * m.mainHeight) std::abort();
  ImageSaveRequest r{c.buff_main_stitch, c.buff_partial_stitch, c.buff_back_stitch, m.toggleGrid, m.mainWidth,
                     m.mainHeight, -1, -1, -1, -1, m.colourLeft, m.colourRight, m.dropperColors};
  Owned<rt::Buffer> file = image_file_bytes(r);
  ImageFileContents again;
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(file));
  if (!image_read_file(std::span(p, static_cast<size_t>(rt::buffer_get_size(file))), program_file_version(), again).empty())
    std::abort();
  if (again.meta.dropperColors != m.dropperColors || again.meta.colourRight != m.colourRight) std::abort();
  return 0;
}
