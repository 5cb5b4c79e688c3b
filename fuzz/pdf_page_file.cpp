// The page image file reader that the extension library and the program share,
// on arbitrary bytes: a file it accepts holds exactly the pixels its header
// announces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pdf/common/page_image_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrin::ext::pdf::PageImage img;
  if (!tavrin::ext::pdf::ParsePageImageFile(data, size, img, nullptr)) return 0;
  if (img.width < 1 || img.height < 1 || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4 ||
      img.rgba.size() + 12 != size)
    std::abort();
  return 0;
}
