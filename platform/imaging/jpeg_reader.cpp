// JPEG decoding with libjpeg. libjpeg reports errors through error_exit,
// which longjmps to the setjmp in the calling member function; those
// functions keep no objects with destructors on their own stack. Warnings
// (corrupt or truncated entropy data) count as errors: such a file is damaged.
#include <csetjmp>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include "imaging/readers.hpp"

namespace tavrin::platform::imaging::detail {
namespace {

struct ErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }

void jpeg_message(j_common_ptr info, int level) {
  if (level < 0) jpeg_fail(info);
}

void jpeg_quiet(j_common_ptr) {}

class JpegReader final : public PictureReader {
 public:
  explicit JpegReader(std::FILE* file) : file_(file) {
    info_.err = jpeg_std_error(&trap_.mgr);
    trap_.mgr.error_exit = jpeg_fail;
    trap_.mgr.emit_message = jpeg_message;
    trap_.mgr.output_message = jpeg_quiet;
  }
  ~JpegReader() override {
    if (created_) jpeg_destroy_decompress(&info_);
    std::free(icc_);
    std::fclose(file_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  bool start() {
    if (setjmp(trap_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    jpeg_stdio_src(&info_, file_);
    jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
    width_ = info_.image_width;
    height_ = info_.image_height;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&info_, &icc_, &length) && icc_ != nullptr) profile_.assign(icc_, icc_ + length);
    return true;
  }

 private:
  bool decode(Frame& out) override {
    if (setjmp(trap_.jump)) return false;
    if (info_.num_components == 3) {
      info_.out_color_space = JCS_EXT_RGBA;
    } else if (info_.num_components == 1) {
      info_.out_color_space = JCS_GRAYSCALE;
    } else {
      return false;
    }
    jpeg_start_decompress(&info_);
    const bool grey = info_.out_color_components == 1;
    if (info_.output_width != width_ || info_.output_height != height_) return false;
    out.width = width_;
    out.height = height_;
    out.layout = grey ? Layout::GrayAlpha8 : Layout::Rgba8;
    out.pixels.resize(std::size_t{width_} * height_ * (grey ? 2 : 4));
    if (grey) row_.resize(width_);
    while (info_.output_scanline < height_) {
      uint8_t* target = out.pixels.data() + std::size_t{info_.output_scanline} * width_ * (grey ? 2 : 4);
      JSAMPROW row = grey ? row_.data() : target;
      if (jpeg_read_scanlines(&info_, &row, 1) != 1) return false;
      if (grey) {
        for (uint32_t x = 0; x < width_; ++x) {
          target[2 * x] = row_[x];
          target[2 * x + 1] = 0xFF;
        }
      }
    }
    jpeg_finish_decompress(&info_);
    return true;
  }

  std::FILE* file_;
  ErrorTrap trap_{};
  jpeg_decompress_struct info_{};
  bool created_ = false;
  JOCTET* icc_ = nullptr;
  std::vector<JSAMPLE> row_;
};

}  // namespace

std::unique_ptr<PictureReader> open_jpeg(std::FILE* file) {
  auto reader = std::make_unique<JpegReader>(file);
  if (!reader->start()) return nullptr;
  return reader;
}

}  // namespace tavrin::platform::imaging::detail
