// The palette text files: the line form, the line limits, the fixed entries,
// the lighter black, missing and odd files, and the files the build writes.
#include <gtest/gtest.h>

#include <string>

#include "palette/palette_text_files.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "runtime/core/temp_dir.hpp"

namespace tavrin {
namespace {

// Fixture that writes a palette file into its own folder, parses it at once and keeps every map
// handed out, so a test may parse many files without freeing anything itself.
class PaletteTextFiles : public ::testing::Test {
 protected:
  void TearDown() override {
    // A test may have destroyed a map already, so only those that still exist are freed.
    for (rt::DsMap m : made)
      if (rt::ds_exists(m)) rt::ds_map_destroy(m);
  }
  rt::DsMap first(const std::string& text) {
    // Each call overwrites the file of the call before but returns a new map, so maps from earlier
    // calls stay readable.
    TempDir::write(dir / kPaletteTextFileFirst, text);
    return keep(create_first_color_palette(cat, dir.path()));
  }
  rt::DsMap second(const std::string& text) {
    TempDir::write(dir / kPaletteTextFileSecond, text);
    return keep(create_second_color_palette(cat, dir.path()));
  }
  rt::DsMap keep(rt::DsMap m) {
    made.push_back(m);
    return m;
  }
  // Keys are the fixed prefix followed by the thread number. A number the map lacks comes back as
  // undefined, not as an empty string.
  static rt::Value at(rt::DsMap m, const std::string& number) {
    return rt::ds_map_find_value(m, std::string(kPaletteTextKeyPrefix) + number);
  }
  // n lines "N<i> colour c<i>".
  static std::string numbered(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      const std::string k = std::to_string(i);
      text.append("N").append(k).append(" colour c").append(k).append("\n");
    }
    return text;
  }

