#include <fcntl.h>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "rt/buffer.hpp"
#include "rt/error.hpp"
#include "temp_dir.hpp"

namespace {

// Bytes of a buffer from 0 to its size.
std::string bytes_of(rt::Buffer b) {
  return {static_cast<const char*>(rt::buffer_get_address(b)), static_cast<std::size_t>(rt::buffer_get_size(b))};
}

class Buffers : public ::testing::Test {
 protected:
  rt::Buffer make(int64_t size, rt::BufferType type, int alignment = 1) {
    rt::Buffer b = rt::buffer_create(size, type, alignment);
    made_.push_back(b);
    return b;
  }
  rt::Buffer keep(rt::Buffer b) {
    made_.push_back(b);
    return b;
  }
  void TearDown() override {
    for (auto b : made_)
      if (rt::buffer_exists(b)) rt::buffer_delete(b);
  }
  std::vector<rt::Buffer> made_;
};

TEST_F(Buffers, LittleEndianLayoutOfEveryType) {
  struct Case {
    rt::BufferDataType type;
    double value;
    std::string bytes;
    double read_back;
  };
  const Case cases[] = {
      {rt::buffer_u8, 255, "\xFF", 255},
      {rt::buffer_u8, 256, std::string("\x00", 1), 0},  // wraps to the width
      {rt::buffer_s8, -1, "\xFF", -1},
      {rt::buffer_u16, 0x1234, "\x34\x12", 0x1234},
      {rt::buffer_s16, -2, "\xFE\xFF", -2},
      {rt::buffer_u32, 0xDEADBEEF, "\xEF\xBE\xAD\xDE", 0xDEADBEEF},
      {rt::buffer_s32, -7.9, "\xF9\xFF\xFF\xFF", -7},  // truncated toward zero
      {rt::buffer_u64, 4294967296.0, std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8), 4294967296.0},
      {rt::buffer_f32, 1.5, std::string("\x00\x00\xC0\x3F", 4), 1.5},
      {rt::buffer_f64, -2, std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8), -2},
      {rt::buffer_f16, 1, std::string("\x00\x3C", 2), 1},
      {rt::buffer_f16, 1e6, std::string("\x00\x7C", 2), INFINITY},  // beyond the type's range
      {rt::buffer_f32, -1e300, std::string("\x00\x00\x80\xFF", 4), -INFINITY},
      {rt::buffer_bool, 0.75, "\x01", 1},
      {rt::buffer_bool, 0.5, std::string("\x00", 1), 0},
  };
  for (const auto& c : cases) {
    rt::Buffer b = make(0, rt::buffer_grow);
    rt::buffer_write(b, c.type, c.value);
    EXPECT_EQ(rt::buffer_tell(b), static_cast<int64_t>(c.bytes.size())) << c.type;
    EXPECT_EQ(bytes_of(b).substr(0, c.bytes.size()), c.bytes) << c.type << " " << c.value;
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    EXPECT_EQ(rt::as_number(rt::buffer_read(b, c.type)), c.read_back) << c.type;
  }
}

TEST_F(Buffers, IntegersKeepAll64Bits) {
  rt::Buffer b = make(8, rt::buffer_fixed);
  rt::buffer_poke(b, 0, rt::buffer_u64, int64_t{0x0123456789ABCDEF});
  uint64_t back;
  std::memcpy(&back, rt::buffer_get_address(b), 8);
  EXPECT_EQ(back, 0x0123456789ABCDEFull);
}

