/*
 * Pins down the byte layout of a chunk: tag text, a zero byte, a little-endian 32-bit length, then
 * that many data bytes. Sources are built with known bytes, written one after another at the
 * target's seek, and the result is compared byte by byte or read back by a small independent
 * reader. The seek of the target must end just behind the last chunk, since the next chunk starts
 * there, while the source keeps its own seek.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/chunk.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"

using namespace tavrin;

namespace {

// Copies straight from the buffer's memory, so no seek moves. The loop has no range check: from +
// count must lie within the buffer.
std::vector<uint8_t> bytes_of(rt::Buffer b, int64_t from, int64_t count) {
  std::vector<uint8_t> out(static_cast<std::size_t>(count));
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(b));
  for (int64_t i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = p[from + i];
  return out;
}

// Byte i holds first + i cut to 8 bits, so a size above 256 repeats the pattern. The caller must
// delete the buffer.
rt::Buffer filled(int64_t size, uint8_t first) {
  rt::Buffer b = rt::buffer_create(size, rt::buffer_grow, 1);
  for (int64_t i = 0; i < size; ++i) rt::buffer_write(b, rt::buffer_u8, static_cast<uint8_t>(first + i));
  return b;  // seek left at the end, as after a sequential fill
}

// A reader of the chunk sequence: skips each chunk by its length and stops
// at the end of the data or at an empty tag.
std::vector<std::pair<std::string, uint32_t>> walk(rt::Buffer b, int64_t end) {
  std::vector<std::pair<std::string, uint32_t>> out;
  int64_t at = 0;
  // For "CMPL" with 3 data bytes at offset 0, the tag and its zero byte take 5, the length is read
  // at 5, and 4 + 3 more bytes lead to the next tag at 12.
  while (at < end) {
    std::string tag = rt::as_string(rt::buffer_peek(b, at, rt::buffer_string));
    if (tag.empty()) break;
    at += static_cast<int64_t>(tag.size()) + 1;
    auto length = static_cast<uint32_t>(rt::as_number(rt::buffer_peek(b, at, rt::buffer_u32)));
    at += 4 + length;
    out.emplace_back(tag, length);
  }
  return out;
}

}  // namespace

TEST(ChunkWriter, TagTerminatorLengthAndData) {
  rt::Buffer target = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::Buffer source = filled(8, 0x10);
  buffer_write_chunk(target, "MAIN", source);
  EXPECT_EQ(rt::buffer_tell(target), 17);
  // 4 tag bytes, 1 zero byte, 4 length bytes and 8 data bytes make 17. The length 8 appears as 08
  // 00 00 00.
  EXPECT_EQ(bytes_of(target, 0, 17), (std::vector<uint8_t>{0x4D, 0x41, 0x49, 0x4E, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10,
                                                           0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
  EXPECT_EQ(rt::buffer_tell(source), 8);  // the source's seek is left alone
  rt::buffer_delete(source);
  rt::buffer_delete(target);
}

TEST(ChunkWriter, NoSourceGivesAnEmptyChunk) {
  rt::Buffer target = rt::buffer_create(1024, rt::buffer_grow, 1);
  // A none handle is a valid way to ask for a chunk without data: the header is still written,
  // with length 0, giving 4 + 1 + 4 = 9 bytes.
  buffer_write_chunk(target, "PART", rt::Buffer::none());
  EXPECT_EQ(rt::buffer_tell(target), 9);
  EXPECT_EQ(bytes_of(target, 0, 9), (std::vector<uint8_t>{0x50, 0x41, 0x52, 0x54, 0, 0, 0, 0, 0}));
  rt::buffer_delete(target);
}

TEST(ChunkWriter, TheWholeSourceGoesInWhateverItsSeek) {
  rt::Buffer target = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::Buffer source = rt::buffer_create(6, rt::buffer_fixed, 1);
  // Size, used size and seek are made to differ (6, 1 and 3), so the length 6 in the target shows
  // that the full size is what counts.
  rt::buffer_poke(source, 0, rt::buffer_u8, 0xAA);  // used size 1 of 6 bytes
  rt::buffer_seek(source, rt::buffer_seek_start, 3);
  buffer_write_chunk(target, "BACK", source);
  EXPECT_EQ(bytes_of(target, 5, 4), (std::vector<uint8_t>{6, 0, 0, 0}));
  EXPECT_EQ(bytes_of(target, 9, 6), (std::vector<uint8_t>{0xAA, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rt::buffer_tell(source), 3);
  rt::buffer_delete(source);
  rt::buffer_delete(target);
}

TEST(ChunkWriter, ChunksLieBackToBackAndAReaderSkipsThem) {
  rt::Buffer target = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::Buffer a = filled(3, 1), c = filled(5, 7);
  buffer_write_chunk(target, "CMPL", a);           // 4 + 1 + 4 + 3 = 12 bytes
  buffer_write_chunk(target, "JSONX", c);          // length field at the odd offset 18
  buffer_write_chunk(target, "SRCH", rt::Buffer::none());
  // The five-letter tag makes this chunk 5 + 1 + 4 + 5 = 15 bytes, from 12 to 26. Nothing is
  // padded to an even or 4-byte boundary, and the empty chunk after it ends at 27 + 9 = 36.
  EXPECT_EQ(bytes_of(target, 12, 6), (std::vector<uint8_t>{'J', 'S', 'O', 'N', 'X', 0}));
  EXPECT_EQ(bytes_of(target, 18, 9), (std::vector<uint8_t>{5, 0, 0, 0, 7, 8, 9, 10, 11}));
  EXPECT_EQ(rt::buffer_tell(target), 36);
  auto chunks = walk(target, rt::buffer_tell(target));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0], (std::pair<std::string, uint32_t>{"CMPL", 3}));
  EXPECT_EQ(chunks[1], (std::pair<std::string, uint32_t>{"JSONX", 5}));
  EXPECT_EQ(chunks[2], (std::pair<std::string, uint32_t>{"SRCH", 0}));
  rt::buffer_delete(a);
  rt::buffer_delete(c);
  rt::buffer_delete(target);
}

TEST(ChunkWriter, ALargeSourceEnlargesTheTarget) {
  rt::Buffer target = rt::buffer_create(1024, rt::buffer_grow, 1);
  // 65536 bytes do not fit the 1024-byte target, so it has to grow during the write. The allocated
  // size may exceed what is needed, hence GE for the size but exact values for the seek and used
  // size.
  rt::Buffer source = filled(65536, 0);
  buffer_write_chunk(target, "MAIN", source);
  EXPECT_GE(rt::buffer_get_size(target), 65536 + 9);
  EXPECT_EQ(rt::buffer_tell(target), 65536 + 9);
  EXPECT_EQ(rt::buffer_get_used_size(target), 65536 + 9);
  EXPECT_EQ(bytes_of(target, 9, 65536), bytes_of(source, 0, 65536));
  rt::buffer_delete(source);
  rt::buffer_delete(target);
}

TEST(ChunkWriter, RefusesTagsReadersCouldNotFindTheEndOf) {
  rt::Buffer target = rt::buffer_create(16, rt::buffer_grow, 1);
  // The reader above takes an empty tag as the end of the data, so such a chunk would hide itself
  // and those behind it.
  EXPECT_THROW(buffer_write_chunk(target, "", rt::Buffer::none()), rt::Error);
  // A zero byte inside the tag would end it early: a reader would see "MA" and take the N as part
  // of the length. The explicit 4 keeps the string from being cut at that zero.
  EXPECT_THROW(buffer_write_chunk(target, std::string("MA\0N", 4), rt::Buffer::none()), rt::Error);
  // Refusal comes before the first byte is written, so the target is still usable and holds no
  // half chunk.
  EXPECT_EQ(rt::buffer_tell(target), 0);
  EXPECT_EQ(rt::buffer_get_used_size(target), 0);
  rt::Buffer freed = rt::buffer_create(4, rt::buffer_fixed, 1);
  rt::buffer_delete(freed);
  // A freed handle is not treated like none: it throws instead of giving an empty chunk.
  EXPECT_THROW(buffer_write_chunk(target, "MAIN", freed), rt::Error);
  rt::buffer_delete(target);
}
