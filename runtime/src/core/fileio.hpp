#pragma once
// Whole-file reads and writes shared by buffers and text files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rt/files.hpp"
#include "zeroed_allocator.hpp"

namespace rt::detail {

// Writes the bytes to a temporary file in the target's folder, flushes it and
// renames it over the target, so the target is either the old or the new
// file. False (and no temporary left behind) when any step fails.
bool write_file_atomic(const std::string& path, const void* data, std::size_t size);

// The whole content of a regular file, or nothing when it cannot be read or
// is larger than max_size. Links are followed.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, uint64_t max_size);

// file_read_limited (links not followed) straight into a buffer's kind of
// storage: the block's lazily faulted zeros are read over, never zero-filled
// first, and the block becomes the buffer's without a copy.
FileReadError read_file_into_block(const std::string& path, uint64_t max_size, ZeroedVector<uint8_t>& bytes);
// The same, and the file is removed once read. A file of 2 MiB or more that
// nothing else can change (no other name, no writer) is not read but mapped
// privately into the block (KeptBlocks::map_file): its pages in the page
// cache become the block's, where a read would zero as many fresh pages
// first. The name goes before the block is handed out, so no new writer
// can reach the file; otherwise it is read, and removed after.
FileReadError take_file_into_block(const std::string& path, uint64_t max_size, ZeroedVector<uint8_t>& bytes);

// Relative names, as the program's scripts use them: reading looks in the
// save area first and then in the install folder; writing, creating and
// deleting happen in the save area. Absolute paths pass unchanged.
std::string path_for_reading(const std::string& path);
std::string path_for_writing(const std::string& path);

// A name beside path for a temporary file: same folder, hidden, unique:
// "." + name + ".tmp-" + process id + "-" + counter.
std::string temporary_name_for(const std::string& path);
// Whether a file name (without folder) follows that pattern.
bool is_temporary_name(const std::string& name);

}  // namespace rt::detail
