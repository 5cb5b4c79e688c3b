// JPEG decoding with libjpeg-turbo (baseline, progressive and arithmetic
// coded). libjpeg reports errors through error_exit, which longjmps to the
// setjmp in the calling member function; those functions keep no objects with
// destructors on their own stack. Warnings (corrupt or truncated entropy
// data) count as errors: such a file is damaged.
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include "imaging/readers.hpp"

namespace tavrin::platform::imaging::detail {
namespace {

// libjpeg knows only the jpeg_error_mgr pointer. Since mgr is the first member, jpeg_fail can cast
// that pointer back to the whole trap and reach the jump buffer, so mgr must stay first.
struct ErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }

// libjpeg passes level -1 for warnings and 0 or more for trace messages, so warnings end the
// decoding and traces are ignored.
void jpeg_message(j_common_ptr info, int level) {
  if (level < 0) jpeg_fail(info);
}

void jpeg_quiet(j_common_ptr) {}

class JpegReader final : public PictureReader {
 public:
  // Takes ownership of file. The error handlers are installed before any other libjpeg call,
  // because jpeg_std_error's default error_exit ends the process.
  explicit JpegReader(std::FILE* file) : file_(file) {
    info_.err = jpeg_std_error(&trap_.mgr);
    trap_.mgr.error_exit = jpeg_fail;
    trap_.mgr.emit_message = jpeg_message;
    trap_.mgr.output_message = jpeg_quiet;
  }
  ~JpegReader() override {
    // Set only after jpeg_create_decompress has returned; before that there is no decompressor to
    // destroy.
    if (created_) jpeg_destroy_decompress(&info_);
    std::free(icc_);
    std::fclose(file_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  bool start() {
    // Each member function that calls libjpeg sets the jump target anew, since a jump into a
    // function that has already returned is undefined.
    if (setjmp(trap_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    jpeg_stdio_src(&info_, file_);
    // Markers are kept only if asked for before the header is read. 0xFFFF exceeds the longest
    // possible marker payload, so none is cut short.
    jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
    width_ = info_.image_width;
    height_ = info_.image_height;
    model_ = info_.num_components == 4 ? ColourModel::Cmyk
             : info_.num_components == 1 ? ColourModel::Grey
                                         : ColourModel::Rgb;
    inverted_ = model_ == ColourModel::Cmyk && info_.saw_Adobe_marker;
    for (jpeg_saved_marker_ptr m = info_.marker_list; m != nullptr; m = m->next) {
      if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
        orientation_ = exif_orientation(m->data, m->data_length);
        break;
      }
    }
    unsigned int length = 0;
    // libjpeg allocates the joined profile with malloc. Holding it in the member icc_ lets the
    // destructor free it even if an error jumps out of this function.
    if (jpeg_read_icc_profile(&info_, &icc_, &length) && icc_ != nullptr) profile_.assign(icc_, icc_ + length);
    return true;
  }

 private:
  bool decode(RowSink& sink, bool /*fullDepth: JPEG samples are 8-bit*/) override {
    if (setjmp(trap_.jump)) return false;
    Layout layout = Layout::Rgba8;
    if (info_.num_components == 3) {
      // libjpeg-turbo's extended colour space writes four bytes per pixel with alpha 0xFF, so
      // colour rows can go directly into the sink's memory.
      info_.out_color_space = JCS_EXT_RGBA;
    } else if (info_.num_components == 1) {
      info_.out_color_space = JCS_GRAYSCALE;
      layout = Layout::GrayAlpha8;
    } else if (info_.num_components == 4 &&
               (info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK)) {
      info_.out_color_space = JCS_CMYK;
      layout = Layout::Cmyk8;
    } else {
      return false;
    }
    jpeg_start_decompress(&info_);
    // The sink's rows are sized from the header's width and height; another output size would not
    // fit them.
    if (info_.output_width != width_ || info_.output_height != height_) return false;
    if (!sink.start(layout)) return false;
    const bool grey = layout == Layout::GrayAlpha8;
    if (grey) row_.resize(std::size_t{width_} * 4);
    while (info_.output_scanline < height_) {
      const uint32_t first = info_.output_scanline;
      // As many rows as libjpeg hands out at once, at most four.
      const uint32_t count = grey ? 1 : std::min<uint32_t>({4u, height_ - first, static_cast<uint32_t>(std::max(1, info_.rec_outbuf_height))});
      JSAMPROW rows[4];
      for (uint32_t i = 0; i < count; ++i) rows[i] = grey ? row_.data() : sink.row(first + i);
      // libjpeg may deliver fewer rows than requested. Only `got` rows are reported done, and the
      // next round asks the sink again for the others, starting at output_scanline.
      const uint32_t got = jpeg_read_scanlines(&info_, rows, count);
      if (got == 0) return false;
      for (uint32_t i = 0; i < got; ++i) {
        if (grey) {
          uint8_t* target = sink.row(first);
          for (uint32_t x = 0; x < width_; ++x) {
            // Grey samples are spread into grey and alpha pairs, alpha opaque: 10, 20 becomes 10,
            // 255, 20, 255.
            target[2 * x] = row_[x];
            target[2 * x + 1] = 0xFF;
          }
        }
        sink.done(first + i);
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
  // The reader owns the file from here, so a failed start also closes it when the reader is
  // destroyed.
  auto reader = std::make_unique<JpegReader>(file);
  if (!reader->start()) return nullptr;
  return reader;
}

}  // namespace tavrin::platform::imaging::detail