TEST_F(Buffers, TextsWithAndWithoutTerminator) {
  rt::Buffer b = make(1, rt::buffer_grow);
  rt::buffer_write(b, rt::buffer_string, "ab");
  rt::buffer_write(b, rt::buffer_text, "cd");
  rt::buffer_write(b, rt::buffer_string, "");
  EXPECT_EQ(rt::buffer_tell(b), 6);
  EXPECT_EQ(bytes_of(b).substr(0, 6), std::string("ab\0cd\0", 6));
  rt::buffer_seek(b, rt::buffer_seek_start, 0);
  EXPECT_EQ(rt::buffer_read(b, rt::buffer_string), rt::Value("ab"));
  EXPECT_EQ(rt::buffer_tell(b), 3);  // the terminator is consumed
  EXPECT_EQ(rt::buffer_read(b, rt::buffer_string), rt::Value("cd"));
  EXPECT_THROW(rt::buffer_write(b, rt::buffer_u8, "x"), rt::Error);
  EXPECT_THROW(rt::buffer_write(b, rt::buffer_string, 1), rt::Error);

  // A text without terminator reads to the end of the buffer.
  rt::Buffer t = make(3, rt::buffer_fixed);
  rt::buffer_write(t, rt::buffer_text, "xyz");
  EXPECT_EQ(rt::buffer_peek(t, 1, rt::buffer_string), rt::Value("yz"));
}

TEST_F(Buffers, PeekAndPokeNeverMoveTheSeek) {
  rt::Buffer b = make(16, rt::buffer_fixed);
  rt::buffer_write(b, rt::buffer_u32, 7);
  rt::buffer_poke(b, 8, rt::buffer_u32, 0xAABBCCDD);
  rt::buffer_poke(b, 12, rt::buffer_string, "hi");
  EXPECT_EQ(rt::buffer_tell(b), 4);
  EXPECT_EQ(rt::as_number(rt::buffer_peek(b, 8, rt::buffer_u32)), 0xAABBCCDD);
  EXPECT_EQ(rt::buffer_peek(b, 12, rt::buffer_string), rt::Value("hi"));
  EXPECT_EQ(rt::buffer_tell(b), 4);
  EXPECT_EQ(rt::as_number(rt::buffer_read(b, rt::buffer_u32)), 0);
  EXPECT_EQ(rt::buffer_tell(b), 8);
}

TEST_F(Buffers, OutOfRangeAccessRaisesAndChangesNothing) {
  rt::Buffer b = make(4, rt::buffer_fixed);
  const std::string before = bytes_of(b);
  EXPECT_THROW(rt::buffer_poke(b, 1, rt::buffer_u32, 1), rt::Error);
  EXPECT_THROW(rt::buffer_poke(b, -1, rt::buffer_u8, 1), rt::Error);
  EXPECT_THROW(rt::buffer_peek(b, 4, rt::buffer_u8), rt::Error);
  EXPECT_THROW(rt::buffer_peek(b, INT64_MAX, rt::buffer_u32), rt::Error);
  EXPECT_THROW(rt::buffer_poke(b, INT64_MAX - 1, rt::buffer_u32, 1), rt::Error);
  EXPECT_THROW(rt::buffer_poke(b, 2, rt::buffer_text, "abc"), rt::Error);
  rt::buffer_write(b, rt::buffer_u16, 1);
  rt::buffer_write(b, rt::buffer_u16, 2);
  EXPECT_THROW(rt::buffer_write(b, rt::buffer_u8, 3), rt::Error);
  EXPECT_THROW(rt::buffer_read(b, rt::buffer_u8), rt::Error);
  EXPECT_EQ(rt::buffer_get_size(b), 4);
  EXPECT_EQ(before.size(), 4u);
  EXPECT_THROW(rt::buffer_create(-1, rt::buffer_fixed, 1), rt::Error);
  EXPECT_THROW(rt::buffer_create(int64_t{1} << 50, rt::buffer_grow, 1), rt::Error);
  EXPECT_THROW(rt::buffer_create(4, rt::buffer_fixed, 0), rt::Error);
  EXPECT_THROW(rt::buffer_peek(rt::Buffer(), 0, rt::buffer_u8), rt::Error);
}

TEST_F(Buffers, GrowBufferGrowsWithZeros) {
  rt::Buffer b = make(2, rt::buffer_grow);
  rt::buffer_poke(b, 10, rt::buffer_u8, 9);
  EXPECT_GE(rt::buffer_get_size(b), 11);
  EXPECT_EQ(bytes_of(b).substr(0, 11), std::string(10, '\0') + "\x09");
  EXPECT_EQ(rt::buffer_get_used_size(b), 11);
}

