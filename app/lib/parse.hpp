#pragma once
// Picking single values out of texts without a full parser. Positions are
// 1-based characters; each scan takes the character at its start and then
// looks at most 199 further characters for an end character.
#include <cstdint>
#include <string>

namespace tavrin {

// The number in field n (0 for the first) of a comma-separated text. A field
// that does not exist, is empty or holds no number raises rt::Error.
double parse_color_rgb(const std::string& text, int64_t n);
// The text that starts key length + 2 characters after the key's first
// occurrence, up to the end character, "]", "}" or ","; "" when the key is
// missing or no end follows.
std::string parse_string_double_quotes(const std::string& text, const std::string& key, const std::string& end);
// The same with "," as the only end character.
std::string parse_string_single_quote(const std::string& text, const std::string& key);
// The value behind occurrence skip + 1 of the key, starting key length + 1 +
// offset characters after it, up to the end character, "]" or "}", or a
// comma (with commas allowed, up to two commas belong to the value).
std::string parse_string_pos(const std::string& text, const std::string& key, int64_t skip, int64_t offset,
                             const std::string& end, bool commas_allowed);

}  // namespace tavrin
