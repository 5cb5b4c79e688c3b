// PNG decoding with libpng. libpng reports errors by longjmp to the setjmp in
// the calling member function; those functions keep no objects with
// destructors on their own stack, and everything allocated lives in members.
#include <csetjmp>
#include <png.h>

#include "imaging/readers.hpp"

namespace tavrin::platform::imaging::detail {
namespace {

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

class PngReader final : public PictureReader {
 public:
  explicit PngReader(std::FILE* file) : file_(file) {}
  ~PngReader() override {
    if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
    std::fclose(file_);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool start() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (png_ == nullptr) return false;
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, file_);
    png_read_info(png_, info_);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &data, &length) != 0 && data != nullptr) {
      profile_.assign(data, data + length);
    }
    return true;
  }

 private:
  bool decode(Frame& out) override {
    if (setjmp(png_jmpbuf(png_))) return false;
    const png_byte colourType = png_get_color_type(png_, info_);
    const bool colour = (colourType & PNG_COLOR_MASK_COLOR) != 0;
    png_set_expand(png_);  // palette to RGB, low bit depths to 8, tRNS to alpha
    png_set_scale_16(png_);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png_, info_, PNG_INFO_tRNS) == 0) {
      png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    const std::size_t channels = colour ? 4 : 2;
    if (png_get_rowbytes(png_, info_) != width_ * channels) return false;
    out.width = width_;
    out.height = height_;
    out.layout = colour ? Layout::Rgba8 : Layout::GrayAlpha8;
    out.pixels.resize(std::size_t{width_} * height_ * channels);
    rows_.resize(height_);
    for (uint32_t y = 0; y < height_; ++y) rows_[y] = out.pixels.data() + std::size_t{y} * width_ * channels;
    png_read_image(png_, rows_.data());
    return true;
  }

  std::FILE* file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::vector<png_bytep> rows_;
};

}  // namespace

std::unique_ptr<PictureReader> open_png(std::FILE* file) {
  auto reader = std::make_unique<PngReader>(file);
  if (!reader->start()) return nullptr;
  return reader;
}

}  // namespace tavrin::platform::imaging::detail
