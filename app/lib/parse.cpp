/*
 * Picks values out of text by counting characters from a key or comma, with no regard for nesting
 * or escapes. The functions index through Chars, so their positions are characters and not bytes.
 * The quote functions share scan_to_end and differ in their end test; parse_string_pos has its own
 * scan, since it can skip occurrences and count commas.
 */
#include "lib/parse.hpp"

#include <vector>

#include "rt/error.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

constexpr int64_t kWindow = 199;

// Characters of a text by 1-based position; "" outside.
class Chars {
 public:
  // The offsets hold one entry more than there are characters, so at() can find the end of the
  // last one. The text is kept by reference and must outlive the object.
  explicit Chars(const std::string& s) : s_(s), offsets_(rt::utf8_offsets(s)) {}
  int64_t length() const { return static_cast<int64_t>(offsets_.size()) - 1; }
  std::string at(int64_t pos) const {
    if (pos < 1 || pos > length()) return "";
    auto i = static_cast<std::size_t>(pos - 1);
    return s_.substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
  }

 private:
  const std::string& s_;
  std::vector<std::size_t> offsets_;
};

// The scan of the two quote functions: the value ends before the first
// character for which `ends` holds.
template <class Ends>
std::string scan_to_end(const std::string& text, const std::string& key, Ends ends) {
  int64_t pos = rt::string_pos(key, text);
  if (pos == 0) return "";
  Chars chars(text);
  // With the key "id", quotes included, and the text {"id":"A12"}, the key is at 2 and 4 long, so
  // the scan starts at 8, on the A, and returns A12. A start with no end in its window is given up
  // for the next character.
  for (int64_t i = pos + rt::string_length(key) + 2; i < chars.length(); ++i) {
    std::string value = chars.at(i);
    for (int64_t k = 1; k <= kWindow; ++k) {
      std::string c = chars.at(i + k);
      if (ends(c)) return value;
      value += c;
    }
  }
  return "";
}

}  // namespace

double parse_color_rgb(const std::string& text, int64_t n) {
  Chars chars(text);
  // Each entry is the position just before a field: 12,34,56 gives 0, 3 and 6, so field 1 is read
  // from 4 up to the comma at 6.
  std::vector<int64_t> starts{0};
  for (int64_t p = 1; p <= chars.length(); ++p)
    if (chars.at(p) == ",") starts.push_back(p);
  if (n < 0 || n >= static_cast<int64_t>(starts.size()))
    rt::raise("parse_color_rgb: the text \"" + text + "\" has no field " + std::to_string(n));
  std::string field;
  for (int64_t p = starts[static_cast<std::size_t>(n)] + 1; p <= chars.length(); ++p) {
    std::string c = chars.at(p);
    if (c == ",") break;
    field += c;
  }
  return rt::real(field);
}

std::string parse_string_double_quotes(const std::string& text, const std::string& key, const std::string& end) {
  return scan_to_end(text, key, [&](const std::string& c) { return c == end || c == "]" || c == "}" || c == ","; });
}

std::string parse_string_single_quote(const std::string& text, const std::string& key) {
  return scan_to_end(text, key, [](const std::string& c) { return c == ","; });
}

std::string parse_string_pos(const std::string& text, const std::string& key, int64_t skip, int64_t offset,
                             const std::string& end, bool commas_allowed) {
  std::string copy = text;
  // As long as the key itself, so hiding earlier occurrences does not shift the positions after
  // them.
  std::string hidden = rt::string_delete(key, rt::string_length(key), 1) + "_";
  for (int64_t s = 0; s < skip; ++s) copy = rt::string_replace(copy, key, hidden);
  int64_t pos = rt::string_pos(key, copy);
  if (pos == 0) return "";
  Chars chars(copy);
  std::string result;
  int64_t commas = 0;
  bool done = false;
  for (int64_t i = pos + rt::string_length(key) + 1 + offset; i < chars.length() && !done; ++i) {
    result = chars.at(i);
    for (int64_t k = 1; k <= kWindow; ++k) {
      std::string c = chars.at(i + k);
      if (c == end || c == "]" || c == "}") {
        done = true;
        break;
      }
      // From the start of 1,2,3,4 with commas allowed, the third comma ends the value 1,2,3.
      if (c == ",") {
        if (!commas_allowed || commas >= 2) {
          done = true;
          break;
        }
        ++commas;
      }
      result += c;
    }
  }
  return result;
}

}  // namespace tavrin
