// Shared machinery of the extension library: integer arguments, block access,
// the thread fan-out and the diagnostic logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

namespace tavrin::ext {
namespace {

TEST(ArgInt, TruncatesTowardZeroAndRejectsNonNumbers) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {
      {3.9, 3},
      {-0.5, 0},
      {-3.9, -3},
      {2147483647.0, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {2147483648.0, kInvalidInt},
      {-2147483649.0, kInvalidInt},
      {std::nan(""), kInvalidInt},
      {std::numeric_limits<double>::infinity(), kInvalidInt},
      {-std::numeric_limits<double>::infinity(), kInvalidInt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(arg_int(c.in), c.out);
  }
}

TEST(Guarded, NoExceptionLeavesAnExport) {
  EXPECT_EQ(guarded(-1.0, [] { return 7.0; }), 7.0);
  // The first argument is the fallback returned when the callable throws. The explicit double
  // return type is needed because a lambda that only throws would otherwise deduce void.
  EXPECT_EQ(guarded(-1.0, []() -> double { throw std::bad_alloc(); }), -1.0);
  // An int is not derived from std::exception, so this case passes only if guarded catches other
  // thrown types too.
  EXPECT_EQ(guarded(-3.0, []() -> double { throw 42; }), -3.0);
}

TEST(Block, ReadsAndWritesUnalignedLittleEndian) {
  unsigned char bytes[32] = {};
  Block b(bytes);
  // The fields adjoin without overlapping: the u64 takes bytes 3 to 10, the i32 11 to 14 and the
  // f64 15 to 22. The offsets are odd on purpose, and the lowest byte, 0x88, must land first.
  b.set_u64(3, 0x1122334455667788ull);
  b.set_i32(11, -2);
  b.set_f64(15, 1.5);
  EXPECT_EQ(bytes[3], 0x88);
  EXPECT_EQ(bytes[10], 0x11);
  EXPECT_EQ(b.u64(3), 0x1122334455667788ull);
  EXPECT_EQ(b.i32(11), -2);
  EXPECT_EQ(b.u32(11), 0xFFFFFFFEu);
  EXPECT_EQ(b.f64(15), 1.5);
}

TEST(PictureSize, RefusesTwoToTheThirtyOnePixels) {
  EXPECT_TRUE(picture_size_ok(1, 1));
  // 46340 squared is 2147395600, just under 2^31, while 65536 times 32768 is exactly 2^31 and is
  // refused. Zero and negative sides are refused as well.
  EXPECT_TRUE(picture_size_ok(46340, 46340));
  EXPECT_FALSE(picture_size_ok(65536, 32768));
  EXPECT_FALSE(picture_size_ok(0, 10));
  EXPECT_FALSE(picture_size_ok(10, -1));
}

class ParallelTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a processor count set by one test does not
  // carry over into the next.
  void TearDown() override { SetProcessorCountForTesting(0, false); }
};

// The result is the smallest of processors, items and 16, but at least 1. A processor count of 0
// is treated as 4, so 1000 items then give 4 workers.
TEST_F(ParallelTest, WorkerCount) {
  struct Case {
    unsigned processors;
    uint64_t items;
    uint64_t workers;
  } cases[] = {
      {12, 0, 1}, {12, 3, 3}, {64, 10000, 16}, {0, 1000, 4}, {8, 8, 8}, {1, 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processors << " cpus, " << c.items << " items");
    SetProcessorCountForTesting(c.processors, true);
    EXPECT_EQ(ParallelWorkerCount(c.items), c.workers);
  }
}

TEST_F(ParallelTest, BlocksCoverItemsOnceIncludingEmptyTail) {
  SetProcessorCountForTesting(4, true);
  std::mutex m;
  std::vector<std::pair<uint64_t, uint64_t>> blocks;
  ASSERT_TRUE(ParallelFor(5, [&](uint64_t b, uint64_t e) {
    // Blocks may run on several threads at once, so the shared vector needs the lock. Their order
    // of arrival is not fixed, hence the sort before comparing.
    std::lock_guard<std::mutex> lock(m);
    blocks.emplace_back(b, e);
  }));
  std::sort(blocks.begin(), blocks.end());
  // Blocks of two: [0,2), [2,4), [4,5); the fourth block is empty and runs nothing.
  std::vector<std::pair<uint64_t, uint64_t>> expected = {{0, 2}, {2, 4}, {4, 5}};
  EXPECT_EQ(blocks, expected);
}

TEST_F(ParallelTest, InnerRowsSkipTheBorderRows) {
  SetProcessorCountForTesting(3, true);
  std::vector<std::atomic<int>> seen(10);
  // Of 10 rows, only 1 to 8 may be visited, each once. The counters are atomic so that a row
  // handed to two threads would be counted as 2 rather than lost in a race.
  ASSERT_TRUE(ParallelForInnerRows(10, [&](uint64_t b, uint64_t e) {
    for (uint64_t r = b; r < e; ++r) seen[r]++;
  }));
  for (int r = 0; r < 10; ++r) EXPECT_EQ(seen[r].load(), (r == 0 || r == 9) ? 0 : 1) << "row " << r;
  // Two rows are both borders, so the call must succeed without running the body.
  EXPECT_TRUE(ParallelForInnerRows(2, [&](uint64_t, uint64_t) { ADD_FAILURE(); }));
}

TEST_F(ParallelTest, SignedCountsAndTheSixteenThreadCap) {
  SetProcessorCountForTesting(32, true);
  EXPECT_EQ(ParallelWorkerCount(int64_t{0}), 1u);
  // Read as unsigned, -7 would be a huge count and would reach the cap of 16, so signed counts
  // must be handled before any conversion.
  EXPECT_EQ(ParallelWorkerCount(-7), 1u);
  EXPECT_EQ(ParallelWorkerCount(1000), 16u);
  EXPECT_EQ(ParallelWorkerCount(int64_t{5}), 5u);
}

using WorkerBlocks = std::vector<std::tuple<uint32_t, int64_t, int64_t>>;

// Returns the blocks sorted by worker index, but onCaller is appended in order of arrival and is
// not cleared first. The two line up only when a single block runs.
WorkerBlocks run_fan_out(int64_t n, FanOut form, std::vector<bool>* onCaller = nullptr) {
  std::mutex m;
  WorkerBlocks blocks;
  const auto caller = std::this_thread::get_id();
  ParallelFor(n, form, [&](uint32_t k, int64_t b, int64_t e) {
    std::lock_guard<std::mutex> lock(m);
    blocks.emplace_back(k, b, e);
    if (onCaller) onCaller->push_back(std::this_thread::get_id() == caller);
  });
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// With 4 workers and 5 items the block size is 2, so worker 3 would start at 6 and is clamped to
// the empty range [5, 5). AllThreads still calls the body for it, while CallingThread skips it.
// With no items AllThreads makes one empty call and CallingThread none.
TEST_F(ParallelTest, WorkerIndexedFormsSplitTheSameBlocks) {
  SetProcessorCountForTesting(4, true);
  struct Case {
    int64_t n;
    FanOut form;
    WorkerBlocks blocks;
  } cases[] = {
      {5, FanOut::CallingThread, {{0, 0, 2}, {1, 2, 4}, {2, 4, 5}}},
      {5, FanOut::AllThreads, {{0, 0, 2}, {1, 2, 4}, {2, 4, 5}, {3, 5, 5}}},
      {0, FanOut::CallingThread, {}},
      {-3, FanOut::CallingThread, {}},
      {0, FanOut::AllThreads, {{0, 0, 0}}},
      {8, FanOut::CallingThread, {{0, 0, 2}, {1, 2, 4}, {2, 4, 6}, {3, 6, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " form=" << static_cast<int>(c.form));
    EXPECT_EQ(run_fan_out(c.n, c.form), c.blocks);
  }
}

// The pool form runs the all-threads form's blocks, each once, also when one
// pool serves runs of different sizes.
TEST_F(ParallelTest, PoolFormRunsTheAllThreadsBlocks) {
  // Declared outside both loops so that the same pool meets worker counts that shrink and grow
  // between runs.
  WorkerPool pool;
  for (unsigned processors : {4u, 1u, 16u, 3u}) {
    SetProcessorCountForTesting(processors, true);
    for (int64_t n : {int64_t{5}, int64_t{0}, int64_t{-2}, int64_t{40}}) {
      SCOPED_TRACE(testing::Message() << processors << " cpus, n=" << n);
      std::mutex m;
      WorkerBlocks blocks;
      ParallelFor(pool, n, [&](uint32_t k, int64_t b, int64_t e) {
        std::lock_guard<std::mutex> lock(m);
        blocks.emplace_back(k, b, e);
      });
      std::sort(blocks.begin(), blocks.end());
      // The expected blocks are computed under the same processor count, so the override must stay
      // unchanged between the two runs.
      EXPECT_EQ(blocks, run_fan_out(n, FanOut::AllThreads));
    }
  }
}

TEST_F(ParallelTest, CallingThreadFormRunsBlockZeroOnTheCaller) {
  SetProcessorCountForTesting(4, true);
  std::vector<bool> onCaller;
  // One item means one block, so onCaller holds a single flag. The parentheses keep the macro from
  // splitting the braced list at its commas.
  EXPECT_EQ(run_fan_out(1, FanOut::CallingThread, &onCaller), (WorkerBlocks{{0, 0, 1}}));
  EXPECT_EQ(onCaller, std::vector<bool>{true});
  onCaller.clear();
  run_fan_out(1, FanOut::AllThreads, &onCaller);
  EXPECT_EQ(onCaller, std::vector<bool>{false});
}

TEST_F(ParallelTest, ParallelFillWritesEveryByteOnce) {
  SetProcessorCountForTesting(3, true);
  for (uint64_t count : {uint64_t{0}, uint64_t{1}, uint64_t{65536}, uint64_t{65537}, uint64_t{200000}}) {
    SCOPED_TRACE(count);
    // One guard byte of 0x11 sits on each side of the filled range, so a write before or past it
    // shows up in front() or back(). With a count of 0 only the guards remain.
    std::vector<unsigned char> bytes(count + 2, 0x11);
    ParallelFill(bytes.data() + 1, 0xAB, count);
    EXPECT_EQ(bytes.front(), 0x11);
    EXPECT_EQ(bytes.back(), 0x11);
    EXPECT_EQ(std::count(bytes.begin() + 1, bytes.end() - 1, 0xAB), static_cast<long>(count));
  }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OperationDebugLog, TruncateKeepsLastCallAppendKeepsAll) {
  const char* truncName = "TavrinTest_Truncate.log";
  for (int call = 0; call < 2; ++call) {
    // The log lives inside the loop body, so it is destroyed before the next open and before the
    // file is read back.
    OperationDebugLog log;
    log.open_truncate(truncName, "=== banner ===");
    log.line("call %d", call);
    log.line("=== end ===");
  }
  std::string path = OperationDebugLog::path_for(truncName);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(read_all(path), "=== banner ===\ncall 1\n=== end ===\n");
  std::remove(path.c_str());

  const char* appendName = "TavrinTest_Append.log";
  std::string apath = OperationDebugLog::path_for(appendName);
  // Appending keeps whatever an earlier run left behind, so the test starts by removing the file.
  std::remove(apath.c_str());
  for (int call = 0; call < 2; ++call) {
    OperationDebugLog log;
    log.open_append(appendName, "TestOp");
    log.line("RETURN %d", call);
  }
  std::string text = read_all(apath);
  // Calling rfind with position 0 tests for a prefix. Each header begins with a newline, which is
  // why a blank line separates "RETURN 0" from the second header.
  EXPECT_EQ(text.rfind("\n=== TestOp DLL hit ", 0), 0u) << text;
  EXPECT_NE(text.find("RETURN 0\n\n=== TestOp DLL hit "), std::string::npos) << text;
  EXPECT_NE(text.find(" pid="), std::string::npos);
  std::remove(apath.c_str());
}

// A whole report replaces the previous one exactly, longer or shorter, and
// is never written through a link planted at its name.
TEST(OperationDebugLog, WriteWholeReplacesThePreviousReport) {
  const char* name = "TavrinTest_Whole.log";
  const std::string path = OperationDebugLog::path_for(name);
  ASSERT_FALSE(path.empty());
  std::remove(path.c_str());
  // The lengths go up and down, 4, 70001, 6, 0 and 10 bytes, so text left over from a longer
  // report would break the comparison.
  const std::string reports[] = {"a\nb\n", std::string(70000, 'x') + "\n", "short\n", "", "last line\n"};
  for (const std::string& report : reports) {
    SCOPED_TRACE(report.size());
    OperationDebugLog::write_whole(name, report);
    EXPECT_EQ(read_all(path), report);
  }
  std::remove(path.c_str());

  const std::string target = path + ".target";
  {
    std::ofstream t(target, std::ios::binary | std::ios::trunc);
    t << "kept\n";
  }
  // symlink fails if the name already exists, so the report must be removed first.
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  OperationDebugLog::write_whole(name, "through the link\n");
  EXPECT_EQ(read_all(target), "kept\n");
  // remove deletes a link itself and not what it points to, so the target needs its own call.
  std::remove(path.c_str());
  std::remove(target.c_str());
}

TEST(OperationDebugLog, AppendLogPastItsLimitMovesToDotOne) {
  const char* name = "TavrinTest_Rotate.log";
  std::string path = OperationDebugLog::path_for(name);
  ASSERT_FALSE(path.empty());
  const std::string old = path + ".1";
  {
    std::ofstream big(path, std::ios::binary | std::ios::trunc);
    // One byte over the limit, so the next open_append has to move the file to ".1" before writing
    // its header.
    std::string filler(OperationDebugLog::kRotateBytes + 1, 'x');
    big << filler;
  }
  {
    OperationDebugLog log;
    log.open_append(name, "RotateOp");
    log.line("RETURN 1");
  }
  EXPECT_EQ(read_all(old).size(), static_cast<std::size_t>(OperationDebugLog::kRotateBytes + 1));
  std::string fresh = read_all(path);
  // The message is cut to 80 characters because without the move the text would be longer than
  // kRotateBytes.
  EXPECT_EQ(fresh.rfind("\n=== RotateOp DLL hit ", 0), 0u) << fresh.substr(0, 80);
  EXPECT_NE(fresh.find("RETURN 1\n"), std::string::npos);
  std::remove(path.c_str());
  std::remove(old.c_str());
}

}  // namespace
}  // namespace tavrin::ext
