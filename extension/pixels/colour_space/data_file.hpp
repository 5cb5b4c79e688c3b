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

}  // namespace tavrin::ext
