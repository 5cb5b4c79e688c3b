// Child processes started with an argument vector, never through a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <thread>

#include "internal.hpp"

// Runs child programs with posix_spawnp. start() wires the child's standard input and output, and
// wait_for() collects its exit status. run_child() blocks its caller until the child ends and
// lists the pid in children meanwhile, so that stop_children(), called from another thread, can
// signal it. spawn_detached() returns at once and leaves the waiting to a thread of its own.
extern char** environ;

namespace rt::detail {
namespace {

std::mutex children_mutex;
std::set<pid_t> children;

// The pointers borrow from program and args, so both must outlive the result. "ls" with {"-l"}
// gives {"ls", "-l", nullptr}; the null marks the end for exec.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

pid_t start(const std::string& program, const std::vector<std::string>& args, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int devnull_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The duplicates made in the child lack close-on-exec, so 0 and 1 survive the exec while the
  // descriptors they came from close.
  if (devnull_in >= 0) posix_spawn_file_actions_adddup2(&actions, devnull_in, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  std::vector<char*> argv = argv_of(program, args);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (devnull_in >= 0) ::close(devnull_in);
  return rc == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<ChildResult> run_child(const std::string& program, const std::vector<std::string>& args,
                                     bool capture_output) {
  int pipe_fds[2] = {-1, -1};
  if (capture_output && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  pid_t pid = start(program, args, pipe_fds[1]);
  // The parent must drop its write end first, or the read loop below would never see end of file.
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (pid < 0) {
    if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
    return std::nullopt;
  }
  {
    std::lock_guard lock(children_mutex);
    children.insert(pid);
  }
  ChildResult result;
  if (pipe_fds[0] >= 0) {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
  }
  // Waiting comes after draining: a child blocked on a full pipe would never exit.
  result.exit_status = wait_for(pid);
  {
    std::lock_guard lock(children_mutex);
    children.erase(pid);
  }
  return result;
}

// The pid is not put in children, so stop_children() does not signal it.
bool spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  pid_t pid = start(program, args, -1);
  if (pid < 0) return false;
  // Reap it whenever it ends.
  std::thread([pid] { wait_for(pid); }).detach();
  return true;
}

void stop_children() {
  std::lock_guard lock(children_mutex);
  for (pid_t pid : children) ::kill(pid, SIGTERM);
}

}  // namespace rt::detail
