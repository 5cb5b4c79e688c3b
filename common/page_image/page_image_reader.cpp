/*
 * Loads a picture file whole into memory the caller provides, applying one header check twice: to
 * the first bytes and the size on disk before allocating, then to the buffer once it is filled.
 * The descriptor is closed on every return after a successful open, and out is written only once
 * everything has passed.
 */
#include "page_image/page_image_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "api/pdf.h"

namespace tavrin::page_image {
namespace {

constexpr uint64_t kMaxPixels = (uint64_t{1} << 31) - 1;

uint32_t u32_at(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool fail(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

bool check_page_header(const uint8_t* header, uint64_t file_size, PageHeader& out, std::string* error) {
  if (header == nullptr || file_size < TAVRIN_PDF_PAGE_FILE_HEADER_SIZE) return fail(error, "file too short for its header");
  const uint32_t w = u32_at(header + TAVRIN_PDF_PAGE_FILE_WIDTH);
  const uint32_t h = u32_at(header + TAVRIN_PDF_PAGE_FILE_HEIGHT);
  // Widened to 64 bits before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and slip under
  // the limit.
  if (w == 0 || h == 0 || uint64_t{w} * h > kMaxPixels) return fail(error, "picture size out of range");
  const uint64_t bytes = uint64_t{w} * h * TAVRIN_PDF_PAGE_FILE_PIXEL_SIZE;
  // The subtraction cannot wrap, since shorter files were refused above; a 2 x 3 picture needs
  // exactly 24 bytes after the header.
  if (file_size - TAVRIN_PDF_PAGE_FILE_HEADER_SIZE != bytes) return fail(error, "file size does not match the picture size");
  out = {w, h, bytes};
  return true;
}

bool read_page_file(const std::string& path, const std::function<uint8_t*(std::size_t)>& allocate,
                    PageHeader& out, std::string* error) {
  // Without blocking, so a FIFO under the name cannot stall the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(error, "not a regular file");
  uint8_t header[TAVRIN_PDF_PAGE_FILE_HEADER_SIZE];
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
    return fail(error, "file too short for its header");
  PageHeader h;
  if (!check_page_header(header, static_cast<uint64_t>(st.st_size), h, error)) return false;
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  // A refusal after this point leaves the caller's buffer allocated and perhaps partly filled;
  // nothing here releases it.
  uint8_t* to = allocate(size);
  if (to == nullptr) return fail(error, "out of memory");
  std::memcpy(to, header, sizeof header);
  std::size_t done = sizeof header;
  while (done < size) {
    const ssize_t n = ::pread(fd, to + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early; that and a read error both leave done below size, reported
    // below as a short read.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != size) return fail(error, "short read");
  // A file that changed under the reader is refused like one that never fit.
  if (!check_page_header(to, size, h, error)) return false;
  out = h;
  return true;
}

}  // namespace tavrin::page_image