TEST_F(Buffers, WrapBufferWrapsAround) {
  rt::Buffer b = make(4, rt::buffer_wrap);
  rt::buffer_seek(b, rt::buffer_seek_start, 3);
  rt::buffer_write(b, rt::buffer_u16, 0x0201);
  EXPECT_EQ(rt::buffer_tell(b), 1);
  EXPECT_EQ(bytes_of(b), std::string("\x02\x00\x00\x01", 4));
  EXPECT_EQ(rt::as_number(rt::buffer_peek(b, 3, rt::buffer_u16)), 0x0201);
  rt::buffer_seek(b, rt::buffer_seek_relative, -2);
  EXPECT_EQ(rt::buffer_tell(b), 3);
}

TEST_F(Buffers, AlignmentRoundsTheSeekBeforeEachValue) {
  rt::Buffer b = make(16, rt::buffer_fixed, 4);
  rt::buffer_write(b, rt::buffer_u8, 1);
  rt::buffer_write(b, rt::buffer_u8, 2);
  EXPECT_EQ(rt::buffer_tell(b), 5);
  EXPECT_EQ(bytes_of(b).substr(0, 5), std::string("\x01\0\0\0\x02", 5));
  rt::buffer_seek(b, rt::buffer_seek_start, 0);
  rt::buffer_read(b, rt::buffer_u8);
  EXPECT_EQ(rt::as_number(rt::buffer_read(b, rt::buffer_u8)), 2);
}

TEST_F(Buffers, SeekIsClamped) {
  rt::Buffer b = make(8, rt::buffer_fixed);
  struct Case {
    rt::BufferSeek base;
    int64_t offset, expected;
  };
  const Case cases[] = {{rt::buffer_seek_start, 3, 3},  {rt::buffer_seek_relative, 2, 5}, {rt::buffer_seek_end, -1, 7},
                        {rt::buffer_seek_end, 5, 8},     {rt::buffer_seek_start, -4, 0}};
  for (const auto& c : cases) {
    rt::buffer_seek(b, c.base, c.offset);
    EXPECT_EQ(rt::buffer_tell(b), c.expected) << c.base << " " << c.offset;
  }
}

TEST_F(Buffers, CopyGrowsTargetAndKeepsItsSeek) {
  rt::Buffer src = make(4, rt::buffer_fixed);
  rt::buffer_write(src, rt::buffer_u32, 0x04030201);
  rt::Buffer dest = make(2, rt::buffer_grow);
  rt::buffer_write(dest, rt::buffer_u8, 0xEE);
  rt::buffer_copy(src, 0, 4, dest, 6);
  EXPECT_EQ(rt::buffer_tell(dest), 1);
  EXPECT_EQ(bytes_of(dest).substr(0, 10), std::string("\xEE\0\0\0\0\0\x01\x02\x03\x04", 10));
  EXPECT_EQ(rt::buffer_get_used_size(dest), 10);

  rt::Buffer fixed = make(4, rt::buffer_fixed);
  EXPECT_THROW(rt::buffer_copy(src, 0, 4, fixed, 1), rt::Error);
  EXPECT_THROW(rt::buffer_copy(src, 2, 4, fixed, 0), rt::Error);
  // Overlapping copy inside one buffer.
  rt::buffer_copy(src, 0, 3, src, 1);
  EXPECT_EQ(bytes_of(src), "\x01\x01\x02\x03");
}

TEST_F(Buffers, FillWritesWholeValues) {
  rt::Buffer b = make(7, rt::buffer_fixed);
  rt::buffer_fill(b, 1, rt::buffer_u16, 0x0A0B, 5);
  EXPECT_EQ(bytes_of(b), std::string("\0\x0B\x0A\x0B\x0A\0\0", 7));
  EXPECT_THROW(rt::buffer_fill(b, 4, rt::buffer_u32, 1, 8), rt::Error);
}

TEST_F(Buffers, ResizeKeepsBytesAndZeroesNewOnes) {
  rt::Buffer b = make(2, rt::buffer_fixed);
  rt::buffer_write(b, rt::buffer_u16, 0xFFFF);
  rt::buffer_resize(b, 4);
  EXPECT_EQ(bytes_of(b), std::string("\xFF\xFF\0\0", 4));
  rt::buffer_resize(b, 1);
  EXPECT_EQ(rt::buffer_tell(b), 1);
  EXPECT_EQ(rt::buffer_get_used_size(b), 1);
  rt::buffer_set_used_size(b, 99);
  EXPECT_EQ(rt::buffer_get_used_size(b), 1);
}

