// The job protocol shared by the ten resampling methods: progress values,
// busy refusal, size guards, bad work files and tables, the result file.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "api/colour.h"
#include "api/resample.h"
#include "core/parallel.hpp"
#include "resample_test_util.hpp"

namespace tavrin::test::resample {
namespace {

namespace fs = std::filesystem;
using tavrin::ext::resample::SetProgressObserverForTesting;

// Records every progress change; can hold a job at one value until released.
struct Recorder {
  // Guards every other field here, since jobs report from their own threads while the test thread
  // reads and sets them.
  std::mutex mu;
  // Shared by three kinds of wait: for a job to be held, for its release and for a final value.
  // Each wait tests its own predicate, so signals go to all waiters.
  std::condition_variable cv;
  // Holds the reports of all methods mixed, in order of arrival; trace_of picks out one method.
  std::vector<std::pair<Method, double>> trace;
  // Matched by exact equality of doubles, so the test must give the very value the job reports.
  std::optional<std::pair<Method, double>> holdAt;
  bool holding = false;
  // Stays true once set, so a later report of the held value passes without stopping until SetUp
  // clears it.
  bool released = false;
};
Recorder& recorder() {
  static Recorder& r = *new Recorder;  // never destroyed: a held job may outlive the test
  return r;
}

// Installed as the progress observer, so the wait below stops the reporting thread itself at that
// step. The value goes into the trace before the hold, and waiting gives up the mutex, so other
// methods can still report and the test can still call release.
void observe(Method m, double v) {
  Recorder& r = recorder();
  std::unique_lock lock(r.mu);
  r.trace.emplace_back(m, v);
  r.cv.notify_all();
  if (r.holdAt && r.holdAt->first == m && r.holdAt->second == v) {
    r.holding = true;
    r.cv.notify_all();
    r.cv.wait(lock, [&] { return r.released; });
  }
}

// Resets the shared recorder around each test. Tests that go through several methods or cases call
// SetUp again inside their loops, so that each trace and each hold starts afresh.
class ResampleJob : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder& r = recorder();
    std::lock_guard lock(r.mu);
    // A final value left from an earlier job of the same method would end the wait in trace_of at
    // once.
    r.trace.clear();
    r.holdAt.reset();
    // With released still true from the last round, the next hold would not stop its job.
    r.holding = r.released = false;
    SetProgressObserverForTesting(observe);
  }
  void TearDown() override {
    SetProgressObserverForTesting(nullptr);
    // Ends the processor count that ResultDoesNotDependOnTheWorkerCount sets, even when a failed
    // ASSERT leaves that test early.
    ext::SetProcessorCountForTesting(0, false);
  }

  // The method's values once its job has ended: a poll can see the final
  // value just before the job thread reports it.
  static std::vector<double> trace_of(Method m) {
    Recorder& r = recorder();
    std::unique_lock lock(r.mu);
    // The wait gives up the mutex so that observe can add the missing report. After 60 seconds it
    // goes on with whatever was recorded, and the caller's comparison then fails.
    r.cv.wait_for(lock, std::chrono::seconds(60), [&] {
      // Goes backwards to the newest report of this method, skipping those of other methods; only
      // that one tells whether the job has ended.
      for (auto it = r.trace.rbegin(); it != r.trace.rend(); ++it)
        if (it->first == m) return it->second == 1.0 || it->second == -1.0;
      return false;
    });
    std::vector<double> out;
    for (const auto& [method, v] : r.trace)
      if (method == m) out.push_back(v);
    return out;
  }

  // Call it before the launch, or the job may already be past the value. There is one slot, so a
  // second call replaces the first.
  static void hold(Method m, double v) {
    Recorder& r = recorder();
    std::lock_guard lock(r.mu);
    r.holdAt = std::make_pair(m, v);
  }
  static void wait_until_held() {
    Recorder& r = recorder();
    std::unique_lock lock(r.mu);
    // The flag stays set after the release, so it tells of a new hold only after SetUp.
    ASSERT_TRUE(r.cv.wait_for(lock, std::chrono::seconds(60), [&] { return r.holding; }));
  }
  static void release() {
    Recorder& r = recorder();
    std::lock_guard lock(r.mu);
    r.released = true;
    r.cv.notify_all();
  }
};

