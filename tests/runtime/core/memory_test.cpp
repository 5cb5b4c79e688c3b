// What the kernel says of this process's memory: the runs that may hold
// bytes other than zero.
#include "rt/memory.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.hpp"

namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

// The runs of memory that may hold bytes: the pages of private anonymous
// memory that were written or read, the ends of the range cut to it; all of
// a range that takes in a file's mapping, whose pages not yet read hold the
// file's bytes.
TEST(Memory, RunsThatMayHoldBytesLeaveOutOnlyUntouchedAnonymousPages) {
  constexpr std::size_t kPages = 16, kCut = 100;
  auto* anon = static_cast<uint8_t*>(::mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(anon, MAP_FAILED);
  ::madvise(anon, kPages * kPage, MADV_NOHUGEPAGE);
  anon[2 * kPage + 5] = 1;
  anon[3 * kPage + kPage - 1] = 1;
  volatile uint8_t read = anon[9 * kPage];  // a page read only: in memory, and zero
  (void)read;
  anon[15 * kPage] = 1;
  const std::vector<rt::MemoryRun> runs = rt::memory_runs_that_may_hold_bytes(anon + kCut, kPages * kPage - 2 * kCut);
  std::vector<std::pair<std::size_t, std::size_t>> got;
  for (const rt::MemoryRun& r : runs) got.emplace_back(r.offset, r.length);
  const std::vector<std::pair<std::size_t, std::size_t>> want{
      {2 * kPage - kCut, 2 * kPage}, {9 * kPage - kCut, kPage}, {15 * kPage - kCut, kPage - kCut}};
  EXPECT_EQ(got, want);

  // Every page of a stretch written: the stretch whole, in one run.
  for (std::size_t page = 4; page < 8; ++page) anon[page * kPage] = 1;
  const std::vector<rt::MemoryRun> written = rt::memory_runs_that_may_hold_bytes(anon + 4 * kPage + kCut, 3 * kPage);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].offset, 0u);
  EXPECT_EQ(written[0].length, 3 * kPage);

  // A file mapped privately over the last pages, nothing of it read.
  TempDir dir;
  const std::string path = dir.path() + "/mapped.bin";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> bytes(4 * kPage, 0x5A);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_NE(::mmap(anon + 12 * kPage, 4 * kPage, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0), MAP_FAILED);
  ::close(fd);
  for (auto [from, n] : {std::pair{std::size_t{0}, kPages * kPage}, {12 * kPage + 7, 2 * kPage}}) {
    const std::vector<rt::MemoryRun> all = rt::memory_runs_that_may_hold_bytes(anon + from, n);
    ASSERT_EQ(all.size(), 1u) << from;
    EXPECT_EQ(all[0].offset, 0u);
    EXPECT_EQ(all[0].length, n);
  }
  ::munmap(anon, kPages * kPage);
}
