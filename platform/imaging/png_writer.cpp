// PNG writing with libpng to a temporary file that replaces the target only
// once it is complete. libpng reports errors by longjmp to the setjmp in
// encode(), which keeps no objects with destructors on its stack.
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/imaging.hpp"

namespace tavrin::platform::imaging {
namespace {

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

// Lives in the caller of encode, outside the frame that longjmp returns to, so its destructor runs
// normally after an error.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  ~PngWrite() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

bool encode(PngWrite& w, std::FILE* file, uint32_t width, uint32_t height) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, file);
  png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  png_write_image(w.png, w.rows.data());
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

bool write_png_atomically(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  if (path.empty() || width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) return false;
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (w.png == nullptr) return false;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) return false;
  w.rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) {
    // The rows point into the caller's pixels without a copy. The cast is needed only because
    // libpng's row type is not const; writing does not change them.
    w.rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t{y} * width * 4);
  }

  std::string temp = path + ".tmp-XXXXXX";
  // mkostemp replaces the six X characters in temp itself, so temp then holds the real name. It
  // creates the file with mode 0600, which the fchmod below widens.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = encode(w, file, width, height);
  // `ok` stands last in these lines so that each step runs even after a failure. The order
  // matters: fflush hands stdio's buffer to the kernel, fsync puts it on disk, and fclose ends the
  // use of fd.
  ok = std::fflush(file) == 0 && ok;
  ok = ::fsync(fd) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  // Only a fully written file is renamed. Being in the same folder, it can replace the target in
  // one step.
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace tavrin::platform::imaging
