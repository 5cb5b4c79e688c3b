#pragma once
// Large reads and writes between a project file and memory.
//
// The kernel's copy between the page cache and memory runs three to four
// times slower on some processors when the destination lies a few bytes past
// the source modulo 4 KiB (1 to 31 bytes). A layer's place in the file follows from the
// length of the settings text before it and its memory from the allocator,
// so now and then a layer lands there; such a copy goes through a small
// window placed clear of it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrin {

// Whether a kernel copy from `src` to `dst` falls in the slow distance.
bool copy_distance_slow(uintptr_t dst, uintptr_t src);

// Reads n bytes at offset pos of the open file into out; false on a read
// error or when the file ends first.
bool read_file_at(int fd, uint64_t pos, void* out, std::size_t n);

// Maps the pages of [p, p + n) not yet in memory (a restored back-stitch
// layer's zero pages, which its reader leaves unmapped) in one call, before
// a reader goes through all of them: a fault a page, taken by the kernel's
// copy of a write or by several threads at once, costs many times more.
// Only a hint, and only from kMapForReadingBytes on; where it is refused
// the faults come as before.
inline constexpr std::size_t kMapForReadingBytes = std::size_t{4} << 20;
void map_for_reading(const void* p, std::size_t n);

// Writes the bytes at offset pos of the open file; false when a write fails.
// The pages of a large piece are mapped first (map_for_reading).
bool write_file_at(int fd, uint64_t pos, std::span<const uint8_t> bytes);

}  // namespace tavrin
