#pragma once
// Reading the library's small data files whole, with their size checked
// before anything is allocated or read.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::ext {

enum class DataFileRead { Ok, CannotOpen, BadSize, ReadFailed };

// Opens path (a regular file only; folders, pipes and devices count as not
// openable), asks size_ok whether its size is acceptable and then reads it
// whole into out. out is left empty on every result but Ok.
DataFileRead ReadDataFile(const std::string& path, std::vector<uint8_t>& out,
                          const std::function<bool(uint64_t size)>& size_ok);

// What tells one file's content from another's: a file replaced, rewritten or
// changed in place differs in at least one of these (the change time moves
// with every write and cannot be set back).
struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// ReadDataFile for a file whose bytes the caller may hold from an earlier
// read: opened and checked the same way, but when the file has the identity
// `held`, nothing is read, out is left empty and `unchanged` is set. After a
// read, `held` is the identity of the file read.
DataFileRead ReadDataFileUnlessHeld(const std::string& path, std::vector<uint8_t>& out,
                                    const std::function<bool(uint64_t size)>& size_ok, FileIdentity& held,
                                    bool& unchanged);

}  // namespace tavrin::ext
