// What a double click selects: runs of spaces or of other characters, never
// across a line break.
#include <gtest/gtest.h>

#include "addtext/word_bounds.hpp"

namespace tavrin {
namespace {

TEST(AddTextWordBounds, RunsAroundThePosition) {
  const struct {
    std::string text;
    double position, start, end;
  } cases[] = {
      {"", 0, 0, 0},
      {"abc def", 0, 0, 3}, {"abc def", 1, 0, 3}, {"abc def", 2, 0, 3}, {"abc def", 3, 3, 4},
      {"abc def", 4, 4, 7}, {"abc def", 5, 4, 7}, {"abc def", 6, 4, 7}, {"abc def", 7, 4, 7},
      {"a   b", 1, 1, 4},   {"a   b", 2, 1, 4},   {"a   b", 3, 1, 4},   {"a   b", 4, 4, 5},
      {"ab\ncd", 2, 0, 2},  {"ab\ncd", 3, 3, 5},  {"ab\ncd", 5, 3, 5},
      {"ab\n\ncd", 3, 3, 3},
      {"\nab", 0, 0, 0},
      {"ab\n", 3, 3, 3},
      {"a.b c", 1, 0, 3},
      {"x\ty z", 0, 0, 3},  // a tab is a word character
      {"\xC3\xA4\xC3\xB6 \xE6\x97\xA5", 1, 0, 2}, {"\xC3\xA4\xC3\xB6 \xE6\x97\xA5", 4, 3, 4},
  };
  for (const auto& k : cases) {
    const auto b = show_message_box_add_text_word_bounds(k.text, k.position);
    EXPECT_EQ(b[0], k.start) << k.text << " at " << k.position;
    EXPECT_EQ(b[1], k.end) << k.text << " at " << k.position;
  }
}

}  // namespace
}  // namespace tavrin