// The size is exact and the content all zeros, which is enough for a job to run through; tests
// that check colours need a filled table instead.
std::vector<uint8_t> zero_table(Table t) {
  return std::vector<uint8_t>(t == Table::Lab ? TAVRIN_COLOUR_LAB_TABLE_SIZE : TAVRIN_COLOUR_DMC_TABLE_SIZE, 0);
}

// Writes the method's table (zeros) beside the work file.
void put_table(const Exports& e, const TempDir& dir) {
  if (e.table == Table::Lab) write_bytes(dir.file(TAVRIN_COLOUR_LAB_TABLE_FILE), zero_table(Table::Lab));
  if (e.table == Table::Thread) write_bytes(dir.file(TAVRIN_COLOUR_DMC_TABLE_FILE), zero_table(Table::Thread));
}

std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so both this list and expected_names are sorted before
  // they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> expected_names(const Exports& e) {
  std::vector<std::string> names;
  if (e.table == Table::Lab) names.push_back(TAVRIN_COLOUR_LAB_TABLE_FILE);
  if (e.table == Table::Thread) names.push_back(TAVRIN_COLOUR_DMC_TABLE_FILE);
  names.push_back(TAVRIN_RESAMPLE_WORK_FILE);
  std::sort(names.begin(), names.end());
  return names;
}