  TempDir dir;
  CatalogueState cat;
  std::vector<rt::DsMap> made;
};

TEST_F(PaletteTextFiles, LineForms) {
  struct Case {
    std::string line, number, colour;
  };
  // Spaces and commas both separate. The number is what stands before the first separator and the
  // colour what stands after the last, so words between them are ignored and a trailing space
  // leaves the colour empty.
  const Case cases[] = {
      {"310 Black 000000", "310", "000000"},
      {"B5200,Snow White,ababab", "B5200", "ababab"},
      {"3865 Winter White f9f7f1\r", "3865", "f9f7f1"},  // a CRLF line ending
      {"", "", ""},
      {"ABC123", "ABC123", "ABC123"},  // no separator: the whole line is both
      {"310 Black 000000 ", "310", ""},
      {std::string("31") + '\0' + "0 Black 00", "31", "00"},  // a NUL ends the number
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    rt::DsMap m = first(k.line + "\n");
    EXPECT_EQ(at(m, k.number), rt::Value(k.colour));
  }
}

TEST_F(PaletteTextFiles, ReadsAFixedNumberOfLines) {
  // Lines N0 to N480 are read, 481 in all. The bare prefix is absent because no empty line was
  // reached.
  rt::DsMap m = first(numbered(500));
  EXPECT_EQ(rt::ds_map_size(m), kPaletteTextLinesFirst);
  EXPECT_EQ(at(m, "N480"), rt::Value("c480"));
  EXPECT_FALSE(rt::ds_map_exists(m, std::string(kPaletteTextKeyPrefix) + "N481"));
  EXPECT_FALSE(rt::ds_map_exists(m, kPaletteTextKeyPrefix));

  rt::DsMap s = second(numbered(500));
  EXPECT_EQ(at(s, "N454"), rt::Value("c454"));
  EXPECT_FALSE(rt::ds_map_exists(s, std::string(kPaletteTextKeyPrefix) + "N455"));
  // The file gives 455 entries, N0 to N454, and the five fixed ones come on top, as none of their
  // numbers is in the file.
  EXPECT_EQ(rt::ds_map_size(s), kPaletteTextLinesSecond + 5);

  // A short file: the lines past its end read as empty lines.
  rt::DsMap shortFile = first("310 Black 000000\n310 Black 111111\n");
  // Two entries: both lines share the key for 310, and all the empty lines past the end share the
  // key with no number.
  EXPECT_EQ(rt::ds_map_size(shortFile), 2);
  EXPECT_EQ(at(shortFile, "310"), rt::Value("111111"));  // a later line replaces
  EXPECT_EQ(at(shortFile, ""), rt::Value(""));
}

TEST_F(PaletteTextFiles, SecondPaletteSetsItsFixedEntries) {
  // The file names 02, ECRU and 22 with other colours, so this shows that the fixed entries win
  // over the file. The first palette has no such entries and keeps the file's ffffff for 02.
  rt::DsMap s = second("02 Tin ffffff\nECRU Ecru 000000\n22 x 123456\n");
  EXPECT_EQ(at(s, "02"), rt::Value("ababab"));
  EXPECT_EQ(at(s, "03"), rt::Value("8c8c8c"));
  EXPECT_EQ(at(s, "22"), rt::Value("883e43"));
  EXPECT_EQ(at(s, "29"), rt::Value("464563"));
  EXPECT_EQ(at(s, "ECRU"), rt::Value("f0eada"));
  rt::DsMap f = first("02 Tin ffffff\n");
  EXPECT_EQ(at(f, "02"), rt::Value("ffffff"));
}

TEST_F(PaletteTextFiles, LighterBlack) {
  EXPECT_EQ(at(first("310 Black 000000\n"), "310"), rt::Value("000000"));
  cat.colorPalettesUseLighterBlack = true;
  EXPECT_EQ(at(first("310 Black 000000\n"), "310"), rt::Value("141414"));
  // This file has no line for 310, so the lighter black is added as an entry and does not merely
  // replace one that was read.
  EXPECT_EQ(at(second("1 White e3e3e6\n"), "310"), rt::Value("141414"));
}

TEST_F(PaletteTextFiles, MissingFileGivesAnEmptyMapAndADebugLine) {
  std::vector<std::string> lines;
  rt::set_debug_message_hook([&](const std::string& m) { lines.push_back(m); });
  rt::DsMap f = keep(create_first_color_palette(cat, dir / "absent/"));
  rt::DsMap s = keep(create_second_color_palette(cat, dir / "absent/"));
  // The hook refers to the local vector, so it is removed before that goes out of scope. Two lines
  // are expected, one for each missing file.
  rt::set_debug_message_hook({});
  EXPECT_EQ(rt::ds_map_size(f), 0);
  EXPECT_EQ(rt::ds_map_size(s), 5);  // only the fixed entries
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(PaletteTextFiles, BinaryAndVeryLongLines) {
  std::string binary;
  // 37 is odd, so each run of 256 steps yields every byte value once, NUL and newline included.
  // The 16 newlines split this into many lines, yet the long line after them is still well inside
  // the line limit.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 37 % 256);
  // Number and colour are 1 MiB each, so a reader with a fixed line length would cut one of them
  // short.
  const std::string longLine = std::string(1 << 20, 'a') + " x " + std::string(1 << 20, 'F');
  rt::DsMap m = first(binary + "\n" + longLine + "\n");
  EXPECT_EQ(at(m, std::string(1 << 20, 'a')), rt::Value(std::string(1 << 20, 'F')));
}

TEST(PaletteTextFilesBuilt, TheBuildWritesBothFiles) {
  // A default catalogue state leaves the lighter black off, which is why 310 is expected as 000000
  // below.
  const CatalogueState cat;
  const std::string bin = std::string(TAVRIN_BIN_DIR) + "/";
  rt::DsMap f = create_first_color_palette(cat, bin);
  rt::DsMap s = create_second_color_palette(cat, bin);
  auto at = [](rt::DsMap m, const std::string& n) { return rt::ds_map_find_value(m, std::string(kPaletteTextKeyPrefix) + n); };
  EXPECT_EQ(rt::ds_map_size(f), kPaletteTextLinesFirst);
  EXPECT_EQ(at(f, "3713"), rt::Value("ffe2e2"));  // catalogue order: the first thread first
  EXPECT_EQ(at(f, "310"), rt::Value("000000"));
  EXPECT_TRUE(at(f, "895").kind() == rt::ValueKind::undefined);  // the 482nd thread is past the lines read
  EXPECT_EQ(at(s, "1"), rt::Value("e3e3e6"));  // number order: thread 1 first
  EXPECT_TRUE(at(s, "BLANC").kind() == rt::ValueKind::undefined);
  // This test runs without the fixture, so it has to free its maps itself.
  rt::ds_map_destroy(f);
  rt::ds_map_destroy(s);
}

}  // namespace
}  // namespace tavrin
