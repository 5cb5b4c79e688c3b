#include <cstring>

#include "imaging/imaging.hpp"
#include "imaging/readers.hpp"

namespace tavrin::platform::imaging {

std::unique_ptr<PictureReader> PictureReader::open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return nullptr;
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = got == 8 && std::memcmp(magic, kPng, 8) == 0;
  const bool jpeg = got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
  if ((!png && !jpeg) || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return png ? detail::open_png(file) : detail::open_jpeg(file);
}

bool PictureReader::read_pixels(Frame& out) {
  out = Frame{};
  if (!detail::frame_size_ok(width_, height_) || !decode(out)) {
    out = Frame{};
    return false;
  }
  return true;
}

}  // namespace tavrin::platform::imaging