TEST_F(Buffers, SaveWritesUpToTheHighestByteWritten) {
  TempDir dir;
  rt::Buffer b = make(1024, rt::buffer_grow);
  rt::buffer_write(b, rt::buffer_string, "QUJD");
  ASSERT_TRUE(rt::buffer_save(b, dir / "settings.bin"));
  EXPECT_EQ(TempDir::read(dir / "settings.bin"), std::string("QUJD\0", 5));

  // A poke past the write position raises the mark; a later seek back does not lower it.
  rt::buffer_poke(b, 9, rt::buffer_u8, 1);
  rt::buffer_seek(b, rt::buffer_seek_start, 0);
  ASSERT_TRUE(rt::buffer_save(b, dir / "settings.bin"));
  EXPECT_EQ(TempDir::read(dir / "settings.bin").size(), 10u);

  // Used size set explicitly.
  rt::buffer_set_used_size(b, 3);
  ASSERT_TRUE(rt::buffer_save(b, dir / "three.bin"));
  EXPECT_EQ(TempDir::read(dir / "three.bin"), "QUJ");

  // Bytes filled through the address count once marked.
  static_cast<char*>(rt::buffer_get_address(b))[4] = 'X';
  rt::buffer_mark_written(b, 4, 1);
  ASSERT_TRUE(rt::buffer_save(b, dir / "three.bin"));
  EXPECT_EQ(TempDir::read(dir / "three.bin"), "QUJDX");
  EXPECT_THROW(rt::buffer_mark_written(b, 1020, 10), rt::Error);

  ASSERT_TRUE(rt::buffer_save_ext(b, dir / "ext.bin", 1, 2));
  EXPECT_EQ(TempDir::read(dir / "ext.bin"), "UJ");
  EXPECT_THROW(rt::buffer_save_ext(b, dir / "ext.bin", 1000, 100), rt::Error);

  // A failed save leaves the old file and no temporary behind.
  EXPECT_FALSE(rt::buffer_save(b, dir / "missing-folder/x.bin"));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 3);
}

TEST_F(Buffers, LoadReadsWholeFiles) {
  TempDir dir;
  TempDir::write(dir / "data.bin", std::string("\x01\x02\x03", 3));
  rt::Buffer b = keep(rt::buffer_load(dir / "data.bin"));
  ASSERT_TRUE(rt::buffer_exists(b));
  EXPECT_EQ(rt::buffer_get_size(b), 3);
  EXPECT_EQ(rt::buffer_tell(b), 0);
  EXPECT_EQ(bytes_of(b), "\x01\x02\x03");
  EXPECT_TRUE(rt::buffer_load(dir / "nope.bin").is_none());
  EXPECT_TRUE(rt::buffer_load(dir.path()).is_none());  // a folder

  rt::Buffer into = make(4, rt::buffer_fixed);
  EXPECT_TRUE(rt::buffer_load_ext(into, dir / "data.bin", 1));
  EXPECT_EQ(bytes_of(into), std::string("\0\x01\x02\x03", 4));
  EXPECT_THROW(rt::buffer_load_ext(into, dir / "data.bin", 2), rt::Error);
  EXPECT_FALSE(rt::buffer_load_ext(into, dir / "nope.bin", 0));
}

// Whether the page holding p is a file's page (not the process's own
// memory), as the page map tells; false where it cannot be read.
bool file_page(const void* p) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const int map = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  uint64_t entry = 0;
  const bool read = map >= 0 && ::pread(map, &entry, sizeof entry,
                                        static_cast<off_t>(reinterpret_cast<uintptr_t>(p) / page * sizeof entry)) ==
                                    static_cast<ssize_t>(sizeof entry);
  if (map >= 0) ::close(map);
  return read && (entry >> 63 & 1) != 0 && (entry >> 61 & 1) != 0;
}

