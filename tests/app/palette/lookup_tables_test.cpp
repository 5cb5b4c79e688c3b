// The two colour lookup tables: built when missing or damaged, then loaded.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "palette/lookup_tables.hpp"
#include "runtime/core/temp_dir.hpp"

namespace tavrin {
namespace {

// Building the full nearest-thread table is costly, so one test checks
// everything about the full tables.
struct Built {
  // The directory must be declared before the constructor body uses its path. Members are
  // destroyed in reverse order, so the folder outlives both states.
  TempDir dir;
  CatalogueState cat;
  ColourTableState lab;
  Built() {
    // The catalogue has to be filled first, because the nearest-thread table is worked out from
    // its colours. The load then leaves the Lab buffer in lab and the thread buffer in cat.
    build_dmc_catalogue(cat, std::string(TAVRIN_BIN_DIR) + "/" + kSwatchSheetFile);
    load_lookup_tables(lab, cat, dir.path());
  }
};
Built& built() {
  static Built b;
  return b;
}

// A Lab cell takes 6 bytes, three signed 16-bit values side by side, so cell 1 starts at byte 6
// and its second value is at byte 8. The sign matters: the last cell holds a -1.
std::array<double, 3> lab_at(rt::Buffer table, int64_t cell) {
  std::array<double, 3> v{};
  for (int k = 0; k < 3; ++k) v[k] = rt::as_number(rt::buffer_peek(table, 6 * cell + 2 * k, rt::buffer_s16));
  return v;
}

uint32_t dmc_at(rt::Buffer table, int64_t cell) {
  return static_cast<uint32_t>(rt::as_number(rt::buffer_peek(table, 4 * cell, rt::buffer_u32)));
}

TEST(LookupTables, FullTablesBuiltWhenMissing) {
  auto& b = built();
  ASSERT_FALSE(b.lab.buffLABLookUpTable.is_none());
  ASSERT_FALSE(b.cat.buffDmcLookUpTable.is_none());
  // Each channel has 64 steps, giving 64 * 64 * 64 = 262144 cells. At 6 bytes a cell that is
  // 1572864, and at 4 bytes 1048576.
  EXPECT_EQ(rt::buffer_get_size(b.lab.buffLABLookUpTable), 1572864);
  EXPECT_EQ(rt::buffer_get_size(b.cat.buffDmcLookUpTable), 1048576);
  EXPECT_EQ(TempDir::read(b.dir / kLabTableFile).size(), 1572864u);
  EXPECT_EQ(TempDir::read(b.dir / kDmcTableFile).size(), 1048576u);

  rt::Buffer lab = b.lab.buffLABLookUpTable;
  struct Case { int64_t cell; std::array<double, 3> want; };
  for (Case k : {Case{0, {0, 0, 0}}, {258048, {5261, 7939, 6662}}, {132104, {3472, 2500, 3137}},
                 {262143, {9896, 1, -1}}}) {
    SCOPED_TRACE(k.cell);
    EXPECT_EQ(lab_at(lab, k.cell), k.want);
  }
  // Each channel is divided by 4 and red weighs most: 32 * 4096 + 16 * 64 + 8 = 132104. The low
  // two bits drop out, so (7, 3, 3) shares cell 4096 with (4, 0, 0).
  EXPECT_EQ(lookup_cell_index(128, 64, 32), 132104);
  EXPECT_EQ(lookup_cell_index(255, 255, 255), 262143);
  for (auto [r, g, bl] : {std::tuple{4, 0, 0}, {7, 3, 3}, {5, 2, 1}}) EXPECT_EQ(lookup_cell_index(r, g, bl), 4096);

  // The nearest thread of a catalogue colour on the grid is that colour.
  int checked = 0;
  for (int64_t j = 0; j < rt::ds_list_size(b.cat.listDmcColors); ++j) {
    auto v = static_cast<uint32_t>(rt::as_number(rt::ds_list_find_value(b.cat.listDmcColors, j)));
    int red = v & 0xFF, green = (v >> 8) & 0xFF, blue = (v >> 16) & 0xFF;
    // Colours off the grid of multiples of 4 are skipped, since their cell also stands for
    // neighbouring colours and may rightly name another thread.
    if (red % 4 || green % 4 || blue % 4) continue;
    ++checked;
    EXPECT_EQ(dmc_at(b.cat.buffDmcLookUpTable, lookup_cell_index(red, green, blue)),
              static_cast<uint32_t>(red << 16 | green << 8 | blue));
  }
  EXPECT_GT(checked, 0);  // the black thread at least
  // Every entry is a catalogue colour.
  std::set<uint32_t> packed;
  for (int64_t j = 0; j < rt::ds_list_size(b.cat.listDmcColors); ++j) {
    auto v = static_cast<uint32_t>(rt::as_number(rt::ds_list_find_value(b.cat.listDmcColors, j)));
    // The catalogue list keeps red in the low byte and the table keeps it in the third, so red and
    // blue swap: 0x332211 becomes 0x112233.
    packed.insert((v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF));
  }
  for (int64_t cell : {int64_t{0}, int64_t{4096}, int64_t{132104}, int64_t{262143}})
    EXPECT_TRUE(packed.count(dmc_at(b.cat.buffDmcLookUpTable, cell))) << cell;
}

TEST(LookupTables, DamagedTablesAreRebuiltAndSoundOnesKept) {
  // An empty catalogue keeps the nearest-thread build quick: every entry 0.
  CatalogueState cat;
  ColourTableState lab;
  cat.listDmcColors = rt::ds_list_create();
  struct Case { std::string lab_bytes, dmc_bytes; bool lab_rebuilt, dmc_rebuilt; };
  const std::string sound_lab(1572864, '\x7f'), sound_dmc(1048576, '\x7f');
  // The sound files have the right length but filler contents, which shows whether a file was
  // loaded or replaced. The second case is one byte too long for the thread table only, so the Lab
  // file beside it must be kept.
  for (const Case& k : {Case{"short", "", true, true}, Case{sound_lab, sound_dmc + "x", false, true},
                        Case{sound_lab, sound_dmc, false, false}}) {
    TempDir dir;
    TempDir::write(dir / kLabTableFile, k.lab_bytes);
    TempDir::write(dir / kDmcTableFile, k.dmc_bytes);
    load_lookup_tables(lab, cat, dir.path());
    ASSERT_FALSE(lab.buffLABLookUpTable.is_none());
    ASSERT_FALSE(cat.buffDmcLookUpTable.is_none());
    EXPECT_EQ(lab_at(lab.buffLABLookUpTable, 258048) == (std::array<double, 3>{5261, 7939, 6662}), k.lab_rebuilt);
    // Filler that was loaded reads back as four 0x7f bytes, while a rebuild from the empty
    // catalogue gives 0.
    EXPECT_EQ(dmc_at(cat.buffDmcLookUpTable, 12345), k.dmc_rebuilt ? 0u : 0x7f7f7f7fu);
    EXPECT_EQ(TempDir::read(dir / kDmcTableFile).size(), 1048576u);
    // Both buffers are freed in each round, because the next load stores new handles over these.
    rt::buffer_delete(lab.buffLABLookUpTable);
    rt::buffer_delete(cat.buffDmcLookUpTable);
  }
  rt::ds_list_destroy(cat.listDmcColors);
}

}  // namespace
}  // namespace tavrin
