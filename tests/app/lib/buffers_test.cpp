/*
 * Exercises small helpers over runtime handles: freeing a buffer, 32-bit grid cells inside a
 * buffer, single bits of a 64-bit flag word, copies between a grid and a buffer, and a map built
 * from two lists. Expected bytes are checked through peeks, which leave the seek where it was, so
 * a test can also check how a helper treats the seek. Buffers, grids, lists and maps are plain
 * handles with no automatic cleanup here, so each test frees what it creates.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib/buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/error.hpp"

using namespace tavrin;

namespace {

// Collects bytes one by one with peeks at absolute offsets, so calling it between a write and a
// seek check does not disturb the result.
std::vector<uint8_t> bytes_of(rt::Buffer b, int64_t from, int64_t count) {
  std::vector<uint8_t> out;
  for (int64_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(rt::as_number(rt::buffer_peek(b, from + i, rt::buffer_u8))));
  return out;
}

}  // namespace

TEST(DeleteBuffer, FreesOnlyALiveBuffer) {
  // Four handles are tried: none, a live one, the same one once freed, and a number that was never
  // issued. Only the live one has an effect; the others must pass without throwing.
  delete_buffer(rt::Buffer::none());
  rt::Buffer b = rt::buffer_create(4, rt::buffer_fixed, 1);
  delete_buffer(b);
  EXPECT_FALSE(rt::buffer_exists(b));
  delete_buffer(b);  // a second call is ignored
  delete_buffer(rt::Buffer(123456));  // never issued
}

TEST(GridCells, WriteAndReadOneCellWithoutMovingTheSeek) {
  rt::Buffer b = rt::buffer_create(10 * 4 * 4, rt::buffer_fixed, 1);
  rt::buffer_seek(b, rt::buffer_seek_start, 7);
  // Column 3 of row 2 in a grid 10 cells wide is cell 2 * 10 + 3 = 23, at byte 23 * 4 = 92. The
  // value is stored low byte first, and the cells at 88 and 96 must stay zero.
  buffer_write_xy(b, 3, 2, 10, 0xA1B2C3D4);
  EXPECT_EQ(rt::buffer_tell(b), 7);
  EXPECT_EQ(bytes_of(b, 92, 4), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(bytes_of(b, 88, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(bytes_of(b, 96, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(buffer_read_xy(b, 3, 2, 10), 0xA1B2C3D4);
  EXPECT_EQ(rt::buffer_tell(b), 7);
  rt::buffer_delete(b);
}

TEST(GridCells, UnsignedAndSignedTwins) {
  struct Case {
    double written;
    bool signed_write;
    double unsigned_read;
    double signed_read;
  };
  // One 32-bit pattern is read in two ways: 4294967295 and -1 are both FF FF FF FF, and from
  // 2147483648 upwards the signed reading is the value minus 4294967296.
  const Case cases[] = {
      {4294967295.0, false, 4294967295.0, -1},
      {-1, true, 4294967295.0, -1},
      {2147483648.0, false, 2147483648.0, -2147483648.0},
      {-2147483648.0, true, 2147483648.0, -2147483648.0},
      {2147483647, true, 2147483647, 2147483647},
      {0, false, 0, 0},
  };
  // Cell (1, 1) at width 2 is cell 3, bytes 12 to 15, so the cases also use the last cell that
  // fits in 16 bytes.
  rt::Buffer b = rt::buffer_create(16, rt::buffer_fixed, 1);
  for (const Case& c : cases) {
    if (c.signed_write)
      buffer_write_xy_signed(b, 1, 1, 2, c.written);
    else
      buffer_write_xy(b, 1, 1, 2, c.written);
    EXPECT_EQ(buffer_read_xy(b, 1, 1, 2), c.unsigned_read) << c.written;
    EXPECT_EQ(buffer_read_xy_signed(b, 1, 1, 2), c.signed_read) << c.written;
  }
  rt::buffer_delete(b);
}

TEST(GridCells, ACellOutsideTheBufferIsAnError) {
  rt::Buffer b = rt::buffer_create(16, rt::buffer_fixed, 1);
  // The offsets are (2 * 2 + 0) * 4 = 16, then 4 * 4 = 16, then -4. The first two lie just past a
  // 16-byte buffer and the last before its start.
  EXPECT_THROW(buffer_read_xy(b, 0, 2, 2), rt::Error);
  EXPECT_THROW(buffer_write_xy(b, 4, 0, 4, 1), rt::Error);
  EXPECT_THROW(buffer_read_xy_signed(b, -1, 0, 4), rt::Error);
  rt::buffer_delete(b);
}

TEST(BitFlags, AdjustAndCheck) {
  struct Case {
    int64_t flags;
    int64_t bit;
    bool set;
    int64_t adjusted;
  };
  // Setting a set bit or clearing one leaves the other bits alone: 5 is 101 in binary, and bit 1
  // makes it 111, which is 7. Bits 40 and 63 need a 64-bit mask, and bit 63 is the sign, so
  // setting it on 0 gives INT64_MIN.
  const Case adjust[] = {
      {5, 1, true, 7},   {7, 0, false, 6}, {0, 3, true, 8},
      {8, 3, true, 8},   {8, 3, false, 0}, {0, 63, true, INT64_MIN},
      {-1, 63, false, INT64_MAX}, {0, 40, true, int64_t{1} << 40},
  };
  for (const Case& c : adjust) EXPECT_EQ(bit_adjust(c.flags, c.bit, c.set), c.adjusted) << c.flags << " bit " << c.bit;

  struct Check {
    int64_t flags;
    int64_t bit;
    int64_t value;
  };
  // The result is the masked bit itself, not 0 or 1: bit 4 of 16 gives 16. Callers may test it for
  // nonzero but not compare it with 1.
  const Check checks[] = {{6, 1, 2}, {16, 4, 16}, {65536, 16, 65536}, {65535, 16, 0}, {INT64_MIN, 63, INT64_MIN}, {1, 0, 1}};
  for (const Check& c : checks) EXPECT_EQ(bit_check(c.flags, c.bit), c.value) << c.flags << " bit " << c.bit;
}

TEST(BitFlags, FloatingFlagWordsAreTruncated) {
  EXPECT_EQ(bit_adjust(5.9, 1, true), 7);
  EXPECT_EQ(bit_check(6.7, 1), 2);
  // Truncation goes towards zero, so -0.5 becomes 0 and bit 2 gives 4. Rounding down would give
  // -1, where bit 2 is already set.
  EXPECT_EQ(bit_adjust(-0.5, 2, true), 4);
}

TEST(BitFlags, BitNumbersOutside0To63AreRefused) {
  // 64 is the first number past the top bit. Shifting a 64-bit value by a negative count or by 64
  // and more is undefined in C++, so the number has to be refused before the shift.
  for (int64_t bit : {-1, 64, 1000}) {
    EXPECT_THROW(bit_adjust(int64_t{1}, bit, true), rt::Error) << bit;
    EXPECT_THROW(bit_check(int64_t{1}, bit), rt::Error) << bit;
  }
}

TEST(GridConverters, ColumnByColumnRoundTrip) {
  rt::DsGrid grid = rt::ds_grid_create(2, 3);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y) rt::ds_grid_set(grid, x, y, 10.5 * x + y);
  // Six cells of 8 bytes make 48 bytes, x in the outer loop and y in the inner one, with the seek
  // left at the end.
  rt::Buffer b = convert_grid_to_buffer(grid, 2, 3);
  EXPECT_EQ(rt::buffer_get_size(b), 48);
  EXPECT_EQ(rt::buffer_tell(b), 48);
  const double order[] = {0, 1, 2, 10.5, 11.5, 12.5};  // (0,0) (0,1) (0,2) (1,0) (1,1) (1,2)
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rt::as_number(rt::buffer_peek(b, 8 * i, rt::buffer_f64)), order[i]);

  rt::DsGrid back = rt::ds_grid_create(2, 3);
  // The seek stands at 48 when this call starts, so the values can only come back if reading
  // begins at byte 0 again.
  convert_buffer_to_grid(b, back, 2, 3);
  EXPECT_EQ(rt::buffer_tell(b), 48);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y) EXPECT_EQ(rt::ds_grid_get(back, x, y), rt::ds_grid_get(grid, x, y));
  rt::buffer_delete(b);
  rt::ds_grid_destroy(grid);
  rt::ds_grid_destroy(back);
}

TEST(GridConverters, AGridSmallerThanAskedIsAnErrorAndLeaksNothing) {
  rt::DsGrid grid = rt::ds_grid_create(1, 1);
  // Only cell (0, 0) of the four asked for exists. The grid still belongs to the caller after the
  // throw.
  EXPECT_THROW(convert_grid_to_buffer(grid, 2, 2), rt::Error);
  rt::ds_grid_destroy(grid);
}

TEST(MapFromLists, LastValueOfARepeatedKeyWins) {
  rt::DsList keys = rt::ds_list_create();
  rt::DsList values = rt::ds_list_create();
  rt::ds_list_add(keys, "a", "b", "a");
  rt::ds_list_add(values, 1, 2, 3);
  rt::DsMap m = ds_map_create_from_lists(keys, values);
  EXPECT_EQ(rt::ds_map_size(m), 2);
  EXPECT_EQ(rt::ds_map_find_value(m, "a"), rt::Value(3));
  EXPECT_EQ(rt::ds_map_find_value(m, "b"), rt::Value(2));
  EXPECT_EQ(rt::ds_list_size(keys), 3);  // the lists are left alone
  EXPECT_EQ(rt::ds_list_size(values), 3);
  rt::ds_map_destroy(m);

  rt::ds_list_clear(values);
  rt::ds_list_add(values, 9);
  // Key "a" stands at positions 0 and 2. Position 0 has the value 9, but position 2 has none, so
  // the later undefined replaces the 9.
  m = ds_map_create_from_lists(keys, values);  // shorter value list: undefined values
  EXPECT_EQ(rt::ds_map_find_value(m, "a"), rt::Value(rt::undefined));
  EXPECT_TRUE(rt::ds_map_exists(m, "b"));
  rt::ds_map_destroy(m);

  rt::ds_list_clear(keys);
  // The value list still holds 9 here; with no keys the map stays empty, so the key list alone
  // sets the number of entries.
  m = ds_map_create_from_lists(keys, values);
  EXPECT_TRUE(rt::ds_map_empty(m));
  rt::ds_map_destroy(m);
  rt::ds_list_destroy(keys);
  rt::ds_list_destroy(values);
}
