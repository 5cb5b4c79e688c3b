#include "project/file_copy.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace tavrin {

namespace {

constexpr uintptr_t kPage = 4096;
// Copies closer than this past their source (modulo a page) are the slow ones.
constexpr uintptr_t kSlowDistance = 32;
// The window: a whole number of pages, so that its distance to the file's
// bytes stays the same from one piece to the next, and small enough to stay
// in the cache between its two copies.
constexpr std::size_t kWindowBytes = std::size_t{256} << 10;
// Shorter copies go straight, whatever their distance.
constexpr std::size_t kWindowFrom = std::size_t{64} << 10;

bool pread_all(int fd, uint64_t pos, uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(pos));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    pos += static_cast<uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool pwrite_all(int fd, uint64_t pos, const uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, p, n, static_cast<off_t>(pos));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    pos += static_cast<uint64_t>(put);
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// A window whose first byte lies half a page from the file's bytes at pos,
// and so at least half a page less 31 bytes from memory that lay within the
// slow distance of them. Nothing when the memory cannot be had.
class Window {
 public:
  explicit Window(uint64_t pos) : block_(new (std::nothrow) uint8_t[kWindowBytes + kPage]) {
    if (!block_) return;
    const auto base = reinterpret_cast<uintptr_t>(block_.get());
    const uintptr_t phase = (static_cast<uintptr_t>(pos) + kPage / 2 - base) & (kPage - 1);
    at_ = block_.get() + phase;
  }
  uint8_t* get() const { return at_; }

 private:
  std::unique_ptr<uint8_t[]> block_;
  uint8_t* at_ = nullptr;
};

}  // namespace

bool copy_distance_slow(uintptr_t dst, uintptr_t src) {
  const uintptr_t distance = (dst - src) & (kPage - 1);
  return distance != 0 && distance < kSlowDistance;
}

bool read_file_at(int fd, uint64_t pos, void* out, std::size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  // The page cache holds the byte at pos at pos modulo a page.
  if (n < kWindowFrom || !copy_distance_slow(reinterpret_cast<uintptr_t>(p), static_cast<uintptr_t>(pos)))
    return pread_all(fd, pos, p, n);
  const Window window(pos);
  if (window.get() == nullptr) return pread_all(fd, pos, p, n);
  while (n > 0) {
    const std::size_t piece = std::min(n, kWindowBytes);
    if (!pread_all(fd, pos, window.get(), piece)) return false;
    std::memcpy(p, window.get(), piece);
    p += piece;
    pos += piece;
    n -= piece;
  }
  return true;
}

bool write_file_at(int fd, uint64_t pos, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n < kWindowFrom || !copy_distance_slow(static_cast<uintptr_t>(pos), reinterpret_cast<uintptr_t>(p)))
    return pwrite_all(fd, pos, p, n);
  const Window window(pos);
  if (window.get() == nullptr) return pwrite_all(fd, pos, p, n);
  while (n > 0) {
    const std::size_t piece = std::min(n, kWindowBytes);
    std::memcpy(window.get(), p, piece);
    if (!pwrite_all(fd, pos, window.get(), piece)) return false;
    p += piece;
    pos += piece;
    n -= piece;
  }
  return true;
}

}  // namespace tavrin
