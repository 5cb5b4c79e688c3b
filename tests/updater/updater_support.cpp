/*
 * Gives tests temporary files, child processes to observe, and captured runs of a real program.
 * FileHolder and Sleeper fork in the constructor and kill and reap the child in the destructor, so
 * the pid cannot be reused while the object lives. run_program sends both output streams to
 * temporary files, waits for the child and reads them back with read_file into a RunResult.
 * has_line and has_prefix then search the list that texts cuts from that output.
 */
#include "updater_support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace updater_test {

namespace stdfs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/tavrin-updater-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy,
  // and path_ is read back from it.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders a test made unwritable get their rights back first.
  for (auto it = stdfs::recursive_directory_iterator(path_, ec); !ec && it != stdfs::recursive_directory_iterator();
       it.increment(ec)) {
    // is_directory follows links, so without the link test a link to an outside folder would have
    // its target's mode changed. The rights come back before increment opens the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  stdfs::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& text, unsigned mode) {
  // The temporary stream closes at the end of this statement, so the text is written before chmod,
  // which sets the mode regardless of the umask.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string& path) { stdfs::create_directories(path); }

unsigned file_mode(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::map<std::string, std::string> tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(folder, ec); !ec && it != stdfs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = stdfs::relative(it->path(), folder).string();
    // Links are tested first because is_regular_file follows them; folders get no entry.
    if (it->is_symlink())
      out[rel] = "-> " + stdfs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      out[rel] = read_file(it->path());
  }
  return out;
}

FileHolder::FileHolder(const std::string& path, const std::string& name) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_NAME, name.c_str());
    int fd = ::open(path.c_str(), O_RDONLY);
    char c = fd >= 0 ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) ::pause();
  }
  char c = 0;
  // Blocks until the child reports on its open, so the file is already held when the constructor
  // returns.
  if (::read(ready[0], &c, 1) != 1 || c != 'y') ADD_FAILURE() << "holder could not open " << path;
  ::close(ready[0]);
  ::close(ready[1]);
}

FileHolder::~FileHolder() {
  // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
  // reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

Sleeper::Sleeper(int ms) {
  pid_ = ::fork();
  if (pid_ == 0) {
    if (ms < 0)
      for (;;) ::pause();
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    _exit(0);
  }
}

Sleeper::~Sleeper() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

int ended_process_id() {
  pid_t pid = ::fork();
  if (pid == 0) _exit(0);
  ::waitpid(pid, nullptr, 0);
  // The child is already reaped here, so the id names no process unless the system reuses it.
  return pid;
}

std::vector<std::string> RunResult::texts() const {
  std::vector<std::string> out;
  std::stringstream lines(this->out);
  std::string line;
  // In "[12:34:56.789] Done" index 13 is ']' and 14 the space, which leaves "Done"; lines without
  // a stamp are dropped.
  while (std::getline(lines, line)) {
    // "[HH:MM:SS.mmm] " is 15 characters.
    if (line.size() >= 15 && line[0] == '[' && line[13] == ']' && line[14] == ' ') out.push_back(line.substr(15));
  }
  return out;
}

bool RunResult::has_line(const std::string& text) const {
  for (const std::string& t : texts())
    if (t == text) return true;
  return false;
}

bool RunResult::has_prefix(const std::string& text) const {
  for (const std::string& t : texts())
    if (t.rfind(text, 0) == 0) return true;
  return false;
}

RunResult run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      bool closed_output) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    size_t eq = entry.find('=');
    // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives A and "b=c".
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  merged.erase("DISPLAY");
  merged.erase("WAYLAND_DISPLAY");
  for (const auto& [k, v] : env) {
    if (v.empty())
      merged.erase(k);
    else
      merged[k] = v;
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : merged) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers aim into env_text, so it must not grow from here on: a reallocation could leave
  // them dangling.
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  char out_name[] = "/tmp/tavrin-updater-out-XXXXXX";
  char err_name[] = "/tmp/tavrin-updater-err-XXXXXX";
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  RunResult result;
  int broken[2] = {-1, -1};
  // With the reader closed and the pipe put in place of the output file, the child's writes to
  // standard output fail.
  if (closed_output && ::pipe(broken) == 0) {
    ::close(broken[0]);
    ::dup2(broken[1], out_fd);
    ::close(broken[1]);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 137; a failed execve gives 127.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(out_fd);
  ::close(err_fd);
  result.out = closed_output ? std::string() : read_file(out_name);
  result.err = read_file(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
  return result;
}

}  // namespace updater_test
