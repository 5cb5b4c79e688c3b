// The program's block writers against the library's block reader: each field
// written by app/ext reads back at its api offset with its type.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/args.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "ext/fill.hpp"
#include "ext/os.hpp"
#include "ext/palette.hpp"

namespace {

using tavrin::ext::Block;

// A zero-filled buffer of n bytes, deleted with the fixture.
class Layout : public ::testing::Test {
 protected:
  // The handle is kept in the fixture for TearDown, which frees only the latest one, so a test
  // that calls this twice must delete the first buffer itself. The zero fill means a field the
  // writer skips reads back as 0.
  rt::Buffer make(int64_t n) {
    buffer_ = rt::buffer_create(n, rt::buffer_fixed, 1);
    rt::buffer_fill(buffer_, 0, rt::buffer_u8, 0, n);
    return buffer_;
  }
  // Looks up the address on each call, so it follows buffer_ when a test replaces the buffer.
  Block read() const { return Block(rt::buffer_get_address(buffer_)); }
  void TearDown() override {
    if (rt::buffer_exists(buffer_)) rt::buffer_delete(buffer_);
  }
  rt::Buffer buffer_{};
};

TEST_F(Layout, Colour) {
  rt::Buffer b = make(TAVRIN_COLOUR_REPLACE_SIZE);
  // All values differ, so two swapped fields would show. 640, 480 and 301 don't fit in a byte, so
  // a field written too narrow would show as well.
  tavrin::ext::write_replace_color(b, {640, 480, 17, 301, 200, 100, 50, true});
  const Block r = read();
  EXPECT_EQ(r.i32(TAVRIN_COLOUR_REPLACE_WIDTH), 640);
  EXPECT_EQ(r.i32(TAVRIN_COLOUR_REPLACE_HEIGHT), 480);
  EXPECT_EQ(r.i32(TAVRIN_COLOUR_REPLACE_SEED_X), 17);
  EXPECT_EQ(r.i32(TAVRIN_COLOUR_REPLACE_SEED_Y), 301);
  EXPECT_EQ(r.u8(TAVRIN_COLOUR_REPLACE_RED), 200);
  EXPECT_EQ(r.u8(TAVRIN_COLOUR_REPLACE_GREEN), 100);
  EXPECT_EQ(r.u8(TAVRIN_COLOUR_REPLACE_BLUE), 50);
  EXPECT_EQ(r.u8(TAVRIN_COLOUR_REPLACE_TRANSPARENT), 1);
}

TEST_F(Layout, Compress) {
  unsigned char source[3] = {}, dest[5] = {};
  // Room for the header and two records, though only the record at index 1 is written below.
  rt::Buffer b = make(TAVRIN_COMPRESS_REQUEST_SIZE + 2 * TAVRIN_COMPRESS_RECORD_SIZE);
  tavrin::ext::write_compress_request(b, TAVRIN_COMPRESS_MODE_COMPRESS, 2);
  tavrin::ext::write_compress_record(b, 1, source, 3, dest, 5);
  const Block r = read();
  // The header size covers the request and the whole record table: it follows from the count of 2,
  // not from how many records have been filled in.
  EXPECT_EQ(r.u32(TAVRIN_COMPRESS_REQUEST_HEADER_BYTES), TAVRIN_COMPRESS_REQUEST_SIZE + 2u * TAVRIN_COMPRESS_RECORD_SIZE);
  EXPECT_EQ(r.u32(TAVRIN_COMPRESS_REQUEST_VERSION), 1u);
  EXPECT_EQ(r.u32(TAVRIN_COMPRESS_REQUEST_MODE), 1u);
  EXPECT_EQ(r.u32(TAVRIN_COMPRESS_REQUEST_COUNT), 2u);
  // Record i starts at the request size plus i record sizes; here i is 1.
  const std::size_t second = TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SIZE;
  EXPECT_EQ(r.u64(TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SOURCE), 0u);  // the first record untouched
  // The record carries the addresses of the caller's arrays, not their bytes, so the pointers
  // themselves are compared.
  EXPECT_EQ(r.ptr<unsigned char>(second + TAVRIN_COMPRESS_RECORD_SOURCE), source);
  EXPECT_EQ(r.u64(second + TAVRIN_COMPRESS_RECORD_SOURCE_BYTES), 3u);
  EXPECT_EQ(r.ptr<unsigned char>(second + TAVRIN_COMPRESS_RECORD_DEST), dest);
  EXPECT_EQ(r.u64(second + TAVRIN_COMPRESS_RECORD_CAPACITY), 5u);
}

TEST_F(Layout, Fill) {
  rt::Buffer b = make(TAVRIN_FILL_COLOR_SIZE);
  // The seed of -1 shows that the sign survives, and 254 and 128 are colour values beyond the
  // range of a signed byte.
  tavrin::ext::write_flood_fill_color(b, {4000, 3000, -1, 2999, 1, 254, 128});
  const Block r = read();
  EXPECT_EQ(r.i32(TAVRIN_FILL_COLOR_WIDTH), 4000);
  EXPECT_EQ(r.i32(TAVRIN_FILL_COLOR_HEIGHT), 3000);
  EXPECT_EQ(r.i32(TAVRIN_FILL_COLOR_SEED_X), -1);
  EXPECT_EQ(r.i32(TAVRIN_FILL_COLOR_SEED_Y), 2999);
  EXPECT_EQ(r.u8(TAVRIN_FILL_COLOR_RED), 1);
  EXPECT_EQ(r.u8(TAVRIN_FILL_COLOR_GREEN), 254);
  EXPECT_EQ(r.u8(TAVRIN_FILL_COLOR_BLUE), 128);
}

TEST_F(Layout, Palette) {
  rt::Buffer b = make(TAVRIN_PALETTE_MERGE_SIZE);
  // 2.75 has an exact binary form, so the threshold can be compared for plain equality.
  tavrin::ext::write_merge_similar_colors(b, 33, 44, 2.75);
  EXPECT_EQ(read().i32(TAVRIN_PALETTE_MERGE_WIDTH), 33);
  EXPECT_EQ(read().i32(TAVRIN_PALETTE_MERGE_HEIGHT), 44);
  EXPECT_EQ(read().f64(TAVRIN_PALETTE_MERGE_THRESHOLD), 2.75);
  // Deleted by hand because the next make overwrites the only handle TearDown knows.
  rt::buffer_delete(b);
  b = make(TAVRIN_PALETTE_EXECUTE_SIZE);
  tavrin::ext::write_execute_centroids_lab(b, 7, 9, 80);
  EXPECT_EQ(read().i32(TAVRIN_PALETTE_EXECUTE_WIDTH), 7);
  EXPECT_EQ(read().i32(TAVRIN_PALETTE_EXECUTE_HEIGHT), 9);
  EXPECT_EQ(read().i32(TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT), 80);
}

TEST_F(Layout, Os) {
  // This writer returns a buffer of its own, so it goes straight into the fixture's handle to be
  // deleted in TearDown.
  buffer_ = tavrin::ext::write_launch_updater_args({"/u/TavrinUpdater", "1a2b", "/u/Zip/", "/install/", "Tavrin"});
  const auto* p = static_cast<const char*>(rt::buffer_get_address(buffer_));
  // The library splits the block at its 0 bytes, in this order.
  std::string part[TAVRIN_OS_UPDATER_ARG_COUNT];
  // Each pass copies up to the next 0 byte and steps over it: the first argument has 16
  // characters, so the second starts at offset 17 and the third at 22. This relies on every
  // argument, the last included, ending in a 0.
  for (std::string& s : part) {
    s = p;
    p += s.size() + 1;
  }
  EXPECT_EQ(part[TAVRIN_OS_UPDATER_ARG_UPDATER], "/u/TavrinUpdater");
  EXPECT_EQ(part[TAVRIN_OS_UPDATER_ARG_WINDOW], "1a2b");
  EXPECT_EQ(part[TAVRIN_OS_UPDATER_ARG_SOURCE], "/u/Zip/");
  EXPECT_EQ(part[TAVRIN_OS_UPDATER_ARG_DESTINATION], "/install/");
  EXPECT_EQ(part[TAVRIN_OS_UPDATER_ARG_PROGRAM], "Tavrin");
}

}  // namespace