// A plain TEST, not the fixture: progress outlives a job, so only a process in which nothing was
// launched can show the starting value. The child leaves with code 1 if any method polls something
// else.
TEST(ResampleIdle, EveryPollIsOneBeforeAnyLaunch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, no job ever launched
  EXPECT_EXIT(
      {
        for (const auto& e : kAllMethods)
          if (e.poll() != 1.0) std::_Exit(1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ResampleJob, ProgressRunsThroughEveryStepInOrder) {
  // The step that marks the opened work file (or the table) differs by method.
  for (const auto& e : kAllMethods) {
    SCOPED_TRACE(e.name);
    const double opened = (e.method == Method::MedianRgb || e.table != Table::None) ? 0.05 : 0.1;
    for (int height : {7, 9}) {
      // The second height runs the same method again, and its trace must not begin with the values
      // of the first.
      SetUp();
      TempDir dir;
      put_table(e, dir);
      const JobRun run = run_job(e, dir, positional(10, height), 3);
      ASSERT_EQ(run.final, 1.0);
      // The division is done in integers before the conversion: 7 / 3 gives 2.0 and 9 / 3 gives
      // 3.0, the number of result rows.
      const double outH = height / 3;
      std::vector<double> expected{0.01, opened, 0.2, 0.3, 0.4};
      // One value for each finished row but the last, whose value is the 0.9 added below. Height 7
      // gives 0.65; height 9 gives about 0.567 and 0.733. The traces are compared exactly, so the
      // order of the arithmetic matters.
      for (int r = 1; r < height / 3; ++r) expected.push_back((r / outH) * 0.5 + 0.4);
      expected.insert(expected.end(), {0.9, 0.95, 1.0});
      EXPECT_EQ(trace_of(e.method), expected);
      // 10 x 7 with cell 3 is 3 x 2 result pixels; column 9 and row 6 are in no block.
      EXPECT_EQ(run.file.size(), std::size_t(3 * (height / 3) * 4));
      EXPECT_EQ(folder_names(dir.path()), expected_names(e)) << "no temporary file is left";
    }
  }
}

TEST_F(ResampleJob, BusyLaunchIsRefusedAndLeavesTheRunningValue) {
  for (const auto& e : kAllMethods) {
    SCOPED_TRACE(e.name);
    SetUp();
    TempDir dir;
    put_table(e, dir);
    const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
    write_bytes(work, positional(6, 6).bytes());
    // Stops the job between its steps, so that the launches below meet a running job whatever the
    // speed of the machine.
    hold(e.method, 0.3);
    ASSERT_EQ(e.launch(work.c_str(), 6, 6, 2), 1.0);
    wait_until_held();
    EXPECT_EQ(e.launch(work.c_str(), 6, 6, 2), 0.0);
    // Cell 0 is refused with 0.0 as well, but a refusal for sizes would leave the poll at -1.0.
    // The 0.3 seen next shows that the busy test came first.
    EXPECT_EQ(e.launch(work.c_str(), 6, 6, 0), 0.0) << "busy is tested before the sizes";
    EXPECT_EQ(e.poll(), 0.3);

    // Another method is not busy meanwhile.
    const Exports& other = exports_of(e.method == Method::TopLeft ? Method::Center : Method::TopLeft);
    // A folder of its own, so that the second job does not replace the work file of the held one.
    TempDir otherDir;
    const JobRun otherRun = run_job(other, otherDir, positional(4, 4), 2);
    EXPECT_EQ(otherRun.final, 1.0);
    EXPECT_EQ(e.poll(), 0.3);

    release();
    // The job must end before the next SetUp clears the released flag, or the held thread could
    // wake, find it false and go on waiting.
    EXPECT_EQ(poll_to_end(e.poll), 1.0);
  }
}

TEST_F(ResampleJob, LaunchAfterFailureOrDoneIsAccepted) {
  const Exports& e = exports_of(Method::Mode);
  TempDir dir;
  const std::string missing = dir.file("absent.bin");
  // A missing file does not stop the launch, which returns 1.0; the failure shows only in the
  // polled value.
  ASSERT_EQ(e.launch(missing.c_str(), 4, 4, 2), 1.0);
  EXPECT_EQ(poll_to_end(e.poll), -1.0);
  EXPECT_EQ(run_job(e, dir, positional(4, 4), 2).final, 1.0);
  EXPECT_EQ(run_job(e, dir, positional(4, 4), 2).final, 1.0);
}

TEST_F(ResampleJob, RightAfterLaunchThePollShowsTheNewJob) {
  const Exports& e = exports_of(Method::Mean);
  TempDir dir;
  // Leaves the method at 1.0, so that a poll still showing the old job can be told from the new
  // one.
  ASSERT_EQ(run_job(e, dir, positional(4, 4), 2).final, 1.0);
  const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
  write_bytes(work, positional(4, 4).bytes());
  hold(e.method, 0.1);  // the job's first step after the launch's 0.01
  ASSERT_EQ(e.launch(work.c_str(), 4, 4, 2), 1.0);
  const double seen = e.poll();
  // Both values are right: the job's thread may or may not have reached its first step by the time
  // of the poll.
  EXPECT_TRUE(seen == 0.01 || seen == 0.1) << seen;
  wait_until_held();
  release();
  EXPECT_EQ(poll_to_end(e.poll), 1.0);
}

TEST_F(ResampleJob, BadSizesAreRefusedAtLaunchOrFailTheJob) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    // Doubles, as launch takes them, so that NaN, infinity and fractions can be passed. The last
    // case is 65536 x 32768 = 2^31 pixels exactly, the smallest count refused.
    double w, h, cell;
  } cases[] = {
      {"cell 0", 4, 4, 0},
      {"cell -0.5 is 0", 4, 4, -0.5},
      {"width 0", 0, 4, 2},
      {"height -3", 4, -3, 2},
      {"width NaN", kNaN, 4, 2},
      {"cell infinite", 4, 4, INFINITY},
      {"2^31 pixels or more", 65536, 32768, 2},
  };
  for (const auto& e : kAllMethods)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.what);
      TempDir dir;
      put_table(e, dir);
      const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
      const std::vector<uint8_t> picture = positional(4, 4).bytes();
      write_bytes(work, picture);
      const double launched = e.launch(work.c_str(), c.w, c.h, c.cell);
      // Methods differ in where they test the sizes: some refuse the launch and set the poll to
      // -1.0 at once, the others accept it and fail in the job. Either way the work file stays as
      // it was.
      if (e.sizesAtLaunch) {
        EXPECT_EQ(launched, 0.0);
        EXPECT_EQ(e.poll(), -1.0);
      } else {
        EXPECT_EQ(launched, 1.0);
        EXPECT_EQ(poll_to_end(e.poll), -1.0);
      }
      EXPECT_EQ(read_bytes(work), picture);
    }
}

