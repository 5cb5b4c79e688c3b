#include "pixels/colour_space/data_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::ext {

DataFileRead ReadDataFile(const std::string& path, std::vector<uint8_t>& out,
                          const std::function<bool(uint64_t size)>& size_ok) {
  out.clear();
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
  ::close(fd);
  if (result != DataFileRead::Ok) out.clear();
  return result;
}

}  // namespace tavrin::ext