// Whether files of dir can be mapped by a take here and the page map shows
// it: a read lease is granted on a file of its own there (some file systems
// grant none; the take then reads), and the page map can be read.
bool takes_map_files(const TempDir& dir) {
  TempDir::write(dir / "probe.bin", "x");
  const int fd = ::open((dir / "probe.bin").c_str(), O_RDONLY | O_CLOEXEC);
  const bool lease = fd >= 0 && ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (lease) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  if (fd >= 0) ::close(fd);
  std::filesystem::remove(dir / "probe.bin");
  return lease && ::access("/proc/self/pagemap", R_OK) == 0;
}

// A taken file's bytes become the buffer's and the file is gone. A large
// file is mapped in rather than read only when nothing else can change it:
// one with a second name or open for writing elsewhere is read, so a later
// write through that name or descriptor never reaches the buffer. The
// buffer's own changes, growth and end behave as any buffer's.
TEST_F(Buffers, ATakenFileIsTheBuffersAlone) {
  struct Case {
    const char* name;
    int64_t size;
    bool secondName, writer, mapped;
  };
  constexpr int64_t kLarge = (int64_t{2} << 20) + 12345;  // a partial last page
  const Case cases[] = {{"small", 3, false, false, false},
                        {"large", kLarge, false, false, true},
                        {"large with a second name", kLarge, true, false, false},
                        {"large open for writing", kLarge, false, true, false},
                        {"small with a second name", 3, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string bytes(static_cast<size_t>(c.size), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    const std::string file = dir / "result.bin", other = dir / "other.bin";
    TempDir::write(file, bytes);
    if (c.secondName) ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const int writer = c.writer ? ::open(file.c_str(), O_WRONLY | O_CLOEXEC) : -1;

    rt::FileReadError why = rt::FileReadError::missing;
    rt::Buffer b = keep(rt::buffer_take_file(file, c.size, &why));
    ASSERT_TRUE(rt::buffer_exists(b));
    EXPECT_EQ(why, rt::FileReadError::none);
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto* at = static_cast<const uint8_t*>(rt::buffer_get_read_address(b));
    EXPECT_EQ(file_page(at + c.size / 2), c.mapped && takes_map_files(dir));

    if (c.secondName) TempDir::write(other, std::string(bytes.size(), 'Z'));
    if (writer >= 0) {
      EXPECT_EQ(::pwrite(writer, "ZZ", 2, 0), 2);
      EXPECT_EQ(::pwrite(writer, "Z", 1, c.size - 1), 1);
      ::close(writer);
    }
    EXPECT_TRUE(bytes_of(b) == bytes);  // (not EXPECT_EQ: megabytes in a failure's message)

    rt::buffer_poke_integer(b, 0, rt::buffer_u8, 0xEE);
    rt::buffer_resize(b, c.size + 5);
    bytes[0] = static_cast<char>(0xEE);
    EXPECT_TRUE(bytes_of(b) == bytes + std::string(5, '\0'));
    rt::buffer_delete(b);
    // A block of its size class made next reads as zeros.
    EXPECT_TRUE(bytes_of(make(c.size, rt::buffer_fixed)) == std::string(bytes.size(), '\0'));
  }
}

// What cannot be taken is left where it is.
TEST_F(Buffers, AFileThatCannotBeTakenStays) {
  TempDir dir;
  TempDir::write(dir / "long.bin", "12345");
  rt::FileReadError why = rt::FileReadError::none;
  EXPECT_TRUE(rt::buffer_take_file(dir / "long.bin", 4, &why).is_none());
  EXPECT_EQ(why, rt::FileReadError::too_large);
  EXPECT_EQ(TempDir::read(dir / "long.bin"), "12345");
  EXPECT_TRUE(rt::buffer_take_file(dir / "nope.bin", 4, &why).is_none());
  EXPECT_EQ(why, rt::FileReadError::missing);
  EXPECT_TRUE(rt::buffer_take_file(dir.path(), 4, &why).is_none());
  EXPECT_EQ(why, rt::FileReadError::not_a_file);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST_F(Buffers, Base64KnownVectors) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(rt::base64_encode(c.plain), c.encoded);
    EXPECT_EQ(rt::base64_decode(c.encoded), c.plain);
    rt::Buffer b = keep(rt::buffer_base64_decode(c.encoded));
    ASSERT_TRUE(rt::buffer_exists(b));
    EXPECT_EQ(bytes_of(b), c.plain);
    EXPECT_EQ(rt::buffer_base64_encode(b, 0, rt::buffer_get_size(b)), c.encoded);
  }
  EXPECT_EQ(rt::base64_decode("Zm9vYg"), "foob");  // padding may be left off
  for (const char* bad : {"Zm9v!", "Z", "Zg=", "Zm9vYg==Zg==", "Zh==", "Zm 9v"}) {
    EXPECT_EQ(rt::base64_decode(bad), "") << bad;
    EXPECT_TRUE(rt::buffer_base64_decode(bad).is_none()) << bad;
  }
}

TEST_F(Buffers, Crc32KnownVector) {
  rt::Buffer b = make(0, rt::buffer_grow);
  rt::buffer_write(b, rt::buffer_text, "x123456789");
  EXPECT_EQ(rt::buffer_crc32(b, 1, 9), 0xCBF43926u);
  EXPECT_EQ(rt::buffer_crc32(b, 0, 0), 0u);
  EXPECT_THROW(rt::buffer_crc32(b, 5, 100), rt::Error);
}

TEST_F(Buffers, ZlibStreamRoundTrip) {
  rt::Buffer b = make(64, rt::buffer_grow);
  rt::buffer_write(b, rt::buffer_text, "hello");
  rt::Buffer z = keep(rt::buffer_compress(b, 0, rt::buffer_tell(b)));
  std::string packed = bytes_of(z);
  ASSERT_GE(packed.size(), 6u);
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(packed[i]); };
  EXPECT_EQ(byte(0), 0x78);                          // deflate, 32K window
  EXPECT_EQ((byte(0) * 256 + byte(1)) % 31, 0);     // header check
  EXPECT_EQ(packed.substr(packed.size() - 4), "\x06\x2C\x02\x15");  // Adler-32 of "hello"
  rt::Buffer back = keep(rt::buffer_decompress(z));
  ASSERT_TRUE(rt::buffer_exists(back));
  EXPECT_EQ(bytes_of(back), "hello");

  // Truncated or foreign data is refused.
  rt::Buffer cut = make(3, rt::buffer_fixed);
  rt::buffer_copy(z, 0, 3, cut, 0);
  EXPECT_TRUE(rt::buffer_decompress(cut).is_none());
  rt::Buffer junk = make(8, rt::buffer_fixed);
  rt::buffer_fill(junk, 0, rt::buffer_u8, 0x41, 8);
  EXPECT_TRUE(rt::buffer_decompress(junk).is_none());
}

