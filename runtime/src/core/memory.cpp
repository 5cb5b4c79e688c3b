#include "rt/memory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace rt {

namespace {

constexpr uintptr_t kPage = 4096;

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

namespace detail {

bool page_map_entries(const void* p, std::size_t pages, std::uint64_t* entries) {
  static const int map = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = pages * sizeof(std::uint64_t);
  const auto at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(p) / page * sizeof(std::uint64_t));
  return map >= 0 && pages > 0 && ::pread(map, entries, bytes, at) == static_cast<ssize_t>(bytes);
}

}  // namespace detail

std::vector<MemoryRun> memory_runs_that_may_hold_bytes(const void* p, std::size_t n) {
  const std::vector<MemoryRun> whole{{0, n}};
  if (n == 0) return {};
  const auto begin = reinterpret_cast<uintptr_t>(p), end = begin + n;
  const uintptr_t first = begin & ~(kPage - 1), pages = (end - first + kPage - 1) / kPage;
  // One entry of 8 bytes a page: bit 63 in memory, bit 62 swapped out (or
  // on its way between places).
  std::vector<uint64_t> entries(pages);
  if (static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE)) != kPage ||
      !detail::page_map_entries(reinterpret_cast<const void*>(first), pages, entries.data()))
    return whole;
  constexpr uint64_t kPresent = uint64_t{1} << 63, kSwapped = uint64_t{1} << 62;
  // A range with every page in memory or swapped out is held whole whatever
  // maps it; only one with an absent page needs the mappings, which take the
  // kernel a line per mapping of the process to tell.
  const bool allHeld = std::all_of(entries.begin(), entries.end(),
                                   [](uint64_t e) { return (e & (kPresent | kSwapped)) != 0; });
  if (allHeld || !private_anonymous(first, first + pages * kPage)) return whole;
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

}  // namespace rt
