// Word wrap of the crash log on the safe-mode screen.
#include <gtest/gtest.h>

#include "shell/safe_mode_screen.hpp"

namespace tavrin {
namespace {

// Every character 10 pixels wide.
double ten_per_char(const std::string& s) { return 10.0 * static_cast<double>(rt::string_length(s)); }

TEST(SafeModeWrap, LinesBreakAtTheWidthAndStopAtFive) {
  struct Case { std::string text; double width; std::vector<std::string> want; };
  const Case cases[] = {
      {"abc", 30, {"abc"}},
      {"abcd", 30, {"abc", "d"}},
      {"ab cd ef", 30, {"ab ", "cd ", "ef"}},
      {"aaabbbcccdddeee", 30, {"aaa", "bbb", "ccc", "ddd", "eee"}},
      {"aaabbbcccdddeeefff", 30, {"aaa", "bbb", "ccc", "ddd", "..."}},
      {"aaaabbbbccccddddeeeeffff", 40, {"aaaa", "bbbb", "cccc", "dddd", "e..."}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 30, {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
      {"", 30, {""}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(wrap_error_log(k.text, k.width, ten_per_char), k.want);
  }
}

}  // namespace
}  // namespace tavrin