TEST_F(ResampleJob, FractionalSizesAreTruncated) {
  // 3.9 is used as 3: a 3 x 3 picture, one block of cell 3.
  for (const auto& e : kAllMethods) {
    SCOPED_TRACE(e.name);
    TempDir dir;
    put_table(e, dir);
    const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
    write_bytes(work, positional(3, 3).bytes());
    // Rounding would show: a cell of 4 fits no block into 3 x 3, and a width of 4 would ask for 48
    // bytes where the file has 36.
    ASSERT_EQ(e.launch(work.c_str(), 3.9, 3.2, 3.99), 1.0);
    EXPECT_EQ(poll_to_end(e.poll), 1.0);
    EXPECT_EQ(read_bytes(work).size(), 4u);
  }
}

TEST_F(ResampleJob, BadWorkFilesFailAndLeaveTheFileAlone) {
  struct Case {
    const char* what;
    int w, h, cell;
    // The "empty" case takes away 64 bytes, all of a 4 x 4 picture at 4 bytes a pixel.
    std::ptrdiff_t extraBytes;  // added to (or taken from) the picture's bytes
    bool present;
  } cases[] = {
      {"missing", 4, 4, 2, 0, false},
      {"4 bytes short", 4, 4, 2, -4, true},
      {"1 byte short", 4, 4, 2, -1, true},
      {"4 bytes longer", 4, 4, 2, 4, true},
      {"empty", 4, 4, 2, -64, true},
      {"cell wider than the picture", 2, 100, 3, 0, true},
      {"cell taller than the picture", 100, 2, 3, 0, true},
  };
  for (const auto& e : kAllMethods)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.what);
      SetUp();
      TempDir dir;
      put_table(e, dir);
      const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
      std::vector<uint8_t> bytes = positional(c.w, c.h).bytes();
      // The sum is done in signed numbers so that a negative change shortens the file; added bytes
      // are filled with 7.
      bytes.resize(std::size_t(std::ptrdiff_t(bytes.size()) + c.extraBytes), 7);
      if (c.present) write_bytes(work, bytes);
      ASSERT_EQ(e.launch(work.c_str(), c.w, c.h, c.cell), 1.0);
      EXPECT_EQ(poll_to_end(e.poll), -1.0);
      const std::vector<double> trace = trace_of(e.method);
      ASSERT_FALSE(trace.empty());
      // The last entry is the -1.0, so the one before it is the furthest step the job reached; 0.9
      // would mean that all rows had been computed.
      EXPECT_LT(trace[trace.size() - 2], 0.9) << "failed before the result was written";
      if (c.present) {
        EXPECT_EQ(read_bytes(work), bytes);
        EXPECT_EQ(folder_names(dir.path()), expected_names(e));
      } else {
        // The failed job must not create the file it did not find.
        EXPECT_FALSE(fs::exists(work));
      }
    }
}

TEST_F(ResampleJob, WorkPathThatIsNoRegularFileFails) {
  TempDir dir;
  fs::create_directory(dir.file(TAVRIN_RESAMPLE_WORK_FILE));
  for (const auto& e : kAllMethods) {
    SCOPED_TRACE(e.name);
    // With its table in place, a method can fail only because of the work path.
    put_table(e, dir);
    ASSERT_EQ(e.launch(dir.file(TAVRIN_RESAMPLE_WORK_FILE).c_str(), 4, 4, 2), 1.0);
    EXPECT_EQ(poll_to_end(e.poll), -1.0);
    // An empty path is accepted at launch and fails in the job, unlike a null one, which launch
    // refuses.
    ASSERT_EQ(e.launch("", 4, 4, 2), 1.0);
    EXPECT_EQ(poll_to_end(e.poll), -1.0);
  }
  EXPECT_TRUE(fs::is_directory(dir.file(TAVRIN_RESAMPLE_WORK_FILE)));
}

TEST_F(ResampleJob, NullPathIsRefused) {
  for (const auto& e : kAllMethods) {
    EXPECT_EQ(e.launch(nullptr, 4, 4, 2), 0.0) << e.name;
    // Refusing a null path sets the poll to -1.0, whereas a refusal for being busy leaves the
    // running job's value alone.
    EXPECT_EQ(e.poll(), -1.0) << e.name;
  }
}

