// The DMC catalogue built from the generated swatch sheet and name tables,
// checked against the thread table it was generated from.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "api/palette.h"
#include "palette/catalogue.hpp"
#include "rt/graphics.hpp"
#include "runtime/core/temp_dir.hpp"

namespace tavrin {
namespace {

// One row of the CSV table. Colour channels are 0 to 255, and column and row say which cell of the
// swatch grid holds the thread.
struct Thread {
  std::string number, name;
  int red, green, blue, column, row;
};

// Splits on every comma without any quoting, so a thread name must not contain one, and each row
// needs all seven fields because they are taken by position. If the file cannot be opened the
// result is empty, which the size check in the first test reports.
std::vector<Thread> read_thread_table() {
  std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/assets/dmc_threads.csv");
  std::vector<Thread> out;
  std::string line;
  // The first line is dropped unread, so the table must keep a heading there or its first thread
  // would be lost.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, ',');) f.push_back(part);
    out.push_back({f[0], f[1], std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6])});
  }
  return out;
}

std::string sheet() { return std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile; }

// Built on first use and then shared by the tests, which must therefore only read it: the const
// reference protects the fields, not the lists, maps and buffers their handles lead to. Should the
// build throw, the static stays uninitialised and the next call tries again.
const CatalogueState& catalogue() {
  static CatalogueState cat = [] {
    CatalogueState c;
    build_dmc_catalogue(c, sheet());
    return c;
  }();
  return cat;
}

TEST(Catalogue, SampledColoursNumbersAndNamesMatchTheThreadTable) {
  const auto& cat = catalogue();
  const auto threads = read_thread_table();
  // These have to stop the test, since the loop indexes by position and would otherwise report
  // hundreds of follow-on failures.
  ASSERT_EQ(threads.size(), 482u);
  ASSERT_EQ(rt::ds_list_size(cat.listDmcColors), 482);
  ASSERT_EQ(rt::ds_list_size(cat.listDmcColorsNames), 482);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    const Thread& t = threads[i];
    SCOPED_TRACE(t.number);
    // Red sits in the lowest byte: red 1, green 2, blue 3 gives 1 + 512 + 196608 = 197121, or
    // 0x030201.
    double colour = t.red + 256.0 * t.green + 65536.0 * t.blue;
    EXPECT_EQ(cat.colorPickerDMC[t.column][t.row], colour);
    EXPECT_EQ(cat.colorPickerDMCNames[t.column][t.row], t.number);
    EXPECT_EQ(cat.colorPickerDMCDescr[t.column][t.row], t.name);
    EXPECT_EQ(rt::as_number(rt::ds_list_find_value(cat.listDmcColors, static_cast<int64_t>(i))), colour);
    EXPECT_EQ(rt::as_string(rt::ds_list_find_value(cat.listDmcColorsNames, static_cast<int64_t>(i))), t.number);
    EXPECT_EQ(rt::as_number(rt::ds_map_find_value(cat.mapDmcNamesToColors, t.number)), colour);
    // The way back from colour to number works only while no two threads share a colour, because a
    // map keeps one value per key.
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(cat.mapColorsToDmcNames, colour)), t.number);
    rt::DsMap info = rt::as_map(rt::ds_map_find_value(cat.mapAllColorsToInfo, colour));
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(info, "DMC")), t.number);
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(info, "descr")), t.name);
    // Six digits and the closing NUL need seven bytes. The text runs red, green, blue, the reverse
    // of the packed number's hex digits: 1, 2, 3 is "010203" here but 0x030201 as a colour.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", t.red, t.green, t.blue);
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(info, "hex")), hex);
    // The buffer holds three bytes per thread in list order, so thread 2 occupies bytes 6 to 8.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(rt::as_number(rt::buffer_peek(cat.buffDmcColors, 3 * static_cast<int64_t>(i) + k, rt::buffer_u8)),
                (std::array{t.red, t.green, t.blue})[k]);
  }
}

TEST(Catalogue, CatalogueOrderLandmarks) {
  const auto& cat = catalogue();
  // Written out by hand instead of read from the thread table, so a reordering that changed table
  // and catalogue alike would still be noticed. 481 is the last place in the list.
  for (auto [index, number] : {std::pair{0, "3713"}, {19, "3072"}, {20, "761"}, {477, "310"}, {481, "895"}}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(rt::as_string(rt::ds_list_find_value(cat.listDmcColorsNames, index)), number);
  }
}

TEST(Catalogue, BlackThreadIsAThreadAndOtherBlackCellsAreEmpty) {
  const auto& cat = catalogue();
  // Black's colour number is 0, so a cell is recognised as empty by -1 and not by a zero colour.
  EXPECT_EQ(cat.colorPickerDMC[19][24], 0);
  EXPECT_EQ(cat.colorPickerDMCNames[19][24], "310");
  EXPECT_EQ(rt::as_number(rt::ds_list_find_value(cat.listDmcColors, 477)), 0);
  rt::DsMap info = rt::as_map(rt::ds_map_find_value(cat.mapAllColorsToInfo, 0.0));
  EXPECT_EQ(rt::as_string(rt::ds_map_find_value(info, "hex")), "000000");
  EXPECT_EQ(rt::as_string(rt::ds_map_find_value(info, "descr")), "Black");
  int empty = 0;
  for (int c = 0; c < kDmcColumns; ++c)
    for (int r = 0; r < kDmcRows; ++r)
      if (cat.colorPickerDMC[c][r] == -1) {
        ++empty;
        EXPECT_EQ(cat.colorPickerDMCNames[c][r], "");
        EXPECT_EQ(cat.colorPickerDMCDescr[c][r], "");
      }
  // The grid has 20 columns and 26 rows, 520 cells, which leaves 38 without a thread.
  EXPECT_EQ(empty, 520 - 482);
  EXPECT_EQ(cat.colorPickerDMC[6][21], -1);
}