// A large block freed after it was written is kept for the next block of its
// size class (sizes rounded up to 2 MiB): that block, whether it asks for the
// freed block's bytes, more or fewer, and a buffer grown into a kept size,
// must still read as zeros.
TEST_F(Buffers, LargeBuffersMadeAgainAreZeroed) {
  struct Case {
    int64_t freed, made;
  };
  constexpr int64_t kMiB = int64_t{1} << 20;
  for (const Case c : {Case{4 * kMiB, 4 * kMiB}, Case{8 * kMiB + 3, 8 * kMiB + 3}, Case{8 * kMiB + 3, 10 * kMiB - 5},
                       Case{10 * kMiB - 5, 8 * kMiB + 1}}) {
    SCOPED_TRACE(std::to_string(c.freed) + " then " + std::to_string(c.made));
    const std::string zeros(static_cast<size_t>(c.made), '\0');
    rt::Buffer old = rt::buffer_create(c.freed, rt::buffer_fixed, 1);
    rt::buffer_fill(old, 0, rt::buffer_u8, 0xAB, c.freed);
    rt::buffer_delete(old);
    EXPECT_EQ(bytes_of(make(c.made, rt::buffer_fixed)), zeros);

    old = rt::buffer_create(c.freed, rt::buffer_fixed, 1);
    rt::buffer_fill(old, 0, rt::buffer_u8, 0xCD, c.freed);
    rt::buffer_delete(old);
    rt::Buffer grown = make(c.made / 2, rt::buffer_fixed);
    rt::buffer_resize(grown, c.made);
    EXPECT_EQ(bytes_of(grown), zeros);
  }
}

