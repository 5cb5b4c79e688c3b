// Only one running copy per user, with real second processes: this test
// program started again in a helper role.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/os.h"
#include "extension/os/helpers.hpp"
#include "support/xvfb.hpp"
#include <X11/Xutil.h>
#include "instance/instance.hpp"
#include "os/main_window.hpp"

extern char** environ;

namespace tavrin::test {
namespace {

constexpr const char* kRoleVariable = "TAVRIN_TEST_INSTANCE_ROLE";

// The helper roles run before the tests would: "second" claims and must be
// ended by the claim; "hold" claims, says "ready" and waits to be killed.
[[maybe_unused]] const bool kIsHelper = [] {
  const char* role = std::getenv(kRoleVariable);
  if (role == nullptr) return false;
  if (std::strcmp(role, "second") == 0) {
    ClaimSingleInstance();
    ::_exit(3);  // the claim returned: this copy believed it was the first
  }
  if (std::strcmp(role, "hold") == 0 && ClaimSingleInstance() == 1) {
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) ::_exit(5);
    for (;;) ::pause();
  }
  ::_exit(4);
}();

// Starts this program in a helper role; its standard output is a pipe.
struct Helper {
  pid_t pid = -1;
  int out = -1;

  explicit Helper(const char* role) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(std::string(kRoleVariable) + "=" + role);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out = fds[0];
  }
  ~Helper() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      wait();
    }
    if (out >= 0) ::close(out);
  }

  // Waits for the helper to end; its exit code, or -1 when it did not exit.
  int wait() {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, 0);
    pid = -1;
    return r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool said_ready() {
    std::string got;
    while (got.size() < 6) {
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
      char c;
      if (::read(out, &c, 1) != 1) return false;
      got += c;
    }
    return got == "ready\n";
  }
};

class SingleInstance : public testing::Test {
 protected:
  void TearDown() override { ext::os::ReleaseSingleInstanceForTesting(); }
  RuntimeDir runtime_;
};

TEST_F(SingleInstance, SecondCopyRaisesTheFirstWindowAndEnds) {
  TAVRIN_START_XVFB(server);
  TestDisplay test;
  ASSERT_NE(test.dpy(), nullptr);
  const Window main = test.window(10, 10, 200, 200, 0x808080);
  const Window other = test.window(20, 20, 200, 200, 0x404040);
  // "Minimised" as a window manager leaves it: unmapped and iconic.
  XUnmapWindow(test.dpy(), main);
  const Atom wmState = XInternAtom(test.dpy(), "WM_STATE", False);
  long iconic[2] = {IconicState, 0};
  XChangeProperty(test.dpy(), main, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(iconic),
                  2);
  XSelectInput(test.dpy(), test.root(), SubstructureNotifyMask);
  XSync(test.dpy(), False);

  ASSERT_EQ(ClaimSingleInstance(), 1);
  const std::string handle = TestDisplay::handle_text(main);
  EXPECT_EQ(IsWindowMinimized(handle.c_str()), 1);  // the program names its window

  Helper second("second");
  ASSERT_GT(second.pid, 0);
  EXPECT_EQ(second.wait(), 0);

  // The first copy mapped and raised its window and asked for activation.
  XWindowAttributes attrs{};
  ASSERT_NE(XGetWindowAttributes(test.dpy(), main, &attrs), 0);
  EXPECT_EQ(attrs.map_state, IsViewable);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  XQueryTree(test.dpy(), test.root(), &root, &parent, &children, &n);
  std::vector<Window> order(children, children + n);
  if (children != nullptr) XFree(children);
  const auto mainAt = std::find(order.begin(), order.end(), main);
  const auto otherAt = std::find(order.begin(), order.end(), other);
  EXPECT_TRUE(mainAt > otherAt) << "the raised window is above the other";
  bool activation = false;
  const Atom active = XInternAtom(test.dpy(), "_NET_ACTIVE_WINDOW", False);
  while (XPending(test.dpy()) > 0) {
    XEvent e;
    XNextEvent(test.dpy(), &e);
    if (e.type == ClientMessage && e.xclient.message_type == active && e.xclient.window == main &&
        e.xclient.data.l[0] == 1)
      activation = true;
  }
  EXPECT_TRUE(activation);

  // The first copy asking again still finds itself the only one.
  EXPECT_EQ(ClaimSingleInstance(), 1);
}

TEST_F(SingleInstance, SecondCopyEndsWithoutADisplay) {
  ::unsetenv("DISPLAY");
  ASSERT_EQ(ClaimSingleInstance(), 1);
  Helper second("second");
  ASSERT_GT(second.pid, 0);
  EXPECT_EQ(second.wait(), 0);
}

TEST_F(SingleInstance, CrashedCopyNeverBlocksAStart) {
  ::unsetenv("DISPLAY");
  {
    Helper holder("hold");
    ASSERT_GT(holder.pid, 0);
    ASSERT_TRUE(holder.said_ready());
    // While it runs, every other copy ends.
    Helper second("second");
    EXPECT_EQ(second.wait(), 0);
    // Killed: its lock file and socket stay behind.
    ::kill(holder.pid, SIGKILL);
    EXPECT_EQ(holder.wait(), -1);
  }
  EXPECT_TRUE(std::filesystem::exists(runtime_.private_dir() + "Tavrin_SingleInstance.lock"));
  EXPECT_TRUE(std::filesystem::exists(runtime_.private_dir() + "Tavrin_SingleInstance.sock"));
  EXPECT_EQ(ClaimSingleInstance(), 1);
  // This copy now answers later copies itself.
  Helper second("second");
  EXPECT_EQ(second.wait(), 0);
}

TEST(InstanceClaim, LockAndRaiseRequests) {
  RuntimeDir runtime;
  const std::string folder = runtime.path() + "/";
  using Result = platform::instance::InstanceClaim::Result;
  std::atomic<int> raises{0};
  EXPECT_FALSE(platform::instance::request_raise(folder, "app", 500)) << "nobody listens yet";
  {
    platform::instance::InstanceClaim first;
    ASSERT_EQ(first.claim(folder, "app", [&] { ++raises; }), Result::first);
    EXPECT_TRUE(first.listening());
    platform::instance::InstanceClaim second;
    EXPECT_EQ(second.claim(folder, "app", nullptr), Result::other_running);
    platform::instance::InstanceClaim otherName;
    EXPECT_EQ(otherName.claim(folder, "other", nullptr), Result::first);
    EXPECT_TRUE(platform::instance::request_raise(folder, "app", 2000));
    EXPECT_TRUE(platform::instance::request_raise(folder, "app", 2000));
    EXPECT_EQ(raises.load(), 2);
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "app.sock"));
  EXPECT_FALSE(platform::instance::request_raise(folder, "app", 500));
  platform::instance::InstanceClaim again;
  EXPECT_EQ(again.claim(folder, "app", nullptr), Result::first);
  // No usable folder counts as being the first.
  platform::instance::InstanceClaim nowhere;
  EXPECT_EQ(nowhere.claim("", "app", nullptr), Result::first);
}

}  // namespace
}  // namespace tavrin::test
