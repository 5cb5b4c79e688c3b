#include "fileio.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <fcntl.h>
#include <csignal>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

// Opens a regular file of at most max_size bytes for reading; -1 with the
// reason in `error` otherwise. `st` is the file's status.
int open_limited(const std::string& path, uint64_t max_size, bool follow_links, struct stat& st, FileReadError& error) {
  // Non-blocking, so that opening a FIFO or a device cannot wait forever.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    error = errno == ENOENT || errno == ENOTDIR ? FileReadError::missing
            : errno == ELOOP                    ? FileReadError::not_a_file
                                                : FileReadError::unreadable;
    return -1;
  }
  error = FileReadError::none;
  if (::fstat(fd, &st) != 0) {
    error = FileReadError::unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    error = FileReadError::not_a_file;
  } else if (static_cast<uint64_t>(st.st_size) > max_size) {
    error = FileReadError::too_large;
  }
  if (error != FileReadError::none) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The rest of the open file fd (st_size bytes when it does not change) into
// `bytes` (any vector of bytes), within max_size; on failure `bytes` is left
// empty.
template <class Bytes>
FileReadError read_open(int fd, const struct stat& st, uint64_t max_size, Bytes& bytes) {
  FileReadError error = FileReadError::none;
  try {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
      if (got == bytes.size()) {
        // The file may have grown since fstat: read on, within the limit.
        if (bytes.size() >= max_size) {
          uint8_t probe;
          ssize_t n = ::read(fd, &probe, 1);
          if (n < 0 && errno == EINTR) continue;
          if (n > 0) error = FileReadError::too_large;
          if (n < 0) error = FileReadError::unreadable;
          break;
        }
        bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(max_size, bytes.size() + 65536)));
      }
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = FileReadError::unreadable;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  } catch (const std::bad_alloc&) {
    error = FileReadError::too_large;
  } catch (const std::length_error&) {
    error = FileReadError::too_large;
  }
  if (error != FileReadError::none) Bytes().swap(bytes);
  return error;
}

// The whole of a regular file of at most max_size bytes into `bytes`; on
// failure `bytes` is left empty.
template <class Bytes>
FileReadError read_limited(const std::string& path, uint64_t max_size, bool follow_links, Bytes& bytes) {
  struct stat st {};
  FileReadError error = FileReadError::none;
  const int fd = open_limited(path, max_size, follow_links, st, error);
  if (fd < 0) return error;
  error = read_open(fd, st, max_size, bytes);
  ::close(fd);
  return error;
}

// Maps the open file into a block that becomes `bytes`, once nothing else
// can change the file: it has no other name, no one has it open for writing
// (a read lease is granted only then), and its name is removed, after which
// no new writer can reach it. False when any step fails (the caller reads
// the file instead); `removed` tells whether its name is gone.
bool map_taken_file(int fd, const struct stat& st, const std::string& path, detail::ZeroedVector<uint8_t>& bytes,
                    bool& removed) {
  using detail::KeptBlocks;
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size < KeptBlocks::kMinBytes || st.st_nlink != 1) return false;
  // A lease broken by a writer's open signals its holder: SIGURG, which is
  // ignored, not SIGIO, which would end the program.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return false;
  void* block = KeptBlocks::instance().map_file(fd, size);
  removed = block != nullptr && ::unlink(path.c_str()) == 0;
  struct stat now {};
  const bool sole = removed && ::fstat(fd, &now) == 0 && now.st_nlink == 0 && now.st_size == st.st_size;
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  const auto drop = [&] { KeptBlocks::instance().unmap_file(block, size); };
  if (!sole) {
    if (block != nullptr) drop();
    return false;
  }
  detail::ZeroedVector<uint8_t>().swap(bytes);
  detail::adopted_block() = {block, size};
  try {
    bytes.resize(size);  // a fresh vector's one allocation of size bytes takes the block
  } catch (const std::bad_alloc&) {
  }
  if (detail::adopted_block().p == nullptr) return true;
  detail::adopted_block() = {};
  drop();
  detail::ZeroedVector<uint8_t>().swap(bytes);
  return false;
}

}  // namespace

FileRead file_read_limited(const std::string& path, uint64_t max_size, bool follow_links) {
  FileRead r;
  r.error = read_limited(path, max_size, follow_links, r.bytes);
  return r;
}

namespace detail {

FileReadError read_file_into_block(const std::string& path, uint64_t max_size, ZeroedVector<uint8_t>& bytes) {
  return read_limited(path, max_size, false, bytes);
}

FileReadError take_file_into_block(const std::string& path, uint64_t max_size, ZeroedVector<uint8_t>& bytes) {
  struct stat st {};
  FileReadError error = FileReadError::none;
  const int fd = open_limited(path, max_size, false, st, error);
  if (fd < 0) return error;
  bool removed = false;
  if (!map_taken_file(fd, st, path, bytes, removed)) {
    error = read_open(fd, st, max_size, bytes);
    if (error == FileReadError::none && !removed) ::unlink(path.c_str());
  }
  ::close(fd);
  return error;
}

}  // namespace detail

const char* file_read_error_text(FileReadError e) {
  switch (e) {
    case FileReadError::none: return "read";
    case FileReadError::missing: return "missing";
    case FileReadError::not_a_file: return "not a regular file";
    case FileReadError::too_large: return "too large";
    case FileReadError::unreadable: return "unreadable";
  }
  return "unreadable";
}

}  // namespace rt

namespace rt::detail {

std::string temporary_name_for(const std::string& path) {
  static std::atomic<uint64_t> counter{0};
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool is_temporary_name(const std::string& name) {
  auto digits = [&](std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  if (name.size() < 2 || name[0] != '.') return false;
  std::size_t tmp = name.rfind(".tmp-");
  if (tmp == std::string::npos || tmp < 2) return false;
  std::size_t dash = name.find('-', tmp + 5);
  return dash != std::string::npos && digits(tmp + 5, dash) && digits(dash + 1, name.size());
}

bool write_file_atomic(const std::string& path, const void* data, std::size_t size) {
  std::string tmp = temporary_name_for(path);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  bool ok = true;
  while (size > 0) {
    // At most 1 MiB a call: the page cache takes one write of many MiB in
    // 2 MiB folios, whose allocation costs several times the copy here.
    ssize_t n = ::write(fd, p, std::min<std::size_t>(size, std::size_t{1} << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, uint64_t max_size) {
  FileRead r = file_read_limited(path, max_size, true);
  if (!r) return std::nullopt;
  return std::move(r.bytes);
}

}  // namespace rt::detail
