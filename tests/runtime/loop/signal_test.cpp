// Fatal signals leave a short record and end the process by the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rt/crash.hpp"

namespace fs = std::filesystem;

namespace {

// Forks a child for each signal, which installs the handlers, enters two nested script scopes and
// raises the signal. The parent waits for it, then checks that the signal itself ended the child
// and that the record names the signal and both scripts, innermost first.
TEST(FatalSignal, WritesARecordAndEndsByTheSignal) {
  struct Case {
    int sig;
    const char* name;
  };
  for (Case c : {Case{SIGSEGV, "SIGSEGV"}, Case{SIGABRT, "SIGABRT"}, Case{SIGFPE, "SIGFPE"}}) {
    SCOPED_TRACE(c.name);
    fs::path record = fs::temp_directory_path() / ("rt_fatal_" + std::to_string(::getpid()) + "_" + c.name);
    fs::remove(record);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rt::install_fatal_signal_handlers(record.string());
      RT_SCRIPT("outer_script");
      RT_SCRIPT("crashing_script");
      ::raise(c.sig);
      // Reached only if raise returns; the child then exits normally and the parent's WIFSIGNALED
      // check fails, without the child running on into the test framework.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.sig);
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find(std::string("FATAL ERROR: ") + c.name), std::string::npos) << text;
    size_t inner = text.find("in crashing_script"), outer = text.find("in outer_script");
    EXPECT_NE(inner, std::string::npos) << text;
    EXPECT_LT(inner, outer);
    fs::remove(record);
  }
}

}  // namespace
