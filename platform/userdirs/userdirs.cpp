/*
 * Chooses a private per-user folder and opens files for writing that only their owner can access
 * when newly created. Both candidate folders must pass ensure_private_dir, and the two open
 * functions share open_private's flags.
 */
#include "userdirs/userdirs.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::platform {
namespace {

// Makes dir (one level) if needed and checks that it is a private folder of ours.
bool ensure_private_dir(const std::string& dir) {
  // An existing folder is no failure here; the checks below judge it.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat looks at a link itself, which then fails the folder test.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != ::getuid()) return false;
  // Mode 0750 leaves 0050 here and is refused.
  if ((st.st_mode & 0077) != 0) return false;
  return true;
}

}  // namespace

std::string private_temp_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string dir = std::string(runtime) + "/Tavrin";
    if (ensure_private_dir(dir)) return dir + "/";
  }
  std::string dir = "/tmp/tavrin-" + std::to_string(::getuid());
  if (ensure_private_dir(dir)) return dir + "/";
  return {};
}

namespace {

int open_private(const std::string& path, int how) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | how, 0600);
}

}  // namespace

int open_private_in_place(const std::string& path) { return open_private(path, 0); }

std::FILE* open_private_file(const std::string& path, bool append) {
  int fd = open_private(path, append ? O_APPEND : O_TRUNC);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, append ? "a" : "w");
  // On success the stream owns fd; on failure it must be closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace tavrin::platform
