#pragma once
// What the kernel says of this process's memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

// The runs of [p, p + n) that may hold a byte other than zero, as offsets
// from p, in order: all of it, less the whole pages of private anonymous
// memory that are neither in memory nor swapped out (/proc/self/pagemap),
// which read as zero (a large block of fresh zeroed memory never written
// there, a restored layer's empty stretches). The whole range when the
// system does not say, or when a part of it is not private anonymous memory
// (a page of a file's mapping not yet read holds the file's bytes). Only the
// caller's own writes may come between this and the reading.
struct MemoryRun {
  std::size_t offset = 0, length = 0;
};
std::vector<MemoryRun> memory_runs_that_may_hold_bytes(const void* p, std::size_t n);

namespace detail {
// The page map's entries (/proc/self/pagemap) of `pages` pages from p
// (page-aligned); false where the map cannot be read.
bool page_map_entries(const void* p, std::size_t pages, std::uint64_t* entries);
}  // namespace detail

}  // namespace rt