TEST_F(ResampleJob, BadTablesFailRightAfterTheLaunch) {
  struct Case {
    const char* what;
    // The lowest value of the type is a marker for an empty table, not a number to add.
    std::ptrdiff_t sizeChange;  // bytes added to the exact size
    bool present;
    bool directory;
  } cases[] = {
      {"missing", 0, false, false},      {"one byte short", -1, true, false},
      {"one byte long", 1, true, false}, {"empty", std::numeric_limits<std::ptrdiff_t>::min(), true, false},
      {"a folder", 0, false, true},
  };
  for (const auto& e : kAllMethods) {
    if (e.table == Table::None) continue;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.what);
      // The trace is compared whole below, so it must hold this case's job alone.
      SetUp();
      TempDir dir;
      const std::string tableName = e.table == Table::Lab ? TAVRIN_COLOUR_LAB_TABLE_FILE : TAVRIN_COLOUR_DMC_TABLE_FILE;
      std::vector<uint8_t> table = zero_table(e.table);
      if (c.sizeChange == std::numeric_limits<std::ptrdiff_t>::min())
        table.clear();
      else
        table.resize(std::size_t(std::ptrdiff_t(table.size()) + c.sizeChange), 0);
      if (c.present) write_bytes(dir.file(tableName), table);
      if (c.directory) fs::create_directory(dir.file(tableName));
      const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
      const std::vector<uint8_t> picture = positional(4, 4).bytes();
      write_bytes(work, picture);
      ASSERT_EQ(e.launch(work.c_str(), 4, 4, 2), 1.0);
      EXPECT_EQ(poll_to_end(e.poll), -1.0);
      // No step lies between the launch's 0.01 and the failure: the table is tested before any
      // other progress is reported, and the picture stays untouched.
      EXPECT_EQ(trace_of(e.method), (std::vector<double>{0.01, -1.0}));
      EXPECT_EQ(read_bytes(work), picture);
    }
  }
}

TEST_F(ResampleJob, MethodsWithoutTablesIgnoreBadTables) {
  TempDir dir;
  // Both tables have a wrong size, which would fail any method that reads them.
  write_bytes(dir.file(TAVRIN_COLOUR_LAB_TABLE_FILE), std::vector<uint8_t>(TAVRIN_COLOUR_LAB_TABLE_SIZE - 1, 0));
  write_bytes(dir.file(TAVRIN_COLOUR_DMC_TABLE_FILE), std::vector<uint8_t>(3, 0));
  for (const auto& e : kAllMethods) {
    if (e.table == Table::None) {
      EXPECT_EQ(run_job(e, dir, positional(4, 4), 2).final, 1.0) << e.name;
    }
  }
}

TEST_F(ResampleJob, TablesComeFromTheFolderUpToTheLastSeparator) {
  for (const auto& e : kAllMethods) {
    if (e.table == Table::None) continue;
    SCOPED_TRACE(e.name);
    TempDir dir;
    const std::string tableName = e.table == Table::Lab ? TAVRIN_COLOUR_LAB_TABLE_FILE : TAVRIN_COLOUR_DMC_TABLE_FILE;
    const std::vector<uint8_t> table = zero_table(e.table);
    const std::vector<uint8_t> picture = positional(4, 4).bytes();

    // A folder name holding a backslash, then forward slashes.
    const fs::path mixed = dir.path() / "save\\Temp" / "Resample";
    // To the file system here a backslash is an ordinary character, so "save\Temp" is one folder
    // that contains "Resample".
    fs::create_directories(mixed);
    write_bytes((mixed / tableName).string(), table);
    write_bytes((mixed / TAVRIN_RESAMPLE_WORK_FILE).string(), picture);
    ASSERT_EQ(e.launch((mixed / TAVRIN_RESAMPLE_WORK_FILE).string().c_str(), 4, 4, 2), 1.0);
    EXPECT_EQ(poll_to_end(e.poll), 1.0);

    // A backslash after the last slash ends the folder part.
    const std::string work = dir.file("sub\\" TAVRIN_RESAMPLE_WORK_FILE);
    write_bytes(work, picture);
    // Puts the table where a search that split the path at forward slashes only would find it; the
    // job must still fail.
    write_bytes(dir.file(tableName), table);
    ASSERT_EQ(e.launch(work.c_str(), 4, 4, 2), 1.0);
    EXPECT_EQ(poll_to_end(e.poll), -1.0) << "the table is looked for as \"sub\\" << tableName << "\"";
    // This is a file in the same folder whose name begins with "sub\", not a file in a folder
    // called "sub".
    write_bytes(dir.file("sub\\" + tableName), table);
    ASSERT_EQ(e.launch(work.c_str(), 4, 4, 2), 1.0);
    EXPECT_EQ(poll_to_end(e.poll), 1.0);

    // A bare file name: work file and table in the current folder.
    const fs::path before = fs::current_path();
    const fs::path bare = dir.path() / "bare";
    fs::create_directory(bare);
    write_bytes((bare / tableName).string(), table);
    write_bytes((bare / TAVRIN_RESAMPLE_WORK_FILE).string(), picture);
    // The current folder belongs to the whole process, and the job opens its relative names while
    // it runs. So the job is polled to its end before the old folder is set again, and the checks
    // wait until after that, so that none can leave the test in the wrong folder.
    fs::current_path(bare);
    const double launched = e.launch(TAVRIN_RESAMPLE_WORK_FILE, 4, 4, 2);
    const double final = launched == 1.0 ? poll_to_end(e.poll) : 0.0;
    fs::current_path(before);
    EXPECT_EQ(launched, 1.0);
    EXPECT_EQ(final, 1.0);
    // 4 x 4 with cell 2 gives 2 x 2 pixels of 4 bytes.
    EXPECT_EQ(read_bytes((bare / TAVRIN_RESAMPLE_WORK_FILE).string()).size(), 16u);
  }
}

