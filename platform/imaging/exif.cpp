// The orientation tag of an EXIF block. Every offset is checked against the
// block's size before it is read.
#include <cstring>

#include "imaging/readers.hpp"

namespace tavrin::platform::imaging::detail {

int exif_orientation(const uint8_t* data, std::size_t size) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  if (size < 8) return 1;
  const bool big = data[0] == 'M' && data[1] == 'M';
  if (!big && !(data[0] == 'I' && data[1] == 'I')) return 1;
  auto u16 = [&](std::size_t at) {
    return static_cast<uint32_t>(big ? data[at] << 8 | data[at + 1] : data[at + 1] << 8 | data[at]);
  };
  auto u32 = [&](std::size_t at) { return big ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at); };
  if (u16(2) != 42) return 1;
  const std::size_t ifd = u32(4);
  if (ifd > size - 2) return 1;
  const std::size_t entries = u16(ifd);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = ifd + 2 + 12 * i;
    if (at > size - 12) return 1;
    if (u16(at) != 0x0112) continue;
    const uint32_t type = u16(at + 2), count = u32(at + 4);
    if (type != 3 || count != 1) return 1;  // SHORT, one value
    const uint32_t value = u16(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

}  // namespace tavrin::platform::imaging::detail
