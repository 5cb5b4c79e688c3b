#include "project/file_copy.hpp"

#include <sys/mman.h>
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

// The most one call asks for. The page cache takes the bytes of one write in
// folios as large as the write allows, and a file written in one call of
// many MiB gets 2 MiB folios, whose allocation here costs several times the
// copy: 48 MB into a new file took about 100 ms of CPU in one call, 13 ms in
// 1 MiB calls. Reads take the same pieces, at no cost.
constexpr std::size_t kMostPerCall = std::size_t{1} << 20;

// The whole range through pread or pwrite, again after a short count or an
// interruption; false on an error or when nothing more moves.
template <class Byte, class Call>
bool whole(Call call, int fd, uint64_t pos, Byte* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = call(fd, p, std::min(n, kMostPerCall), static_cast<off_t>(pos));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    pos += static_cast<uint64_t>(done);
    n -= static_cast<std::size_t>(done);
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

// Copies n bytes between the file at pos and memory at p, the way `reading`
// says; through the window when the kernel's copy would fall in the slow
// distance (the page cache holds the byte at pos at pos modulo a page).
template <bool reading, class Byte>
bool copy(int fd, uint64_t pos, Byte* p, std::size_t n) {
  auto straight = [fd](uint64_t at, auto* q, std::size_t k) {
    if constexpr (reading)
      return whole(::pread, fd, at, q, k);
    else
      return whole(::pwrite, fd, at, q, k);
  };
  const auto memory = reinterpret_cast<uintptr_t>(p), file = static_cast<uintptr_t>(pos);
  if (n < kWindowFrom || !(reading ? copy_distance_slow(memory, file) : copy_distance_slow(file, memory)))
    return straight(pos, p, n);
  const Window window(pos);
  if (window.get() == nullptr) return straight(pos, p, n);
  while (n > 0) {
    const std::size_t piece = std::min(n, kWindowBytes);
    if constexpr (!reading) std::memcpy(window.get(), p, piece);
    if (!straight(pos, window.get(), piece)) return false;
    if constexpr (reading) std::memcpy(p, window.get(), piece);
    p += piece;
    pos += piece;
    n -= piece;
  }
  return true;
}

}  // namespace

bool copy_distance_slow(uintptr_t dst, uintptr_t src) {
  const uintptr_t distance = (dst - src) & (kPage - 1);
  return distance != 0 && distance < kSlowDistance;
}

bool read_file_at(int fd, uint64_t pos, void* out, std::size_t n) {
  return copy<true>(fd, pos, static_cast<uint8_t*>(out), n);
}

void map_for_reading(const void* p, std::size_t n) {
  if (n < kMapForReadingBytes) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kPage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
}

bool write_file_at(int fd, uint64_t pos, std::span<const uint8_t> bytes) {
  map_for_reading(bytes.data(), bytes.size());
  return copy<false>(fd, pos, bytes.data(), bytes.size());
}

}  // namespace tavrin
