#include "pixels/colour_space/data_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::ext {

namespace {

FileIdentity identity_of(const struct stat& st) noexcept {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<uint64_t>(st.st_size);
  id.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  id.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  id.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
  id.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
  return id;
}

DataFileRead read_data_file(const std::string& path, std::vector<uint8_t>& out,
                            const std::function<bool(uint64_t size)>& size_ok, FileIdentity* held, bool& unchanged) {
  out.clear();
  unchanged = false;
  // Non-blocking so that a pipe planted under the name cannot stall the call.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DataFileRead::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return DataFileRead::CannotOpen;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (!size_ok(size)) {
    ::close(fd);
    return DataFileRead::BadSize;
  }
  if (held != nullptr && *held == identity_of(st)) {
    ::close(fd);
    unchanged = true;
    return DataFileRead::Ok;
  }
  DataFileRead result = DataFileRead::Ok;
  try {
    out.resize(size);
    uint64_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(fd, out.data() + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<uint64_t>(got);
    }
    if (done != size) result = DataFileRead::ReadFailed;
  } catch (...) {
    result = DataFileRead::ReadFailed;
  }
  if (result == DataFileRead::Ok && held != nullptr) {
    // A file written to while it was read is not taken as held: the next
    // call reads it again.
    struct stat after {};
    const bool same = ::fstat(fd, &after) == 0 && identity_of(after) == identity_of(st);
    *held = same ? identity_of(st) : FileIdentity{};
  }
  ::close(fd);
  if (result != DataFileRead::Ok) out.clear();
  return result;
}

}  // namespace

DataFileRead ReadDataFile(const std::string& path, std::vector<uint8_t>& out,
                          const std::function<bool(uint64_t size)>& size_ok) {
  bool unchanged = false;
  return read_data_file(path, out, size_ok, nullptr, unchanged);
}

DataFileRead ReadDataFileUnlessHeld(const std::string& path, std::vector<uint8_t>& out,
                                    const std::function<bool(uint64_t size)>& size_ok, FileIdentity& held,
                                    bool& unchanged) {
  return read_data_file(path, out, size_ok, &held, unchanged);
}

}  // namespace tavrin::ext
