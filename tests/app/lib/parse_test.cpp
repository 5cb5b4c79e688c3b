/*
 * Checks small text parsers that find values by position and by marker characters, without a full
 * parse of the format. The tables pin down their exact results, including those for missing keys,
 * cut-off texts and overlong values, so a change in how they scan shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/parse.hpp"
#include "rt/error.hpp"

using namespace tavrin;

TEST(ParseColorRgb, Fields) {
  struct Case {
    const char* text;
    int64_t field;
    double value;
  };
  // Fields count from 0 and may hold fractions, and the last one needs no comma behind it.
  const Case cases[] = {{"255,128,0", 0, 255}, {"255,128,0", 1, 128}, {"255,128,0", 2, 0}, {"1.5,2", 0, 1.5}, {"7", 0, 7}};
  for (const Case& c : cases) EXPECT_EQ(parse_color_rgb(c.text, c.field), c.value) << c.text << " field " << c.field;
}

TEST(ParseColorRgb, AMissingOrEmptyFieldIsAnError) {
  EXPECT_THROW(parse_color_rgb("1,2", 2), rt::Error);
  EXPECT_THROW(parse_color_rgb("1,2", -1), rt::Error);
  EXPECT_THROW(parse_color_rgb("1,,3", 1), rt::Error);
  EXPECT_THROW(parse_color_rgb("1,x,3", 1), rt::Error);
}

TEST(ParseQuotes, Values) {
  struct Case {
    bool single;
    std::string text, key, end, result;
  };
  // The value starts two characters behind the first occurrence of the key, which skips the colon
  // and the opening quote. In the case where 'b' first occurs as a value, those two characters are
  // the comma and a quote, so the next key's letter "b" is returned. A "]" also ends the value in
  // the double-quote variant, but not in the single-quote one.
  const Case cases[] = {
      {false, "{'name':'blue','age':3}", "'name'", "'", "blue"},
      {true, "{'age':3,'x':1}", "age", "", "3"},
      {true, "{'age':3,'x':1}", "x", "", ""},  // no comma after the last value
      {false, "{'a':'b'}", "'zz'", "'", ""},   // missing key
      {false, "{'a':'b','b':'c'}", "'b'", "'", "b"},  // the key first occurs as the earlier value
      {false, "'k':", "'k'", "'", ""},         // value starts behind the text
      {false, "'k':'x", "'k'", "'", ""},       // value at the last character
      {false, "'k':'a]b'", "'k'", "'", "a"},
      {true, "k:'a]b',", "k", "", "a]b'"},
  };
  for (const Case& c : cases) {
    std::string got = c.single ? parse_string_single_quote(c.text, c.key) : parse_string_double_quotes(c.text, c.key, c.end);
    EXPECT_EQ(got, c.result) << c.text << " key " << c.key;
  }
}

TEST(ParseQuotes, TheWindowHolds199CharactersAfterTheStart) {
  for (int length : {150, 199, 200, 250}) {
    std::string value;
    // The running alphabet makes a shifted result differ from the expected text, which a repeated
    // single letter would hide.
    for (int i = 0; i < length; ++i) value += static_cast<char>('a' + i % 26);
    std::string text = "{'v':'" + value + "'}";
    // An overlong value loses its front and not its end: at 200 the first character is missing, at
    // 250 the first 51.
    std::string expected = length <= 199 ? value : value.substr(static_cast<std::size_t>(length - 199));
    EXPECT_EQ(parse_string_double_quotes(text, "'v'", "'"), expected) << length;
  }
}

TEST(ParseStringPos, Values) {
  struct Case {
    std::string text, key;
    int64_t skip, offset;
    std::string end;
    bool commas;
    std::string result;
  };
  // The skip count passes over that many earlier keys, and skipping past the last one gives an
  // empty text. Without the commas flag a comma ends the value; with it, two commas are kept and a
  // third ends it. If neither a comma nor the end text follows, the last two characters come back,
  // as "yz" from "a:12xyz" shows.
  const Case cases[] = {
      {"a:1,a:2,a:3;", "a:", 0, -1, ";", false, "1"},
      {"a:1,a:2,a:3;", "a:", 1, -1, ";", false, "2"},
      {"a:1,a:2,a:3;", "a:", 2, -1, ";", false, "3"},
      {"a:1,a:2,a:3;", "a:", 3, -1, ";", false, ""},
      {"a:1,a:2,a:3;", "a:", 0, -1, ";", true, "1,a:2,a:3"},
      {"x=1,2,3,4;", "x=", 0, -1, ";", true, "1,2,3"},
      {"a:12xyz", "a:", 0, -1, ";", false, "yz"},
      {"a:12", "a:", 0, -1, ";", false, "12"},
      {"b_1,b_2;", "b_", 1, -1, ";", false, "1"},  // a key ending in "_" cannot be skipped
      {"nothing", "a:", 0, 0, ";", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_string_pos(c.text, c.key, c.skip, c.offset, c.end, c.commas), c.result)
        << c.text << " skip " << c.skip << " commas " << c.commas;
}
