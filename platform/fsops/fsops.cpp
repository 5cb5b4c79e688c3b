/*
 * Wraps POSIX file calls as steps for moving folder trees, each acting on one path and reporting
 * failure as an errno value. A caller walks a tree by listing a folder, then picks the matching
 * copy or remove call from each entry's kind. No state is kept between calls. Descriptors sit in a
 * small owner class that closes them on early returns, and an errno is read into the return value
 * before that close can change it.
 */
#include "fsops/fsops.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavrin::platform::fs {
namespace {

Kind kind_from_mode(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::directory;
  if (S_ISREG(mode)) return Kind::file;
  if (S_ISLNK(mode)) return Kind::symlink;
  return Kind::other;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Gives up ownership, so the destructor no longer closes the descriptor; needed where closedir
  // or an explicit close will do it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Clears the way for a new file or link at `to`: removes a file or link there.
int clear_target(const std::string& to) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISREG(st.st_mode)) {
    // A target of mode 0444 becomes 0644, since opening it for writing would otherwise be refused
    // to its owner. The result is not checked: the open in copy_file decides.
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(to.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return 0;  // overwritten in place
  }
  return ::unlink(to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Any lstat failure gives Kind::missing, a denied search of a parent folder included, so only *err
// == ENOENT tells that the path is really absent.
Kind kind_of(const std::string& path, int* err) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (err != nullptr) *err = errno;
    return Kind::missing;
  }
  if (err != nullptr) *err = 0;
  return kind_from_mode(st.st_mode);
}

int list_folder(const std::string& path, std::vector<Entry>& out) {
  out.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  DIR* dir = ::fdopendir(fd.get());
  if (dir == nullptr) return errno;
  // The DIR now owns the descriptor and closedir closes it; dfd stays usable for fstatat until
  // then.
  int dfd = fd.release();
  int result = 0;
  for (;;) {
    // readdir returns null both at the end and on error; only an errno cleared beforehand tells
    // them apart. After an error the entries read so far stay in out.
    errno = 0;
    dirent* e = ::readdir(dir);
    if (e == nullptr) {
      result = errno;
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    Kind kind = Kind::missing;
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) kind = kind_from_mode(st.st_mode);
    if (kind == Kind::missing) continue;  // gone since it was listed
    out.push_back({std::move(name), kind});
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return result;
}

int make_folder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int copy_file(const std::string& from, const std::string& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));  // a FIFO cannot stall it
  if (in.get() < 0) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (int err = clear_target(to); err != 0) return err;
  // The mode 0600 applies only to a newly created file and keeps its contents private until the
  // final bits are set.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    // write may take fewer bytes than asked, so the rest of the buffer is offered again from
    // `done`.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
  // Set after the last write, because writing can clear the set-user-ID and set-group-ID bits on
  // Linux.
  if (::fchmod(out.get(), st.st_mode & 07777) != 0) return errno;
  // Closed by hand because close can report a delayed write error, which the destructor would
  // drop.
  int fd = out.release();
  return ::close(fd) == 0 ? 0 : errno;
}

int copy_symlink(const std::string& from, const std::string& to) {
  std::string target(4096, '\0');
  ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
  if (n < 0) return errno;
  // readlink cuts a long target without an error, so a full buffer counts as too long: 4095 bytes
  // is the longest target accepted.
  if (static_cast<size_t>(n) >= target.size()) return ENAMETOOLONG;
  target.resize(static_cast<size_t>(n));
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (::unlink(to.c_str()) != 0) return errno;
  }
  return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int remove_folder(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

int make_folder_owner_writable(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  mode_t wanted = (st.st_mode & 07777) | S_IRWXU;
  // With the rights already there, no fchmod is made, which would fail for a user who is not the
  // owner. A mode of 0555 becomes 0755.
  if (wanted == (st.st_mode & 07777)) return 0;
  return ::fchmod(fd.get(), wanted) == 0 ? 0 : errno;
}

int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace flag: check, then rename.
  struct stat st {};
  // Plain rename would silently replace an existing file or empty folder, hence the check.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int free_space(const std::string& path, std::uint64_t& bytes) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return errno;
  // f_bavail counts units of f_frsize bytes: 1000 units of 4096 give 4096000. Both are widened
  // before multiplying so the product is formed in 64 bits.
  bytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
  return 0;
}

int sync_volume(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  return ::syncfs(fd.get()) == 0 ? 0 : errno;
}

}  // namespace tavrin::platform::fs
