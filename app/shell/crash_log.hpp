#pragma once
// The crash log Error/error_log.json in the save area: the Base64 text of a
// zlib stream of the JSON error summary {"message", "stack", "line"}. Its
// presence at the next start selects safe mode.
#include <string>

#include "rt/core.hpp"

namespace tavrin {

inline constexpr const char* kCrashLogFile = "Error/error_log.json";
// Where a crash log that cannot be read is moved, so the next start is normal.
inline constexpr const char* kCrashLogUnreadableFile = "Error/error_log.json.unreadable";
// A larger crash log is not read: it cannot be one the program wrote.
inline constexpr int64_t kCrashLogMaxBytes = int64_t{4} << 20;

// The file's text for an error summary (JSON text of the summary, zlib, Base64).
std::string encode_crash_log(rt::DsMap summary);
// Writes the crash log through a temporary file renamed into place, replacing
// an older one. False when it could not be written.
bool write_crash_log(rt::DsMap summary);
// The crash log's whole text as stored; "" when it is missing or unreadable.
// One that is there but cannot be read (not a regular file, too large,
// unreadable) is moved aside to kCrashLogUnreadableFile.
std::string read_crash_log_text();

}  // namespace tavrin
