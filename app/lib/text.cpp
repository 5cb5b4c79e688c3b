/*
 * Splits file paths, resets folders, classifies characters, and formats and rounds numbers. The
 * path functions and string_reverse work on a list of whole UTF-8 characters, so that searching
 * and reversing keep multi-byte characters intact.
 */
#include "lib/text.hpp"

#include <vector>

#include "rt/files.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

std::vector<std::string> characters(const std::string& s) {
  std::vector<std::size_t> at = rt::utf8_offsets(s);
  std::vector<std::string> out;
  // A character lies between two neighbouring offsets, so the last offset serves only as an end.
  // Writing i + 1 on the left avoids an unsigned underflow when the list is empty.
  for (std::size_t i = 0; i + 1 < at.size(); ++i) out.push_back(s.substr(at[i], at[i + 1] - at[i]));
  return out;
}

}  // namespace

std::string get_file_name_from_file_path(const std::string& path) {
  std::vector<std::string> chars = characters(path);
  std::size_t start = chars.size();  // index just after the last separator
  while (start > 0 && chars[start - 1] != "\\" && chars[start - 1] != "/") --start;
  std::string name;
  for (std::size_t i = start; i < chars.size(); ++i) {
    name += chars[i];
    if (i + 1 < chars.size() && chars[i + 1] == ".") break;
  }
  return name;
}

std::optional<std::string> get_file_type_from_file_path(const std::string& path) {
  std::vector<std::string> chars = characters(path);
  std::string collected;
  for (std::size_t i = chars.size(); i-- > 0;) {
    // Characters are gathered from the end backwards, so "a.png" collects "gnp." and has to be
    // reversed before it is returned.
    collected += chars[i];
    if (chars[i] == ".") return string_reverse(collected);
  }
  return std::nullopt;
}

std::string string_reverse(const std::string& text) {
  std::vector<std::string> chars = characters(text);
  std::string out;
  for (std::size_t i = chars.size(); i-- > 0;) out += chars[i];
  return out;
}

void clear_subfolder(const std::string& folder) {
  if (rt::directory_exists(folder)) rt::directory_destroy(folder);
  rt::directory_create(folder);
}

bool included_file_exists(const std::string& path) {
  rt::BinFile f = rt::file_bin_open(path, 0);
  if (f.is_none()) return false;
  rt::file_bin_close(f);
  return true;
}

bool is_letter(const std::string& text) {
  int64_t code = rt::ord(text);
  return (code >= 97 && code <= 122) || (code >= 65 && code <= 90);
}

bool isAlphaNumeric(const rt::Value& value) {
  if (!rt::is_string(value)) return false;
  const std::string& s = rt::as_string(value);
  // The size is in bytes, so a single non-ASCII character, two or more bytes in UTF-8, is refused
  // here, as is the empty text.
  if (s.size() != 1) return false;
  char c = s[0];
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string string_format_number_add_comma(double n) {
  std::string text = rt::string(n);
  int64_t length = rt::string_length(text);
  // Positions count from 1, so length - 2 is the third character from the end: 1234 has length 4
  // and gets its comma at position 2, giving 1,234.
  if (length > 3) return rt::string_insert(",", text, length - 2);
  return text;
}

std::string string_null(const rt::Value& value) { return rt::is_undefined(value) ? "null" : rt::string(value); }

double round_odd(double x) {
  double f = rt::floor(x);
  // For a fractional x, floor and ceil are neighbours, so exactly one is odd: 4.2 has the even
  // floor 4 and gives 5, while 3.7 gives 3.
  return rt::mod(f, 2) != 0 ? f : rt::ceil(x);
}

double round_even(double x) {
  double f = rt::floor(x);
  return rt::mod(f, 2) == 0 ? f : rt::ceil(x);
}

double round_to_half(double x) {
  double f = rt::floor(x);
  double d = x - f;
  // The fraction picks the step: 2.6 leaves 0.6 and gives 2.5, while 2.75 passes both tests and
  // gives 3.
  if (rt::lt(d, 0.25)) return f;
  if (rt::lt(d, 0.75)) return f + 0.5;
  return f + 1;
}

}  // namespace tavrin
