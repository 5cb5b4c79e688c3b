/*
 * Text functions over UTF-8 strings, with character positions that start at 1. sequence_length
 * decides where each character ends, utf8_offsets turns that into a table of byte offsets, and the
 * functions taking positions use the table to cut at character boundaries. Searches run on bytes
 * and convert the hit to a character position afterwards. Malformed bytes count as one character
 * each, so any input can be measured and cut. Case changes and character classes cover ASCII only.
 */
#include "rt/strings.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "rt/error.hpp"

namespace rt {
namespace {

// Length of the well-formed UTF-8 sequence starting at i, or 1 for a stray byte.
std::size_t sequence_length(const std::string& s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they count
  // as stray, like a continuation byte without a lead.
  std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  if (n <= 1) return 1;
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 1;
  unsigned char c1 = byte(i + 1);
  // The second byte settles what the lead byte cannot: after E0 and F0 a low one is an overlong
  // form, after ED a high one is a surrogate, and after F4 a high one passes U+10FFFF.
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 1;
  return n;
}

// Needs i inside s. A stray byte decodes to its own value, so the result alone does not tell it
// from a real character with that code.
int64_t decode_at(const std::string& s, std::size_t i) {
  std::size_t n = sequence_length(s, i);
  auto c = static_cast<unsigned char>(s[i]);
  if (n == 1) return c;
  // The mask strips the length marker from the lead byte, and each later byte adds six bits. E2 82
  // AC gives 2, then 0x82, then 0x20AC.
  int64_t cp = c & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// Byte range [begin, end) of count characters from the 1-based position pos.
std::pair<std::size_t, std::size_t> char_range(const std::string& s, int64_t pos, int64_t count) {
  auto off = utf8_offsets(s);
  auto chars = static_cast<int64_t>(off.size()) - 1;
  if (pos < 1) pos = 1;
  // An empty range at the end makes string_copy return "" and string_delete leave the text as it
  // was.
  if (count <= 0 || pos > chars) return {s.size(), s.size()};
  int64_t last = pos - 1 + count;
  if (last > chars) last = chars;
  // The table's closing entry makes off[last] valid for the last character too. In "aéb" the
  // offsets are 0, 1, 3, 4, so position 2 with count 1 gives bytes [1, 3).
  return {off[pos - 1], off[last]};
}

// Tests single bytes, which suits ASCII predicates: the bytes of longer characters are 0x80 or
// above and are dropped.
template <class Keep>
std::string keep_if(const std::string& s, Keep keep) {
  std::string out;
  for (char c : s)
    if (keep(static_cast<unsigned char>(c))) out += c;
  return out;
}

}  // namespace

// The last entry is the byte size, so there is one entry more than there are characters, and an
// empty string gives just {0}. Callers rely on this when they subtract 1.
std::vector<std::size_t> utf8_offsets(const std::string& s) {
  std::vector<std::size_t> off;
  off.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size(); i += sequence_length(s, i)) off.push_back(i);
  off.push_back(s.size());
  return off;
}

std::string utf8_valid(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequence_length(s, i);
    // A length of 1 with the high bit set can only be a stray byte; each becomes one U+FFFD, so
    // the result can be longer than the input.
    if (n == 1 && static_cast<unsigned char>(s[i]) >= 0x80)
      out += "\xEF\xBF\xBD";
    else
      out.append(s, i, n);
    i += n;
  }
  return out;
}

std::string number_to_string(double x) {
  if (std::isnan(x)) return "NaN";
  // Whole numbers print without a point and others with two decimals: 3 gives "3" and 2.5 gives
  // "2.50".
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // std::to_chars gives the exact decimal that printf's %.0f and %.2f give,
  // without their cost (widgets turn numbers into text every frame).
  char buf[512];
  std::to_chars_result r;
  // Below 2^62 the cast to an integer is exact, and it also prints negative zero as "0". Larger
  // whole numbers need up to 309 digits, which the buffer holds.
  if (x == std::trunc(x) && std::fabs(x) < 0x1p62)
    r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x));
  else if (x == std::trunc(x))
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
  else
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

std::string string(const void* p) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buf;
}

double real(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && char_is_space(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && char_is_space(static_cast<unsigned char>(s[e - 1]))) --e;
  std::size_t start = b;
  // from_chars does not accept a leading plus, so it is skipped here. The minus test below
  // requires that no plus was skipped, which rejects "+-5".
  if (start < e && s[start] == '+') ++start;
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + e, value, std::chars_format::general);
  std::size_t lead = start < e && s[start] == '-' && start == b ? start + 1 : start;
  // from_chars would also read "inf" and "nan"; asking for a digit or a point first turns them
  // away, along with empty text.
  bool numeric_start = lead < e && (char_is_digit(static_cast<unsigned char>(s[lead])) || s[lead] == '.');
  bool hexlike = e - lead > 1 && s[lead] == '0' && (s[lead + 1] == 'x' || s[lead + 1] == 'X');
  // The number must fill the whole trimmed text, so "12a" raises, and so does a value out of range
  // such as "1e999".
  if (!numeric_start || ec != std::errc() || ptr != s.data() + e || hexlike)
    raise("real: cannot convert \"" + s + "\" to a number");
  return value;
}

