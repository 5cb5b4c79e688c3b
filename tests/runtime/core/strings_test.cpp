/*
 * Pins down the text functions of rt by running tables of inputs through them and comparing each
 * result with a literal. Positions and lengths count UTF-8 characters, starting at 1, so a search
 * result can go straight into the copy, insert and delete calls, and 0 means not found. Malformed
 * bytes have tests of their own, since they must neither stop the count nor vanish from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rt/error.hpp"
#include "rt/strings.hpp"

namespace {

// Whole numbers print without decimals or exponent, other finite ones with exactly two decimals.
// -0.125 is an exact tie in binary and goes to the even digit, -0.12; 2.999 keeps its decimals
// although it rounds to 3.00.
TEST(Strings, NumberText) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {{3, "3"},         {-12, "-12"},      {0, "0"},          {-0.0, "0"},       {2.5, "2.50"},
                        {1.0 / 3, "0.33"}, {-0.125, "-0.12"}, {2.999, "3.00"},   {1e15, "1000000000000000"},
                        {std::nan(""), "NaN"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}};
  for (const auto& c : cases) EXPECT_EQ(rt::string(c.in), c.out) << c.in;
  EXPECT_EQ(rt::string(7), "7");
  EXPECT_EQ(rt::string("abc"), "abc");
  EXPECT_EQ(rt::string(reinterpret_cast<const void*>(uintptr_t{0xABCDEF12})), "00000000ABCDEF12");
}

TEST(Strings, RealParsesNumbersAndRefusesTheRest) {
  struct Case {
    const char* in;
    double out;
  };
  const Case cases[] = {{"12", 12}, {" -3.5 ", -3.5}, {"+2", 2}, {"1e3", 1000}, {".5", 0.5}, {"007", 7}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(rt::real(c.in), c.out) << c.in;
  // strtod would take 0x10, nan and inf, and would stop quietly at the x of 12x. Here the whole
  // text must be one decimal number, with blanks allowed only around it.
  for (const char* bad : {"", " ", "abc", "12x", "0x10", "--1", "nan", "inf", "1 2"})
    EXPECT_THROW(rt::real(bad), rt::Error) << bad;
}

// "aé€😀" is 1 + 2 + 3 + 4 bytes: one character of each UTF-8 length.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

TEST(Strings, PositionsCountCharactersFromOne) {
  EXPECT_EQ(rt::string_length(kMixed), 4);
  EXPECT_EQ(rt::string_byte_length(kMixed), 10);
  struct Case {
    int64_t pos;
    std::string ch;
  };
  // Positions 0, -1 and 5 lie outside the four characters and give an empty string, not an error.
  const Case cases[] = {{0, ""}, {1, "a"}, {2, "\xC3\xA9"}, {3, "\xE2\x82\xAC"}, {4, "\xF0\x9F\x98\x80"}, {5, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(rt::string_char_at(kMixed, c.pos), c.ch) << c.pos;
  EXPECT_EQ(rt::string_copy(kMixed, 2, 2), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(rt::string_copy(kMixed, 3, 100), "\xE2\x82\xAC\xF0\x9F\x98\x80");
  // A start of 0 is taken as 1, unlike in string_char_at, where 0 yields nothing.
  EXPECT_EQ(rt::string_copy(kMixed, 0, 1), "a");
  EXPECT_EQ(rt::string_pos("\xE2\x82\xAC", kMixed), 3);
  EXPECT_EQ(rt::string_delete(kMixed, 2, 2), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(rt::string_insert("-", kMixed, 3), "a\xC3\xA9-\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(rt::ord("\xE2\x82\xAC"), 0x20AC);
  EXPECT_EQ(rt::chr(0x1F600), "\xF0\x9F\x98\x80");
}

TEST(Strings, BrokenUtf8BytesCountOneEach) {
  // The literal is split after \xC3 because b is a hex digit and would otherwise be read as part
  // of the escape.
  const std::string broken = "a\xC3" "b\x80\xF0\x9F";  // cut sequence, stray continuation, truncated tail
  EXPECT_EQ(rt::string_length(broken), 6);
  EXPECT_EQ(rt::string_char_at(broken, 3), "b");
  EXPECT_EQ(rt::ord("\xFF"), 0xFF);
}

TEST(Strings, Utf8ValidReplacesEveryBadByte) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain \xC3\xA4 \xE6\x97\xA5 \xF0\x9F\x98\x80", "plain \xC3\xA4 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {"a\xC3" "b", "a" + fffd + "b"},                        // cut sequence
      {"\x80", fffd},                                           // stray continuation
      {"x\xF0\x9F", "x" + fffd + fffd},                         // truncated at the end
      {"\xC0\xAF", fffd + fffd},                                // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},                     // surrogate
      {"\xFF\xFE", fffd + fffd},
      {std::string("a\0b", 3), std::string("a\0b", 3)},       // NUL is well-formed; filtering is the caller's
  };
  for (const auto& k : cases) {
    EXPECT_EQ(rt::utf8_valid(k.in), k.out) << k.in;
    // A second pass must change nothing, as U+FFFD is itself well-formed.
    EXPECT_EQ(rt::utf8_valid(k.out), k.out);
  }
}

TEST(Strings, SearchAndEdit) {
  EXPECT_EQ(rt::string_pos("b", "abcabc"), 2);
  EXPECT_EQ(rt::string_last_pos("b", "abcabc"), 5);
  EXPECT_EQ(rt::string_pos("x", "abc"), 0);
  EXPECT_EQ(rt::string_pos("", "abc"), 0);
  EXPECT_EQ(rt::string_replace("a-b-c", "-", "+"), "a+b-c");
  // Inserted text is not searched again; otherwise the new dashes would keep matching.
  EXPECT_EQ(rt::string_replace_all("a-b-c", "-", "--"), "a--b--c");
  EXPECT_EQ(rt::string_insert(",", "1234567", 7 - 2), "1234,567");
  EXPECT_EQ(rt::string_insert("x", "ab", 99), "abx");
  EXPECT_EQ(rt::string_delete("abcdef", 3, 10), "ab");
  EXPECT_EQ(rt::string_lower("AbC\xC3\x89"), "abc\xC3\x89");
  EXPECT_EQ(rt::string_upper("abc"), "ABC");
  EXPECT_EQ(rt::string_digits("v1.2-3a"), "123");
  EXPECT_EQ(rt::string_lettersdigits("v1.2-3a"), "v123a");
  EXPECT_EQ(rt::string_repeat("ab", 3), "ababab");
  EXPECT_EQ(rt::string_hash_to_newline("a#b##c"), "a\nb\n\nc");
}

TEST(Strings, FormatPadsWithSpaces) {
  struct Case {
    double x;
    int total, decimals;
    const char* out;
  };
  // The total is the width of the integer part, sign included, and the decimals come on top: 1
  // with 2 and 3 gives " 1" plus ".000". Longer numbers are not cut.
  const Case cases[] = {{1, 2, 0, " 1"}, {12, 2, 0, "12"}, {123, 2, 0, "123"}, {1, 2, 3, " 1.000"}, {-1.5, 3, 1, " -1.5"}, {2.25, 0, 1, "2.2"}};
  for (const auto& c : cases) EXPECT_EQ(rt::string_format(c.x, c.total, c.decimals), c.out) << c.x;
}

TEST(Strings, SplitKeepsEmptyParts) {
  struct Case {
    const char* in;
    const char* sep;
    std::vector<std::string> parts;
  };
  // A trailing separator leaves an empty last part, but empty input gives no parts at all. An
  // empty separator returns the text whole.
  const Case cases[] = {{"2..5", ".", {"2", "", "5"}},
                        {"a\n", "\n", {"a", ""}},
                        {"", "\n", {}},
                        {"abc", ".", {"abc"}},
                        {"a::b", "::", {"a", "b"}},
                        {"abc", "", {"abc"}}};
  for (const auto& c : cases) EXPECT_EQ(rt::string_split(c.in, c.sep), c.parts) << c.in;
}

}  // namespace
