/*
 * Finds the own executable, waits for other processes, starts programs and lists the paths other
 * processes hold, using /proc, pidfds and posix_spawn. A ProcessHandle owns one descriptor, which
 * open fills, wait polls and the destructor closes. The scan passes over whatever it cannot read
 * about a process, so only a failure to open /proc itself is reported.
 */
#include "process/process.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace tavrin::platform::proc {
namespace {

std::string read_link(const std::string& path) {
  std::string buffer(PATH_MAX, '\0');
  ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // readlink neither terminates the text nor reports truncation, so a completely filled buffer
  // counts as a failure.
  if (n < 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

bool all_digits(const char* s) {
  // An empty name would otherwise pass the loop and count as a number.
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// A path the kernel shows for a file that has been removed carries this mark.
bool is_live_path(const std::string& path) {
  static const std::string deleted = " (deleted)";
  // Sockets and pipes show up as names such as "socket:[123]", without a leading slash.
  if (path.empty() || path[0] != '/') return false;
  return !(path.size() >= deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0);
}

}  // namespace

std::string own_program_path() { return read_link("/proc/self/exe"); }

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

int ProcessHandle::open(std::uint32_t pid) {
  // pid_t is signed, so a larger id would turn negative in the cast below.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return EINVAL;
  // A pidfd stays tied to this one process, even if its id is later reused.
  long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (fd < 0) return errno;
  fd_ = static_cast<int>(fd);
  return 0;
}

ProcessHandle::Wait ProcessHandle::wait(int timeout_ms, int& error) const {
  error = 0;
  // A pidfd becomes readable when its process ends, child or not. poll ignores a negative
  // descriptor, so a handle that was never opened cannot report an end.
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeout_ms);
    if (r > 0) return Wait::ended;
    if (r == 0) return Wait::timed_out;
    if (errno == EINTR) continue;
    error = errno;
    return Wait::failed;
  }
}

int start_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& working_folder) {
  return start_program(program, args, working_folder, StartOptions{});
}

int start_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& working_folder, const StartOptions& options) {
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the spawn call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (int err = posix_spawn_file_actions_init(&actions); err != 0) return err;
  int err = posix_spawnattr_init(&attr);
  // Each step runs only if those before it succeeded, so err keeps the first failure; attr is
  // destroyed only if it was initialised.
  if (err == 0) {
    // The folder changes in the child before the program is executed, so a relative program path
    // is resolved from working_folder.
    err = posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    if (err == 0 && options.close_other_files) err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The program starts with every signal at its default and none blocked,
    // whatever this process ignores.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &all);
    if (err == 0) err = posix_spawnattr_setsigmask(&attr, &none);
    // The signal sets above take effect only through their flags.
    if (err == 0)
      err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (err == 0) {
      pid_t pid = 0;
      err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

int scan_held_paths(std::vector<HeldPath>& out) {
  out.clear();
  DIR* procs = ::opendir("/proc");
  if (procs == nullptr) return errno;
  const int self = static_cast<int>(::getpid());
  while (dirent* e = ::readdir(procs)) {
    if (!all_digits(e->d_name)) continue;
    int pid = std::atoi(e->d_name);
    if (pid == self) continue;
    std::string base = std::string("/proc/") + e->d_name;
    std::string name;
    {
      // The process may end during the scan; name then stays empty. The kernel cuts comm to 15
      // characters.
      std::ifstream comm(base + "/comm");
      std::getline(comm, name);
    }
    // Nothing is merged across sources: a file both open and mapped by one process is entered
    // twice.
    auto add = [&](const std::string& path) {
      if (is_live_path(path)) out.push_back({pid, name, path});
    };
    add(read_link(base + "/cwd"));
    if (DIR* fds = ::opendir((base + "/fd").c_str())) {
      while (dirent* f = ::readdir(fds)) {
        if (all_digits(f->d_name)) add(read_link(base + "/fd/" + f->d_name));
      }
      ::closedir(fds);
    }
    std::ifstream maps(base + "/maps");
    std::string line;
    std::string last;
    while (std::getline(maps, line)) {
      // address perms offset dev inode path: the path starts at the first '/'.
      size_t slash = line.find('/');
      // Anonymous memory, [heap] and [stack] have no path.
      if (slash == std::string::npos) continue;
      std::string path = line.substr(slash);
      if (path == last) continue;  // one entry per consecutive run of mappings
      last = path;
      add(path);
    }
  }
  ::closedir(procs);
  return 0;
}

}  // namespace tavrin::platform::proc
