/*
 * Checks text helpers for file paths, characters, numbers and rounding, along with the functions
 * that empty a work folder and look for a file. The folder tests write real files inside a
 * TempSaveArea, which is removed when the test ends. The others are tables of inputs with their
 * exact results, including odd ones that callers may meet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "lib/text.hpp"
#include "lib_test_support.hpp"
#include "rt/files.hpp"

using namespace tavrin;

TEST(FileNames, NameAndExtensionOnBothSeparators) {
  struct Case {
    std::string path, name;
    std::optional<std::string> ext;
  };
  // The name stops at the first dot after its first character, while the extension starts at the
  // last dot, so "rose.garden.png" gives "rose" and ".png" and the middle part is in neither. A
  // path without a dot has no extension at all, which differs from the "." of a trailing dot.
  const Case cases[] = {
      {"C:\\Users\\me\\Pictures\\rose.garden.png", "rose", ".png"},
      {"/home/me/Pictures/rose.garden.png", "rose", ".png"},
      {"rose.png", "rose", ".png"},
      {"archive.tar.gz", "archive", ".gz"},
      {"C:\\charts\\rose", "rose", std::nullopt},
      {"/home/me/charts/rose", "rose", std::nullopt},
      {"C:\\my.charts\\rose", "rose", ".charts\\rose"},  // the scan for "." runs through the separator
      {"C:/charts/rose.png", "rose", ".png"},
      {"/home/me\\mixed/rose.png", "rose", ".png"},
      {"C:\\charts\\", "", std::nullopt},
      {"/home/me/charts/", "", std::nullopt},
      {"", "", std::nullopt},
      {"/tmp/.hidden.txt", ".hidden", ".txt"},
      {"/tmp/é.clé.png", "é", ".png"},
      {"/tmp/trailing.", "trailing", "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_file_name_from_file_path(c.path), c.name) << c.path;
    EXPECT_EQ(get_file_type_from_file_path(c.path), c.ext) << c.path;
  }
}

TEST(FileNames, ReverseCountsCharacters) {
  EXPECT_EQ(string_reverse("abc"), "cba");
  // "é" takes two bytes in UTF-8, and reversing byte by byte would break it.
  EXPECT_EQ(string_reverse("aé"), "éa");
  EXPECT_EQ(string_reverse(""), "");
}

TEST(WorkFolders, ClearSubfolderLeavesAnEmptyFolder) {
  TempSaveArea save;
  // Neither Temp nor Resample exists yet, so the call has to create the parent folder as well.
  std::string missing = save / "Temp/Resample/";
  clear_subfolder(missing);
  EXPECT_TRUE(std::filesystem::is_directory(missing));

  std::string full = save / "Temp/Extract Pdf Images";
  TempSaveArea::write(full + "/PDF0001.bin", "x");
  TempSaveArea::write(full + "/sub/deeper.txt", "y");
  clear_subfolder(full);
  EXPECT_TRUE(std::filesystem::is_directory(full));
  EXPECT_TRUE(std::filesystem::is_empty(full));
  // Clearing one work folder must leave its neighbour in place.
  EXPECT_TRUE(std::filesystem::exists(save / "Temp/Resample"));
}

TEST(WorkFolders, IncludedFileExists) {
  TempSaveArea save;
  TempSaveArea::write(save / "Files/a.bin", "data");
  EXPECT_TRUE(included_file_exists(save / "Files/a.bin"));
  EXPECT_FALSE(included_file_exists(save / "Files/missing.bin"));
  EXPECT_FALSE(included_file_exists(save / "Files"));  // a folder is no file
}

TEST(Characters, LettersAndAlphanumerics) {
  struct Case {
    const char* text;
    bool letter, alnum;
  };
  // The letter test looks at the first character only, so "ab" passes, while the alphanumeric test
  // wants exactly one character. "@", "[" and "`" lie right next to the ASCII letter ranges and
  // catch a bound that is off by one.
  const Case cases[] = {{"Zebra", true, false}, {"1a", false, false}, {"é", false, false}, {"a", true, true},
                        {"7", false, true},     {"ab", true, false},  {"", false, false},  {" ", false, false},
                        {"Z", true, true},      {"@", false, false},  {"[", false, false}, {"`", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_letter(c.text), c.letter) << c.text;
    EXPECT_EQ(isAlphaNumeric(rt::Value(c.text)), c.alnum) << c.text;
  }
  // The text "7" passes but the number 7 does not, since only texts qualify.
  EXPECT_FALSE(isAlphaNumeric(rt::Value(7)));
  EXPECT_FALSE(isAlphaNumeric(rt::Value(rt::undefined)));
}

TEST(NumberText, OneCommaAndNull) {
  struct Case {
    double n;
    const char* text;
  };
  // A single comma goes in before the last three digits, so a million gets no second one.
  const Case cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1234,567"}};
  for (const Case& c : cases) EXPECT_EQ(string_format_number_add_comma(c.n), c.text) << c.n;
  EXPECT_EQ(string_null(rt::undefined), "null");
  EXPECT_EQ(string_null(5), "5");
  EXPECT_EQ(string_null("x"), "x");
}

TEST(Rounding, OddEvenAndHalves) {
  struct Case {
    double x, odd, even, half;
  };
  // Whole numbers stay as they are, even 4 in round_odd. A fraction goes to whichever whole
  // neighbour is odd or even, so 2.3 becomes 3 or 2. Rounding to halves sends ties upwards: 2.25
  // gives 2.5 and 2.75 gives 3.
  const Case cases[] = {
      {2.3, 3, 2, 2.5},   {3.7, 3, 4, 3.5},  {4, 4, 4, 4},       {3, 3, 3, 3},     {-2.5, -3, -2, -2.5}, {-3.5, -3, -4, -3.5},
      {2.2, 3, 2, 2},     {2.25, 3, 2, 2.5}, {2.74, 3, 2, 2.5},  {2.75, 3, 2, 3},  {-1.2, -1, -2, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_odd(c.x), c.odd) << c.x;
    EXPECT_EQ(round_even(c.x), c.even) << c.x;
    EXPECT_EQ(round_to_half(c.x), c.half) << c.x;
  }
}
