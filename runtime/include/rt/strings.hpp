#pragma once
// Texts are UTF-8. Positions and counts are in characters (code points),
// counted from 1; a byte that is not part of a well-formed UTF-8 sequence
// counts as one character of its own.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace rt {

// Text of a number: a whole number without decimals ("3", "-12"), any other
// number with two decimals ("2.50", "0.33"); "NaN", "inf" and "-inf".
std::string number_to_string(double x);

template <class T>
  requires std::is_arithmetic_v<T>
std::string string(T x) {
  return number_to_string(static_cast<double>(x));
}
inline std::string string(const std::string& s) { return s; }
inline std::string string(const char* s) { return s; }
// A pointer as 16 upper-case hex digits.
std::string string(const void* p);

// The number a text holds (surrounding spaces allowed; decimal, optional sign
// and exponent). Anything else raises rt::Error.
double real(const std::string& s);

int64_t string_length(const std::string& s);       // characters
int64_t string_byte_length(const std::string& s);  // bytes
// The character at position pos; "" outside 1..length.
std::string string_char_at(const std::string& s, int64_t pos);
// count characters from position pos (a position below 1 counts as 1).
std::string string_copy(const std::string& s, int64_t pos, int64_t count);
// Position of the first / last occurrence of sub in s, 0 when there is none.
int64_t string_pos(const std::string& sub, const std::string& s);
int64_t string_last_pos(const std::string& sub, const std::string& s);
std::string string_delete(const std::string& s, int64_t pos, int64_t count);
// Inserts sub so that it starts at position pos (clamped to 1..length+1).
std::string string_insert(const std::string& sub, const std::string& s, int64_t pos);
std::string string_replace(const std::string& s, const std::string& sub, const std::string& with);
std::string string_replace_all(const std::string& s, const std::string& sub, const std::string& with);
// Case changes touch the ASCII letters only.
std::string string_lower(const std::string& s);
std::string string_upper(const std::string& s);
std::string string_digits(const std::string& s);         // only 0-9 kept
std::string string_letters(const std::string& s);        // only ASCII letters kept
std::string string_lettersdigits(const std::string& s);  // both
// x with `decimals` decimals, right-aligned with spaces to `total` characters
// before the decimal point (string_format(1, 2, 0) is " 1").
std::string string_format(double x, int total, int decimals);
// Parts between separators, empty parts kept ("2..5" gives "2", "", "5"); an
// empty text gives no parts; an empty separator gives the text as one part.
std::vector<std::string> string_split(const std::string& s, const std::string& sep);
std::string string_repeat(const std::string& s, int64_t count);
// "#" is the line break of displayed texts: each becomes "\n".
std::string string_hash_to_newline(const std::string& s);
// The character of a code point, and the code point of the first character
// (0 for an empty text).
std::string chr(int64_t code);
int64_t ord(const std::string& s);

// Character tests on a code point.
bool char_is_digit(int64_t code);
bool char_is_letter(int64_t code);  // ASCII letters
bool char_is_space(int64_t code);

// Byte offsets of every character start, plus the byte length at the end.
std::vector<std::size_t> utf8_offsets(const std::string& s);
// The text as well-formed UTF-8: every byte that starts no well-formed
// sequence (a stray, truncated, overlong or surrogate byte) becomes U+FFFD.
std::string utf8_valid(const std::string& s);

}  // namespace rt
