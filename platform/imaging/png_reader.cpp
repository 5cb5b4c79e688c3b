// PNG decoding with libpng. libpng reports errors by longjmp to the setjmp in
// the calling member function; those functions keep no objects with
// destructors on their own stack, and everything allocated lives in members.
#include <csetjmp>
#include <cstring>
#include <png.h>

#include "imaging/readers.hpp"

namespace tavrin::platform::imaging::detail {
namespace {

// libpng requires its error handler not to return; this one jumps to the setjmp made last through
// png_jmpbuf.
[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

class PngReader final : public PictureReader {
 public:
  explicit PngReader(std::FILE* file) : file_(file) {}
  ~PngReader() override {
    // A failed start can leave png_ set without info_, so each is handled separately.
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
    // Must precede the first libpng call that can fail by jumping. The two create calls above
    // report failure by returning null instead.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, file_);
    png_read_info(png_, info_);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    model_ = (png_get_color_type(png_, info_) & PNG_COLOR_MASK_COLOR) != 0 ? ColourModel::Rgb : ColourModel::Grey;
    deep_ = png_get_bit_depth(png_, info_) == 16;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &data, &length) != 0 && data != nullptr) {
      // The profile bytes belong to info_, so they are copied to outlive it.
      profile_.assign(data, data + length);
    }
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    if (png_get_eXIf_1(png_, info_, &exifLength, &exif) != 0 && exif != nullptr) {
      orientation_ = exif_orientation(exif, exifLength);
    }
    return true;
  }

 private:
  bool decode(RowSink& sink, bool fullDepth) override {
    if (setjmp(png_jmpbuf(png_))) return false;
    const png_byte colourType = png_get_color_type(png_, info_);
    const bool colour = (colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool deep = fullDepth && deep_;
    png_set_expand(png_);  // palette to RGB, low bit depths to 8, tRNS to alpha
    if (deep) {
      png_set_swap(png_);  // 16-bit samples in the machine's byte order
    } else {
      png_set_scale_16(png_);
    }
    // Opaque alpha is added only where the expansion above yields none. A palette picture with
    // tRNS already becomes RGBA, and a filler on top would not suit the four-sample layout.
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png_, info_, PNG_INFO_tRNS) == 0) {
      png_set_add_alpha(png_, deep ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png_);
    // Applies the transformations requested so far, so it must follow them all and come before
    // png_get_rowbytes, which then reports the converted row size.
    png_read_update_info(png_, info_);
    const Layout layout = colour ? (deep ? Layout::Rgba16 : Layout::Rgba8) : (deep ? Layout::GrayAlpha16 : Layout::GrayAlpha8);
    const std::size_t stride = std::size_t{width_} * bytes_per_pixel(layout);
    // Guards the sink's memory: libpng writes whole rows, so its row size must equal the layout's.
    // 100 pixels of 16-bit RGBA need 800 bytes.
    if (png_get_rowbytes(png_, info_) != stride) return false;
    if (!sink.start(layout)) return false;
    // png_set_interlace_handling returns 1 for a plain picture and 7 for an Adam7 one. Plain rows
    // are decoded directly into the sink.
    if (passes == 1) {
      for (uint32_t y = 0; y < height_; ++y) {
        png_read_row(png_, sink.row(y), nullptr);
        sink.done(y);
      }
    } else {
      // Interlaced rows are complete only after the last pass.
      whole_.resize(stride * height_);
      rows_.resize(height_);
      for (uint32_t y = 0; y < height_; ++y) rows_[y] = whole_.data() + stride * y;
      png_read_image(png_, rows_.data());
      for (uint32_t y = 0; y < height_; ++y) {
        std::memcpy(sink.row(y), rows_[y], stride);
        sink.done(y);
      }
    }
    return true;
  }

  std::FILE* file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::vector<png_byte> whole_;
  std::vector<png_bytep> rows_;
};

}  // namespace

// Takes over the file: the reader closes it on destruction, also when start fails.
std::unique_ptr<PictureReader> open_png(std::FILE* file) {
  auto reader = std::make_unique<PngReader>(file);
  if (!reader->start()) return nullptr;
  return reader;
}

}  // namespace tavrin::platform::imaging::detail
