// Reads and writes between a file and memory give exactly the bytes wherever
// the memory lies against the file's bytes: straight, or through the window
// when the distance is a slow one, across the window's ends, up to the end
// of the file, in several calls where one would move too much, and they fail
// when the file cannot give or take the bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../../support/temp_dir.hpp"
#include "project/file_copy.hpp"

using namespace tavrin;
using namespace tavrin::test;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kWindow = std::size_t{256} << 10;  // the window's size, to cross its ends
constexpr std::size_t kMostPerCall = std::size_t{1} << 20;  // what one pread or pwrite moves at most
constexpr std::size_t kFileBytes = 9 * kWindow + 3 * kPage;
constexpr uint8_t kGuard = 0xEE;

// No period a misplaced piece could hide behind.
Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 24);
  return b;
}

// Memory of n bytes lying `phase` bytes past a page boundary, with guard
// bytes on both sides.
class Placed {
 public:
  Placed(std::size_t n, std::size_t phase) : block_(n + 3 * kPage, kGuard), n_(n) {
    const auto base = reinterpret_cast<uintptr_t>(block_.data());
    offset_ = ((base + kPage - 1) & ~uintptr_t{kPage - 1}) - base + kPage + phase;
  }
  uint8_t* data() { return block_.data() + offset_; }
  Bytes bytes() const { return Bytes(block_.begin() + offset_, block_.begin() + offset_ + n_); }
  bool guards_whole() const {
    for (std::size_t i = 0; i < block_.size(); ++i)
      if ((i < offset_ || i >= offset_ + n_) && block_[i] != kGuard) return false;
    return true;
  }

 private:
  Bytes block_;
  std::size_t n_, offset_ = 0;
};

struct Case {
  const char* name;
  std::size_t pos, phase, n;  // file offset, memory's place past a page, length
  bool slow;                  // the distance is a slow one (memory minus file for reads)
};

const Case kCases[] = {
    {"short, straight", 0, 0, 100, false},
    {"short, slow distance", 0, 16, 1000, true},
    {"slow 16, three windows and more", 0, 16, 3 * kWindow + 5, true},
    {"slow 20, unaligned file offset", 41, 61, kWindow + 1, true},
    {"slow 31", 100, 131, 2 * kWindow, true},
    {"distance 32 goes straight", 100, 132, 2 * kWindow, false},
    {"memory just before the bytes", 1, 0, kWindow + 7, false},
    {"the whole file", 0, 0, kFileBytes, false},
    {"straight, in several calls", 5, 5, 2 * kMostPerCall + 3, false},
    {"slow, up to the end of the file", kFileBytes - kWindow - 9, (kFileBytes - kWindow - 9 + 8) % kPage,
     kWindow + 9, true},
};

int open_file(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) ADD_FAILURE() << "cannot open " << path;
  return fd;
}

}  // namespace

TEST(FileCopy, ReadsGiveTheFilesBytesAtEveryDistance) {
  TempDir dir;
  const Bytes file = pattern(kFileBytes);
  const std::string path = dir.file("bytes.bin");
  {
    const int fd = open_file(path, O_WRONLY | O_CREAT);
    ASSERT_TRUE(write_file_at(fd, 0, file));
    ::close(fd);
  }
  const int fd = open_file(path, O_RDONLY);
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Placed out(k.n, k.phase);
    EXPECT_EQ(copy_distance_slow(reinterpret_cast<uintptr_t>(out.data()), k.pos), k.slow);
    ASSERT_TRUE(read_file_at(fd, k.pos, out.data(), k.n));
    EXPECT_EQ(out.bytes(), Bytes(file.begin() + k.pos, file.begin() + k.pos + k.n));
    EXPECT_TRUE(out.guards_whole());
  }
  // A file that ends first fails the read, straight or through the window.
  for (std::size_t phase : {std::size_t{0}, std::size_t{16}}) {
    Placed out(kWindow, phase);
    EXPECT_FALSE(read_file_at(fd, kFileBytes - 10, out.data(), kWindow)) << phase;
  }
  ::close(fd);
}

TEST(FileCopy, WritesPutTheBytesAtEveryDistance) {
  TempDir dir;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // The file's bytes lie as far past the memory as the read's memory lay
    // past the file's bytes.
    Placed in(k.n, (2 * k.pos % kPage + kPage - k.phase) % kPage);
    const Bytes bytes = pattern(k.n);
    std::copy(bytes.begin(), bytes.end(), in.data());
    EXPECT_EQ(copy_distance_slow(k.pos, reinterpret_cast<uintptr_t>(in.data())), k.slow);
    const std::string path = dir.file("written.bin");
    const int fd = open_file(path, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(write_file_at(fd, k.pos, {in.data(), k.n}));
    ::close(fd);
    Bytes expected(k.pos, 0);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(read_text(path), std::string(expected.begin(), expected.end()));
  }
  // A file open for reading only takes nothing, straight or through the window.
  const std::string path = dir.file("read-only.bin");
  ::close(open_file(path, O_WRONLY | O_CREAT));
  const int fd = open_file(path, O_RDONLY);
  for (std::size_t phase : {std::size_t{0}, std::size_t{16}}) {
    Placed in(kWindow, phase);
    EXPECT_FALSE(write_file_at(fd, 0, {in.data(), kWindow})) << phase;
  }
  ::close(fd);
}

// The slow distances: 1 to 31 bytes past the source modulo a page.
TEST(FileCopy, SlowDistancesAreOneToThirtyOneBytesPastTheSource) {
  const struct {
    uintptr_t dst, src;
    bool slow;
  } cases[] = {
      {0, 0, false},
      {1, 0, true},
      {16, 0, true},
      {31, 0, true},
      {32, 0, false},
      {0, 1, false},
      {4096 + 8, 7 * 4096, true},
      {5, 10, false},
      {4096 + 200, 41, false},
  };
  for (const auto& k : cases) EXPECT_EQ(copy_distance_slow(k.dst, k.src), k.slow) << k.dst << " " << k.src;
}
