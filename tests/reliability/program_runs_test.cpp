// The program itself, run headless in a private save area: hostile files
// never hang it or trap it in safe mode, and an unhandled error ends a
// scripted run with a failing exit code and the error on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "reliability_support.hpp"
#include "runtime/core/temp_dir.hpp"
#include "shell/crash_log.hpp"
#include "shell/settings.hpp"

namespace tavrin {
namespace {

using namespace reliability;

struct RunResult {
  int exit_code = -1;
  std::string err;
};

// A hang ends the run after four minutes (exit code 124).
RunResult run_program(const TempDir& area, const std::string& extra_env = "") {
  const std::string err_file = area / "stderr.txt";
  const std::string cmd = "cd / && " + extra_env + " TAVRIN_HEADLESS_FRAMES=3 TAVRIN_SAVE_AREA='" + area.path() +
                          "' XDG_DATA_HOME='" + area.path() + "xdg' timeout 240 '" + TAVRIN_BIN_DIR +
                          "/Tavrin' >/dev/null 2>'" + err_file + "'";
  int status = std::system(cmd.c_str());
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = TempDir::read(err_file);
  return r;
}

TEST(ProgramRuns, AnUnhandledErrorEndsAHeadlessRunWithAFailingExitCode) {
  TempDir area;
  RunResult r = run_program(area, "TAVRIN_TEST_RAISE='a planted test error'");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("a planted test error"), std::string::npos) << r.err;
}

TEST(ProgramRuns, HostileSettingsAndCrashLogNeverHangOrLoop) {
  TempDir area;
  plant(Hostile::huge_sparse_file, area / kCrashLogFile);
  plant(Hostile::fifo, area / kSettingsFile);
  std::filesystem::create_directories(area / "Debugger");
  TempDir::write(area / "Debugger/log.txt", "from the last run");

  // Safe mode, which keeps the debug files; the unreadable log goes aside.
  RunResult first = run_program(area);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(exists_as_entry(area / "Debugger/log.txt"));
  EXPECT_FALSE(exists_as_entry(area / kCrashLogFile));
  EXPECT_TRUE(exists_as_entry(area / kCrashLogUnreadableFile));

  // So the next start is a normal one (it empties Debugger), FIFO settings and all.
  RunResult second = run_program(area);
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_FALSE(exists_as_entry(area / "Debugger/log.txt"));
}

}  // namespace
}  // namespace tavrin
