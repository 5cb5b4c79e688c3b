// Colour conversions shared by the palette and resampling operations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "api/colour.h"
#include "extension/palette/palette_test_data.hpp"

#include "pixels/colour_space/colour_space.hpp"

namespace tavrin::ext {
namespace {

// Checks the colour conversions against known values and the two loaders of the Lab lookup table
// against real files. The conversion tests are pure: fixed inputs go in and results are compared
// within a tolerance suited to each function. The two LabTable tests write table files into a
// temporary folder named after the process id, so processes running at once do not disturb each
// other, and delete it at the end. One covers a single load and the lookup of cells, the other a
// table kept between calls while its file changes step by step.
TEST(LabIndex, TopSixBitsOfEachChannel) {
  EXPECT_EQ(LabIndex(255, 255, 255), 262143u);
  EXPECT_EQ(LabIndex(3, 3, 3), 0u);
  EXPECT_EQ(LabIndex(4, 0, 0), 4096u);
  EXPECT_EQ(LabIndex(0, 4, 0), 64u);
  EXPECT_EQ(LabIndex(0, 0, 7), 1u);
}

TEST(SrgbToLab, KnownColours) {
  struct Case {
    Rgb8 in;
    Lab out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {100, 0, 0}},
      {{255, 0, 0}, {53.2408, 80.0925, 67.2032}},
      {{0, 0, 255}, {32.2970, 79.1875, -107.8602}},
  };
  // A channel may be off by 0.01, so black, white and other neutrals pass with tiny nonzero a and
  // b instead of exact zeros.
  for (const auto& c : cases) {
    Lab lab = SrgbToLab(c.in.r, c.in.g, c.in.b);
    EXPECT_NEAR(lab.L, c.out.L, 0.01);
    EXPECT_NEAR(lab.a, c.out.a, 0.01);
    EXPECT_NEAR(lab.b, c.out.b, 0.01);
  }
}

TEST(LabToSrgb, RoundTripWithinOneStepAndClampsOutOfGamut) {
  // Steps of 15 reach both ends of the range, since 17 * 15 = 255, and give 18 values per channel,
  // or 5832 colours.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        Rgb8 back = LabToSrgb(SrgbToLab(r, g, b));
        ASSERT_LE(std::abs(back.r - r), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(back.g - g), 1);
        ASSERT_LE(std::abs(back.b - b), 1);
      }
  // At lightness 100, b = -200 asks for far more blue than sRGB holds and pushes red below zero,
  // so red must stop at 0 and not wrap to a large byte. Lightness 150 is brighter than white and
  // stops at 255 in all three channels.
  EXPECT_EQ(LabToSrgb(Lab{100, 0, -200}).r, 0);
  EXPECT_EQ(LabToSrgb(Lab{150, 0, 0}), (Rgb8{255, 255, 255}));
}

TEST(HueSaturation, PrimariesAndGreys) {
  // Hue runs over 0..255 for a full turn, not over degrees: green is a third of the way, 255 / 3 =
  // 85, and magenta at 300 degrees gives 300 / 360 * 255 = 212.5, so hue is not rounded to whole
  // steps. Greys have no hue of their own and must report 0 for both values.
  struct Case {
    Rgb8 in;
    double hue, sat;
  } cases[] = {
      {{255, 0, 0}, 0, 255},  {{0, 255, 0}, 85, 255},    {{0, 0, 255}, 170, 255},
      {{128, 128, 128}, 0, 0}, {{0, 0, 0}, 0, 0},        {{255, 0, 255}, 212.5, 255},
  };
  for (const auto& c : cases) {
    HueSat hs = HueSaturation(c.in.r, c.in.g, c.in.b);
    EXPECT_NEAR(hs.hue, c.hue, 1e-9);
    EXPECT_NEAR(hs.saturation, c.sat, 1e-9);
  }
}

