#pragma once
// File-name, folder, character, number-text and rounding helpers. Paths may
// use "/" or "\" as the folder separator; both split a path.
#include <optional>
#include <string>

#include "rt/value.hpp"

namespace tavrin {

// The text after the last separator up to the first "." that follows its
// first character: "rose" for ".../rose.garden.png", ".hidden" for
// ".../.hidden.txt", "" for a path ending with a separator.
std::string get_file_name_from_file_path(const std::string& path);
// The text from the last "." of the whole path to its end, the "." included;
// none when the path holds no ".".
std::optional<std::string> get_file_type_from_file_path(const std::string& path);
std::string string_reverse(const std::string& text);

// Deletes the folder with everything in it (when it exists) and creates it
// again, empty.
void clear_subfolder(const std::string& folder);
// Whether the file can be opened for reading.
bool included_file_exists(const std::string& path);

// Whether the first character is an ASCII letter.
bool is_letter(const std::string& text);
// Whether the value is one of the one-character texts 0-9, a-z, A-Z.
bool isAlphaNumeric(const rt::Value& value);

// The number's text with one "," before its last three characters when it
// is longer than three (1234567 gives "1234,567").
std::string string_format_number_add_comma(double n);
// "null" for undefined, else the value's text.
std::string string_null(const rt::Value& value);

// The odd / even one of floor(x) and ceil(x); a whole x is returned as it is.
double round_odd(double x);
double round_even(double x);
// To the nearest half; fractions of 0.25 and 0.75 round up.
double round_to_half(double x);

}  // namespace tavrin