TEST_F(ResampleJob, ResultReplacesTheWorkFileKeepingItsMode) {
  const Exports& e = exports_of(Method::TopLeft);
  TempDir dir;
  const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
  write_bytes(work, positional(9, 4).bytes());
  ASSERT_EQ(::chmod(work.c_str(), 0640), 0);
  ASSERT_EQ(e.launch(work.c_str(), 9, 4, 4), 1.0);
  ASSERT_EQ(poll_to_end(e.poll), 1.0);
  // 9 x 4 with cell 4 has two blocks, starting at columns 0 and 4; column 8 belongs to none.
  EXPECT_EQ(to_pixels(read_bytes(work)), (std::vector<Rgba>{pos(0, 0), pos(4, 0)}));
  struct stat st {};
  ASSERT_EQ(::stat(work.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ResampleJob, ResultThatCannotBeWrittenFailsAfterItIsComputed) {
  const Exports& e = exports_of(Method::Mean);
  // Held by pointer so that the folder can be removed in the middle of the job.
  auto dir = std::make_unique<TempDir>();
  const fs::path folder = dir->path();
  const std::string work = dir->file(TAVRIN_RESAMPLE_WORK_FILE);
  write_bytes(work, positional(4, 4).bytes());
  // By this step the job has read the work file, so losing the folder spoils only the writing of
  // the result.
  hold(e.method, 0.4);
  ASSERT_EQ(e.launch(work.c_str(), 4, 4, 2), 1.0);
  wait_until_held();
  dir.reset();  // the folder is gone: no temporary file can be made beside the work file
  release();
  EXPECT_EQ(poll_to_end(e.poll), -1.0);
  const std::vector<double> trace = trace_of(e.method);
  // All rows were computed before the failure.
  EXPECT_EQ(trace[trace.size() - 2], 0.9);
  EXPECT_FALSE(fs::exists(folder));
}

// A picture with smooth areas, noise, edges and transparent patches.
Picture busy_picture(int w, int h) {
  Picture p(w, h);
  // A fixed seed gives the same picture on each call, so runs can be compared byte by byte.
  uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap at 2^32. Its low bits repeat
  // soon, so the caller uses the top 8.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t n = next() >> 24;
      Rgba& px = p.at(x, y);
      // A ramp from left to right plus noise of 0 to 15; the sum can reach 269, and the mask wraps
      // it into a byte.
      px.r = uint8_t((x * 255 / w + (n & 15)) & 255);
      px.g = uint8_t(((y / 9) % 2 ? 200 : 40) + (n >> 6));
      px.b = uint8_t((x + y) % 7 == 0 ? 255 : (x * y) & 63);
      // Patches of 13 x 11 pixels are fully transparent in diagonal stripes; elsewhere about a
      // quarter of the pixels get a varying alpha and the rest 255.
      px.a = ((x / 13 + y / 11) % 5 == 0) ? 0 : ((n & 3) == 0 ? uint8_t(n) : 255);
    }
  return p;
}

TEST_F(ResampleJob, ResultDoesNotDependOnTheWorkerCount) {
  const Picture pic = busy_picture(1024, 768);  // enough pixels for four workers
  LabTableBuilder lab;
  // Steps of 4 give 64 values a channel, 262144 entries in all. The results stay within int16_t:
  // the largest is 252 * 30 = 7560.
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int b = 0; b < 256; b += 4)
        lab.set(Rgba{uint8_t(r), uint8_t(g), uint8_t(b), 0}, int16_t(r * 30), int16_t(g * 20 - 2500),
                int16_t(b * 25 - 3000));
  // The masks leave 8 reds, 4 greens and 8 blues, so many colours share a thread and ties are
  // likely.
  ThreadTableBuilder threads;
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int b = 0; b < 256; b += 4)
        threads.set(Rgba{uint8_t(r), uint8_t(g), uint8_t(b), 0},
                    Rgba{uint8_t(r & 0xE0), uint8_t(g & 0xC0), uint8_t(b & 0xE0), 0});
  for (const auto& e : kAllMethods)
    for (int cell : {3, 8}) {
      SCOPED_TRACE(std::string(e.name) + " cell " + std::to_string(cell));
      const std::vector<uint8_t>* table = e.table == Table::Lab      ? &lab.bytes()
                                          : e.table == Table::Thread ? &threads.bytes()
                                                                     : nullptr;
      // Each run replaces its work file with the result, so the two need separate folders.
      TempDir one, many;
      ext::SetProcessorCountForTesting(1, true);
      const JobRun single = run_job(e, one, pic, cell, table);
      ext::SetProcessorCountForTesting(8, true);
      const JobRun parallel = run_job(e, many, pic, cell, table);
      ASSERT_EQ(single.final, 1.0);
      ASSERT_EQ(parallel.final, 1.0);
      EXPECT_EQ(single.file.size(), std::size_t(1024 / cell) * (768 / cell) * 4);
      // Compared as a plain condition, so that a difference does not print hundreds of thousands
      // of bytes.
      EXPECT_TRUE(single.file == parallel.file);
    }
}