TEST(DeltaE2000, IdenticalIsZeroAndGreysDependOnLightnessOnly) {
  EXPECT_EQ(DeltaE2000(Lab{50, 10, -10}, Lab{50, 10, -10}), 0.0);
  // Two neutral greys: |dL| / SL with SL taken at their mean lightness.
  struct Case {
    double L1, L2;
  } cases[] = {{40, 60}, {0, 100}, {10, 12}, {75, 25}};
  for (const auto& c : cases) {
    // The weight SL grows as the mean lightness moves away from 50. For 40 and 60 the mean is 50,
    // so m = 0, SL = 1 and the difference is 20. For 10 and 12, m = -39 and SL is about 1.58, so a
    // step of 2 counts as about 1.26. The pair 75 and 25 shows that the sign of the difference is
    // dropped.
    const double m = (c.L1 + c.L2) / 2 - 50;
    const double SL = 1 + 0.015 * m * m / std::sqrt(20 + m * m);
    EXPECT_NEAR(DeltaE2000(Lab{c.L1, 0, 0}, Lab{c.L2, 0, 0}), std::fabs(c.L2 - c.L1) / SL, 1e-12);
  }
}

// The published CIEDE2000 test data (Sharma, Wu and Dalal, 2005): 34 pairs,
// among them the hue-angle wrap-around and the zero-chroma cases.
TEST(DeltaE2000, PublishedTestPairs) {
  struct Pair {
    Lab x, y;
    double dE;
  } pairs[] = {
      {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
      {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
      {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
      {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
      {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
      {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
      {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
      {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
      {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
      {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
      {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
      {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
      {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
      {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
      {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
      {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
      {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
      {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
      {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  int n = 0;
  for (const auto& p : pairs) {
    // The number is raised before it is printed, so a failure names the pair by its place in the
    // list, counted from 1.
    SCOPED_TRACE(testing::Message() << "pair " << ++n);
    // The expected values have four decimals, so half a unit of the last one is the tightest bound
    // they support. The second check swaps the colours, as the difference must not depend on their
    // order.
    EXPECT_NEAR(DeltaE2000(p.x, p.y), p.dE, 0.00005);
    EXPECT_NEAR(DeltaE2000(p.y, p.x), p.dE, 0.00005);
  }
}

// The table the program writes: three little-endian int16 per cell, read
// back as hundredths.
TEST(LabTable, ReadsTheProgramsTableAndRefusesOtherSizes) {
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("tavrin-labtable-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  // The file name macro is a string literal, which the compiler joins to the "/" before it.
  const std::string path = dir + "/" TAVRIN_COLOUR_LAB_TABLE_FILE;
  const auto& bytes = test::LabTableBytes();
  test::WriteFile(path, bytes.data(), bytes.size());
  LabTable table;
  ASSERT_EQ(LoadLabTable(path, table), LabTableLoad::Ok);
  // Stored hundredths come back as plain values: 5261 reads as 52.61. Colours that differ only in
  // the low two bits of a channel share a cell, so 255, 255, 255 gets the entry of 252, 252, 252
  // with L = 98.96 and not 100, and 3, 3, 3 gets that of black.
  struct Cell {
    Rgb8 colour;
    Lab lab;
  } cells[] = {
      {{252, 0, 0}, {52.61, 79.39, 66.62}},
      {{130, 67, 35}, {34.72, 25.00, 31.37}},  // cell of (128, 64, 32)
      {{255, 255, 255}, {98.96, 0.01, -0.01}},
      {{3, 3, 3}, {0, 0, 0}},
  };
  for (const auto& c : cells) {
    const Lab lab = LabFromTable(table, c.colour.r, c.colour.g, c.colour.b);
    EXPECT_DOUBLE_EQ(lab.L, c.lab.L);
    EXPECT_DOUBLE_EQ(lab.a, c.lab.a);
    EXPECT_DOUBLE_EQ(lab.b, c.lab.b);
  }
  struct Bad {
    std::size_t size;
    LabTableLoad result;
  } bad[] = {{0, LabTableLoad::WrongSize}, {kLabTableBytes - 1, LabTableLoad::WrongSize},
             {kLabTableBytes + 1, LabTableLoad::WrongSize}};
  // One byte longer than a valid table, so its first b.size bytes can serve every wrong size in
  // the list.
  std::vector<uint8_t> big(kLabTableBytes + 1);
  for (const auto& b : bad) {
    test::WriteFile(path, big.data(), b.size);
    // A new table for each size, so valid() cannot be left true by an earlier load.
    LabTable t;
    EXPECT_EQ(LoadLabTable(path, t), b.result) << b.size;
    EXPECT_FALSE(t.valid());
  }
  LabTable t;
  EXPECT_EQ(LoadLabTable(dir + "/missing.bin", t), LabTableLoad::CannotOpen);
  EXPECT_EQ(LoadLabTable(dir, t), LabTableLoad::CannotOpen);  // a folder
  std::filesystem::remove_all(dir);
}

// A table kept between calls answers exactly as one read on every call: the
// file is opened and checked each time, and read again whenever it is not
// the file read last.
TEST(LabTable, KeptTableIsReadAgainWhenTheFileChanges) {
  namespace fs = std::filesystem;
  const std::string dir = (fs::temp_directory_path() / ("tavrin-keptlab-" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  const std::string path = dir + "/" TAVRIN_COLOUR_LAB_TABLE_FILE;
  // A table whose first byte tells which one was read.
  const auto write = [&](const std::string& to, uint8_t mark, std::size_t size = kLabTableBytes) {
    // The bytes after the mark are zero, so tables of equal size differ in their first byte alone.
    // The size check keeps bytes[0] from being touched in an empty vector.
    std::vector<uint8_t> bytes(size, 0);
    if (size > 0) bytes[0] = mark;
    test::WriteFile(to, bytes.data(), bytes.size());
  };
  // Each step changes the file (or not), then loads it.
  struct Step {
    const char* what;
    std::function<void()> change;
    LabTableLoad result;
    int mark;       // the first byte of the table returned, -1 for none
    bool sameCopy;  // the copy of the step before, not read again
  } steps[] = {
      {"first read", [&] { write(path, 1); }, LabTableLoad::Ok, 1, false},
      {"unchanged", [] {}, LabTableLoad::Ok, 1, true},
      {"rewritten in place, same size",
       [&] {
         // Two writes of equal size can fall within one tick of the file clock. Moving the time on
         // by five seconds makes the change visible in the file's modification time whatever the
         // clock's resolution.
         write(path, 2);
         fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
       },
       LabTableLoad::Ok, 2, false},
      {"unchanged again", [] {}, LabTableLoad::Ok, 2, true},
      {"replaced by another file",
       [&] {
         // The new table is written under another name and renamed over the path, so the path then
         // leads to a different file and not to new content in the old one.
         write(dir + "/other", 3);
         fs::rename(dir + "/other", path);
       },
       LabTableLoad::Ok, 3, false},
      {"cut short", [&] { write(path, 4, kLabTableBytes - 6); }, LabTableLoad::WrongSize, -1, false},
      {"removed", [&] { fs::remove(path); }, LabTableLoad::CannotOpen, -1, false},
      {"a folder in its place", [&] { fs::create_directory(path); }, LabTableLoad::CannotOpen, -1, false},
      {"written again",
       [&] {
         // The step before left an empty folder at this path, which must go before a file can be
         // written there. The steps build on one another and cannot be reordered.
         fs::remove(path);
         write(path, 5);
       },
       LabTableLoad::Ok, 5, false},
  };
  // Holding the previous table keeps its memory in use while the next is loaded. A newly read
  // table therefore cannot land at the same address and pass for the kept copy in the pointer
  // comparison below.
  std::shared_ptr<const LabTable> before;
  for (const Step& step : steps) {
    step.change();
    std::shared_ptr<const LabTable> table;
    EXPECT_EQ(LoadKeptLabTable(path, table), step.result) << step.what;
    if (step.mark < 0) {
      EXPECT_EQ(table, nullptr) << step.what;
    } else {
      ASSERT_NE(table, nullptr) << step.what;
      ASSERT_TRUE(table->valid()) << step.what;
      EXPECT_EQ(table->bytes[0], step.mark) << step.what;
      EXPECT_EQ(table == before, step.sameCopy) << step.what;
    }
    // After a failed step this is null, so the next table that loads counts as a new copy, as the
    // "written again" step expects.
    before = table;
  }
  fs::remove_all(dir);
}

TEST(SplitColourValue, TruncatesAndTakesLowBytes) {
  // The sum is 197121.9, which is cut to 197121 = 0x030201: red is the lowest byte, 1, then green
  // 2 and blue 3. Rounding would give red 2.
  EXPECT_EQ(SplitColourValue(1.0 + 256.0 * 2 + 65536.0 * 3 + 0.9), (Rgb8{1, 2, 3}));
  EXPECT_EQ(SplitColourValue(16777215.0), (Rgb8{255, 255, 255}));
}

}  // namespace
}  // namespace tavrin::ext
