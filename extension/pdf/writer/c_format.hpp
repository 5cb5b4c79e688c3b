#pragma once
// printf-style formatting with the "C" numeric conventions (a full stop as the
// decimal separator) whatever locale the process runs with. The locale is
// switched for the calling thread only, so other threads are never affected.
#include <cstdarg>
#include <string>

namespace tavrin::ext::pdf {

// Appends the formatted text to out; false when it cannot be formatted.
bool c_append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool c_vappend(std::string& out, const char* format, va_list args);
// The formatted text (empty when it cannot be formatted).
std::string c_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tavrin::ext::pdf