TEST(Catalogue, PickerPictureHoldsOneOpaqueRectanglePerThread) {
  const auto& cat = catalogue();
  EXPECT_EQ(cat.colorPickerDMCWidth, 300);
  EXPECT_EQ(cat.colorPickerDMCHeight, 260);
  // 300 x 260 pixels of four bytes each.
  ASSERT_EQ(rt::buffer_get_size(cat.buffColorPickerDMC), 312000);
  // Joins four bytes with the first as the lowest, which puts red where the catalogue numbers have
  // it. Pixel (1, 1) starts at byte (300 + 1) * 4 = 1204.
  auto pixel = [&](int x, int y) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
      v |= static_cast<uint32_t>(rt::as_number(rt::buffer_peek(cat.buffColorPickerDMC, (y * 300 + x) * 4 + k, rt::buffer_u8)))
           << (8 * k);
    return v;
  };
  struct Case { int c, r; };
  for (Case k : {Case{0, 0}, {19, 24}, {9, 25}, {6, 21}, {13, 7}}) {
    SCOPED_TRACE(std::to_string(k.c) + "," + std::to_string(k.r));
    double colour = cat.colorPickerDMC[k.c][k.r];
    // An empty cell is fully transparent, while a thread gets alpha 255. That keeps black thread,
    // 0xFF000000, apart from an empty cell, 0.
    uint32_t want = colour == -1 ? 0 : (static_cast<uint32_t>(colour) | 0xFF000000u);
    // Checks the four corners of each 15 x 10 cell, which catches a rectangle that is shifted or a
    // pixel short. Cell (19, 24) runs from (285, 240) to (299, 249).
    for (auto [dx, dy] : {std::pair{0, 0}, {14, 0}, {0, 9}, {14, 9}}) EXPECT_EQ(pixel(15 * k.c + dx, 10 * k.r + dy), want);
  }
}

TEST(Catalogue, UnusableSwatchSheetRaises) {
  TempDir dir;
  TempDir::write(dir / "small.png", "not a picture");
  // Covers a file that does not exist and one that exists but cannot be decoded as a picture.
  for (const std::string& path : {dir / "missing.png", dir / "small.png"}) {
    SCOPED_TRACE(path);
    CatalogueState cat;
    EXPECT_THROW(build_dmc_catalogue(cat, path), rt::Error);
  }
}

TEST(CatalogueDataFiles, WrittenOnlyWhenMissing) {
  const auto& cat = catalogue();
  const std::string old_bytes = "older file";
  struct Case { bool colours_present, names_present; };
  // All four combinations are tried, because each file is decided on its own: one that is present
  // must neither be overwritten nor stop the other from being written.
  for (Case k : {Case{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(std::to_string(k.colours_present) + std::to_string(k.names_present));
    TempDir dir;
    if (k.colours_present) TempDir::write(dir / TAVRIN_PALETTE_THREAD_COLOURS_FILE, old_bytes);
    if (k.names_present) TempDir::write(dir / TAVRIN_PALETTE_THREAD_NAMES_FILE, old_bytes);
    write_dmc_data_files(cat, dir.path());
    std::string colours = TempDir::read(dir / TAVRIN_PALETTE_THREAD_COLOURS_FILE);
    std::string names = TempDir::read(dir / TAVRIN_PALETTE_THREAD_NAMES_FILE);
    if (k.colours_present) {
      EXPECT_EQ(colours, old_bytes);
    } else {
      // 482 colours stored as raw 8-byte doubles, in list order and without a header.
      ASSERT_EQ(colours.size(), 3856u);
      double first;
      std::memcpy(&first, colours.data(), 8);
      EXPECT_EQ(first, rt::as_number(rt::ds_list_find_value(cat.listDmcColors, 0)));
      double black;
      // Black is entry 477, so its double starts at byte 3816; a zero there also shows that the
      // order holds far into the file.
      std::memcpy(&black, colours.data() + 8 * 477, 8);
      EXPECT_EQ(black, 0);
    }
    if (k.names_present) {
      EXPECT_EQ(names, old_bytes);
    } else {
      ASSERT_EQ(names.size(), 2037u);
      EXPECT_EQ(names.back(), '\0');
      // The length is passed explicitly because a string built from the bare literal would end
      // before the NUL, and the separator would go unchecked.
      EXPECT_EQ(names.substr(0, 5), std::string("3713\0", 5));
    }
  }
}

}  // namespace
}  // namespace tavrin