// A kept block taken again is zeroed without faulting in the pages its last
// holder never wrote: of a block written only around its middle page (the
// one that tells a block worth keeping), a 2 MiB stretch away from it (a
// huge page's worth, aligned as huge pages are) is still not in memory
// when the block comes back zeroed.
TEST_F(Buffers, AKeptBlockTakenAgainFaultsNoPageItsHolderNeverWrote) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // A size class of its own, so that no other test's block serves it.
  constexpr int64_t size = (int64_t{8} << 20) - 777;
  rt::Buffer old = rt::buffer_create(size, rt::buffer_fixed, 1);
  auto* at = static_cast<uint8_t*>(rt::buffer_get_address(old));
  std::memset(at + size / 2 - 50, 0xAB, 100);
  rt::buffer_delete(old);
  rt::Buffer b = make(size, rt::buffer_fixed);
  at = static_cast<uint8_t*>(rt::buffer_get_address(b));
  // The first whole aligned stretch, or the third when the middle lies in
  // the first or second (the block holds three whole ones).
  const uintptr_t first = (reinterpret_cast<uintptr_t>(at) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t middle = reinterpret_cast<uintptr_t>(at + size / 2);
  const uintptr_t away = middle >= first + 2 * kHuge ? first : first + 2 * kHuge;
  std::vector<unsigned char> in(kHuge / page);
  ASSERT_EQ(::mincore(reinterpret_cast<void*>(away), kHuge, in.data()), 0);
  size_t resident = 0;
  for (unsigned char c : in) resident += c & 1;
  // (Without a page map to read, the block is zeroed whole.)
  if (::access("/proc/self/pagemap", R_OK) == 0) EXPECT_EQ(resident, 0u) << "of " << in.size() << " pages";
  EXPECT_TRUE(bytes_of(b) == std::string(static_cast<size_t>(size), '\0'));
}

// A new large buffer's pages stay unfaulted until written, also once the C
// library serves blocks of that size from the heap: after a larger block was
// freed it does, and its calloc clears the reused heap with memset.
TEST_F(Buffers, ANewLargeBufferTouchesNoPageAfterALargerFree) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  constexpr size_t kLarger = size_t{24} << 20, kHeap = size_t{16} << 20;
  // The larger block raises the threshold; the heap block leaves written
  // pages at the heap's top for the next block.
  // (The barrier keeps the compiler from dropping writes freed right after.)
  for (const size_t bytes : {kLarger, kHeap}) {
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, bytes);
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
  }

  // A size of its own: a freed block of the same size class that another
  // test wrote would be taken and zeroed (written) again.
  constexpr int64_t size = (int64_t{14} << 20) + 12345;
  rt::Buffer b = make(size, rt::buffer_fixed);
  auto* at = static_cast<uint8_t*>(rt::buffer_get_address(b));
  const auto begin = reinterpret_cast<uintptr_t>(at + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<uintptr_t>(at + size) & ~(page - 1);
  std::vector<unsigned char> in((end - begin) / page);
  ASSERT_EQ(::mincore(reinterpret_cast<void*>(begin), end - begin, in.data()), 0);
  size_t resident = 0;
  for (unsigned char c : in) resident += c & 1;
  EXPECT_LE(resident, 1u) << "of " << in.size() << " pages";
  EXPECT_EQ(at[size / 2], 0);
}

TEST_F(Buffers, AddressIsTheBufferMemory) {
  rt::Buffer b = make(8, rt::buffer_fixed);
  static_cast<uint8_t*>(rt::buffer_get_address(b))[5] = 0x42;
  EXPECT_EQ(rt::as_number(rt::buffer_peek(b, 5, rt::buffer_u8)), 0x42);
  rt::buffer_delete(b);
  EXPECT_FALSE(rt::buffer_exists(b));
  EXPECT_THROW(rt::buffer_delete(b), rt::Error);
}

}  // namespace