// A result of a megabyte or more lives in memory of its own kind (mapped
// whole before the rows are computed): at cells of 1 top-left and mean give
// the picture back, every byte of it.
TEST_F(ResampleJob, ALargeResultIsWrittenWhole) {
  const Picture pic = busy_picture(1024, 256);  // 1 MiB, the least mapped
  for (Method m : {Method::TopLeft, Method::Mean}) {
    const Exports& e = exports_of(m);
    SCOPED_TRACE(e.name);
    TempDir dir;
    // Made opaque because the mean turns a pixel of alpha 0 into an empty one and would lose its
    // colour.
    Picture opaque = pic;
    for (int y = 0; y < opaque.h; ++y)
      for (int x = 0; x < opaque.w; ++x) opaque.at(x, y).a = 255;  // the mean gives stitches alpha 255
    const JobRun run = run_job(e, dir, opaque, 1);
    ASSERT_EQ(run.final, 1.0);
    EXPECT_TRUE(run.file == opaque.bytes());
  }
}

// std::exit runs the destructors of static objects while the job's thread may still be working,
// which std::_Exit would skip. The poll loop waits for 0.4 so that the exit falls among the 40 x
// 40 blocks. The folder is removed by hand because std::exit does not destroy local objects. Code
// 2 means that the launch was refused.
TEST(ResampleExit, JobRunningAtProcessExitDoesNotCrashIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const Exports& e = exports_of(Method::Mode);
        auto dir = std::make_unique<TempDir>();
        const std::string work = dir->file(TAVRIN_RESAMPLE_WORK_FILE);
        write_bytes(work, busy_picture(1200, 1200).bytes());
        if (e.launch(work.c_str(), 1200, 1200, 30) != 1.0) std::_Exit(2);
        while (e.poll() >= 0.0 && e.poll() < 0.4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dir.reset();   // the job holds the picture in memory by now
        std::exit(0);  // while the rows are being computed
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tavrin::test::resample
