#include "project/file_copy.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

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

// The whole contents of a file of /proc, read in one go; "" when it cannot be
// read.
std::string proc_file(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char chunk[16384];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.clear();
      break;
    }
    out.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

// Whether the mappings of this process cover [begin, end) with private
// anonymous memory only (/proc/self/maps: no file, no inode, private).
bool private_anonymous(uintptr_t begin, uintptr_t end) {
  const std::string maps = proc_file("/proc/self/maps");
  uintptr_t covered = begin;
  for (std::size_t at = 0; at < maps.size() && covered < end;) {
    std::size_t eol = maps.find('\n', at);
    if (eol == std::string::npos) eol = maps.size();
    const std::string line = maps.substr(at, eol - at);
    at = eol + 1;
    unsigned long from = 0, to = 0, offset = 0, inode = 0;
    char perms[5] = {};
    unsigned major = 0, minor = 0;
    int name = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %lx %x:%x %lu %n", &from, &to, perms, &offset, &major, &minor, &inode,
                    &name) < 7)
      return false;
    if (to <= covered) continue;
    if (from > covered) return false;  // a hole
    if (perms[3] != 'p' || inode != 0 || line.find_first_not_of(' ', static_cast<std::size_t>(name)) != std::string::npos)
      return false;
    covered = to;
  }
  return covered >= end;
}

}  // namespace

std::vector<MemoryRun> runs_that_may_hold_bytes(const void* p, std::size_t n) {
  const std::vector<MemoryRun> whole{{0, n}};
  if (n == 0) return {};
  const auto begin = reinterpret_cast<uintptr_t>(p), end = begin + n;
  const uintptr_t first = begin & ~(kPage - 1), pages = (end - first + kPage - 1) / kPage;
  if (!private_anonymous(first, first + pages * kPage)) return whole;
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return whole;
  // One entry of 8 bytes a page: bit 63 in memory, bit 62 swapped out (or
  // on its way between places).
  std::vector<uint64_t> entries(pages);
  const bool read = read_file_at(fd, first / kPage * sizeof(uint64_t), entries.data(), pages * sizeof(uint64_t));
  ::close(fd);
  if (!read) return whole;
  constexpr uint64_t kPresent = uint64_t{1} << 63, kSwapped = uint64_t{1} << 62;
  std::vector<MemoryRun> runs;
  for (uintptr_t k = 0; k < pages; ++k) {
    if ((entries[k] & (kPresent | kSwapped)) == 0) continue;
    const uintptr_t from = std::max(begin, first + k * kPage), to = std::min(end, first + (k + 1) * kPage);
    if (!runs.empty() && runs.back().offset + runs.back().length == from - begin)
      runs.back().length += to - from;
    else
      runs.push_back({from - begin, to - from});
  }
  return runs;
}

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
