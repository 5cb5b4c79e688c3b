/*
 * Tells PNG from JPEG by a file's leading bytes and passes the open file to the matching decoder.
 * Rows then travel through a RowSink, whose start must come before row because it fixes the row
 * size. read_pixels supplies a sink that gathers them, without asking for full depth, into one
 * tightly packed Frame.
 */
#include <cstring>

#include "imaging/imaging.hpp"
#include "imaging/readers.hpp"

namespace tavrin::platform::imaging {
namespace {

// Collects the rows into a Frame.
class FrameSink final : public RowSink {
 public:
  FrameSink(Frame& out, uint32_t width, uint32_t height) : out_(out) {
    out_.width = width;
    out_.height = height;
  }
  bool start(Layout layout) override {
    out_.layout = layout;
    // An Rgba8 picture 100 pixels wide has a stride of 400, so row 3 begins at byte 1200.
    stride_ = std::size_t{out_.width} * bytes_per_pixel(layout);
    out_.pixels.resize(stride_ * out_.height);
    return true;
  }
  uint8_t* row(uint32_t y) override { return out_.pixels.data() + stride_ * y; }
  void done(uint32_t) override {}

 private:
  Frame& out_;
  std::size_t stride_ = 0;
};

}  // namespace

std::size_t bytes_per_pixel(Layout layout) {
  switch (layout) {
    case Layout::Rgba8:
    case Layout::Cmyk8:
      return 4;
    case Layout::GrayAlpha8:
      return 2;
    case Layout::Rgba16:
      return 8;
    case Layout::GrayAlpha16:
      return 4;
  }
  return 4;
}

std::unique_ptr<PictureReader> PictureReader::open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return nullptr;
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const bool png = got == 8 && std::memcmp(magic, kPng, 8) == 0;
  const bool jpeg = got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
  // The decoder expects the signature too, hence the rewind. Until a decoder takes the file over,
  // closing it falls to this function.
  if ((!png && !jpeg) || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return png ? detail::open_png(file) : detail::open_jpeg(file);
}

bool PictureReader::read_rows(RowSink& sink, bool fullDepth) {
  // Checked before decoding starts: 46341 x 46341 is 2147488281 pixels, just over the limit, and
  // is refused.
  return detail::frame_size_ok(width_, height_) && decode(sink, fullDepth);
}

bool PictureReader::read_pixels(Frame& out) {
  out = Frame{};
  FrameSink sink(out, width_, height_);
  // A failure part way empties the frame again, so no half-filled picture reaches the caller.
  if (model_ == ColourModel::Cmyk || !read_rows(sink, false)) {
    out = Frame{};
    return false;
  }
  return true;
}

}  // namespace tavrin::platform::imaging
