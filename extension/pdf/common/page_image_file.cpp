/*
 * Stores page pictures as a small header of 32-bit numbers followed by RGBA rows, and reads them
 * back. Writing expands RGB to RGBA chunk by chunk into a temporary file, which takes its final
 * name only after every write and the close have succeeded. Reading lets the shared page reader
 * fill a buffer and then parses that buffer in memory. Naming and clearing use the same extension
 * macro, so a clear removes the named pages along with other files of that ending.
 */
#include "pdf/common/page_image_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "api/pdf.h"
#include "core/args.hpp"
#include "page_image/page_image_reader.hpp"

namespace tavrin::ext::pdf {
namespace {

// write may take fewer bytes than asked or be interrupted by a signal, so this loops until all are
// out. On false, errno holds the cause.
bool write_all(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, and the caller would otherwise report a stale one.
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string PageImageName(const std::string& folder, int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, TAVRIN_PDF_PAGE_FILE_PREFIX "%04d" TAVRIN_PDF_PAGE_FILE_EXTENSION, index);
  return folder + "/" + name;
}

bool WriteRawRgbFile(const std::string& path, const uint8_t* rgb, size_t rgbBytes, int32_t width, int32_t height) {
  const bool fits = picture_size_ok(width, height) && rgb != nullptr;
  // The product is formed only for accepted sizes.
  const size_t pixels = fits ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  if (!fits || rgbBytes < pixels * 3) {
    errno = EINVAL;
    return false;
  }
  // The same folder means the same file system, which rename needs to replace path in one step.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  uint8_t header[TAVRIN_PDF_PAGE_FILE_HEADER_SIZE];
  block_put<int32_t>(header, TAVRIN_PDF_PAGE_FILE_WIDTH, width);
  block_put<int32_t>(header, TAVRIN_PDF_PAGE_FILE_HEIGHT, height);
  block_put<int32_t>(header, TAVRIN_PDF_PAGE_FILE_BYTES_PER_PIXEL, TAVRIN_PDF_PAGE_FILE_PIXEL_SIZE);
  bool ok = write_all(fd, header, sizeof header);
  // Rows go out in chunks of about 4 MiB, so no second whole-page copy is held.
  const size_t row_pixels = static_cast<size_t>(width);
  // A width of 1000 gives 4194304 / 4000 = 1048 rows; a row above 4 MiB still goes out alone.
  const size_t rows_per_chunk = std::max<size_t>(1, (size_t{4} << 20) / (row_pixels * 4));
  std::vector<uint8_t> chunk;
  for (size_t row = 0; ok && row < static_cast<size_t>(height); row += rows_per_chunk) {
    const size_t rows = std::min(rows_per_chunk, static_cast<size_t>(height) - row);
    chunk.resize(rows * row_pixels * 4);
    const uint8_t* s = rgb + row * row_pixels * 3;
    uint8_t* d = chunk.data();
    for (size_t i = 0; i < rows * row_pixels; ++i, s += 3, d += 4) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    }
    ok = write_all(fd, chunk.data(), chunk.size());
  }
  // Saved now, because close and unlink may overwrite errno.
  int error = ok ? 0 : errno;
  // close can report a delayed write error, so it counts as a failure, but an earlier error is
  // kept.
  if (::close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    errno = error;  // the cause, for the caller's message
  }
  return ok;
}

bool ParsePageImageFile(const uint8_t* data, size_t length, PageImage& out, std::string* error) {
  page_image::PageHeader h;
  // A refused file leaves out unchanged.
  if (!page_image::check_page_header(data, length, h, error)) return false;
  out.width = static_cast<int32_t>(h.width);
  out.height = static_cast<int32_t>(h.height);
  out.rgba.assign(data + TAVRIN_PDF_PAGE_FILE_PIXELS, data + length);
  return true;
}

bool ReadPageImageFile(const std::string& path, PageImage& out, std::string* error) {
  std::vector<uint8_t> bytes;
  page_image::PageHeader h;
  const bool read = page_image::read_page_file(
      path,
      [&bytes](size_t size) {
        bytes.resize(size);
        return bytes.data();
      },
      h, error);
  return read && ParsePageImageFile(bytes.data(), bytes.size(), out, error);
}

void ClearPageImages(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dfd = ::dirfd(dir);
  const std::string tail = TAVRIN_PDF_PAGE_FILE_EXTENSION;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // The size test comes first, as the subtraction would wrap for a shorter name.
    if (name.size() < tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) continue;
    struct stat st {};
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    ::unlinkat(dfd, name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace tavrin::ext::pdf