int64_t string_length(const std::string& s) { return static_cast<int64_t>(utf8_offsets(s).size()) - 1; }
int64_t string_byte_length(const std::string& s) { return static_cast<int64_t>(s.size()); }

// A position below 1 gives "" here, whereas string_copy would move it up to 1.
std::string string_char_at(const std::string& s, int64_t pos) {
  if (pos < 1) return "";
  return string_copy(s, pos, 1);
}

std::string string_copy(const std::string& s, int64_t pos, int64_t count) {
  auto [b, e] = char_range(s, pos, count);
  return s.substr(b, e - b);
}

int64_t string_pos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  auto at = s.find(sub);
  if (at == std::string::npos) return 0;
  // Counts the characters before the hit: "b" in "aéb" is at byte 3 after two characters, so the
  // result is 3. Zero is left to mean not found.
  return string_length(s.substr(0, at)) + 1;
}

int64_t string_last_pos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  auto at = s.rfind(sub);
  if (at == std::string::npos) return 0;
  return string_length(s.substr(0, at)) + 1;
}

std::string string_delete(const std::string& s, int64_t pos, int64_t count) {
  if (pos < 1) return s;
  auto [b, e] = char_range(s, pos, count);
  return s.substr(0, b) + s.substr(e);
}

std::string string_insert(const std::string& sub, const std::string& s, int64_t pos) {
  auto off = utf8_offsets(s);
  auto chars = static_cast<int64_t>(off.size()) - 1;
  if (pos < 1) pos = 1;
  // One past the last character is allowed and appends, using the closing entry of the offset
  // table.
  if (pos > chars + 1) pos = chars + 1;
  std::size_t at = off[pos - 1];
  return s.substr(0, at) + sub + s.substr(at);
}

std::string string_replace(const std::string& s, const std::string& sub, const std::string& with) {
  if (sub.empty()) return s;
  auto at = s.find(sub);
  if (at == std::string::npos) return s;
  return s.substr(0, at) + with + s.substr(at + sub.size());
}

std::string string_replace_all(const std::string& s, const std::string& sub, const std::string& with) {
  if (sub.empty()) return s;
  std::string out;
  std::size_t from = 0;
  for (auto at = s.find(sub); at != std::string::npos; at = s.find(sub, from)) {
    out.append(s, from, at - from).append(with);
    // The search resumes after the match in the source, so inserted text is never searched again
    // and matches do not overlap: "aa" to "b" turns "aaa" into "ba".
    from = at + sub.size();
  }
  return out.append(s, from);
}

std::string string_lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string string_upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string string_digits(const std::string& s) { return keep_if(s, [](int c) { return char_is_digit(c); }); }
std::string string_letters(const std::string& s) { return keep_if(s, [](int c) { return char_is_letter(c); }); }
std::string string_lettersdigits(const std::string& s) {
  return keep_if(s, [](int c) { return char_is_letter(c) || char_is_digit(c); });
}

std::string string_format(double x, int total, int decimals) {
  if (decimals < 0) decimals = 0;
  // With both limits the longest result, some 309 digits, a sign, a point and 100 decimals, still
  // fits the buffer.
  if (decimals > 100) decimals = 100;
  if (total < 0) total = 0;
  if (total > 100) total = 100;
  // total counts the places before the point only: 3.14159 with total 3 and decimals 2 has width 6
  // and gives "  3.14".
  int width = total + (decimals > 0 ? decimals + 1 : 0);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, x);
  return buf;
}

std::vector<std::string> string_split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  if (sep.empty()) return {s};
  std::size_t from = 0;
  for (auto at = s.find(sep); at != std::string::npos; at = s.find(sep, from)) {
    parts.push_back(s.substr(from, at - from));
    from = at + sep.size();
  }
  // The rest is added even when empty, so "a,,b," gives "a", "", "b" and "". Only an empty s gives
  // no parts at all.
  parts.push_back(s.substr(from));
  return parts;
}

std::string string_repeat(const std::string& s, int64_t count) {
  std::string out;
  for (int64_t i = 0; i < count; ++i) out += s;
  return out;
}

std::string string_hash_to_newline(const std::string& s) { return string_replace_all(s, "#", "\n"); }

std::string chr(int64_t code) {
  std::string out;
  // Surrogates and codes beyond Unicode have no UTF-8 form and give an empty string.
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return out;
  auto put = [&](int64_t v) { out += static_cast<char>(v); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // For 0x20AC the three bytes come out as E2, 82 and AC, the reverse of decode_at.
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  return out;
}

int64_t ord(const std::string& s) { return s.empty() ? 0 : decode_at(s, 0); }

bool char_is_digit(int64_t code) { return code >= '0' && code <= '9'; }
bool char_is_letter(int64_t code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); }
bool char_is_space(int64_t code) { return code == ' ' || (code >= '\t' && code <= '\r'); }

}  // namespace rt
