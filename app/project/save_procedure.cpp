#include "project/save_procedure.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "project/file_copy.hpp"
#include "rt/files.hpp"

namespace tavrin {

namespace {

void delete_leftovers(const std::string& path) {
  for (const char* leftover : {".tmp", ".bak"})
    if (rt::file_exists(path + leftover)) rt::file_delete(path + leftover);
}

}  // namespace

bool save_project_pieces(const std::vector<std::span<const uint8_t>>& pieces, const std::string& path) {
  delete_leftovers(path);
  // A relative path lies in the save area, as for the runtime's writes.
  const std::string target = !path.empty() && path[0] == '/' ? path : rt::game_save_id() + path;
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return false;
  // The name differs from the runtime's own temporaries (".save" before the
  // counter), so two writers never race for one name.
  static std::atomic<uint64_t> counter{0};
  const std::string temporary =
      folder + "." + name + ".save.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  uint64_t total = 0;
  bool ok = true;
  for (const std::span<const uint8_t>& piece : pieces) {
    ok = ok && write_file_at(fd, total, piece);
    total += piece.size();
  }
  struct stat st {};
  ok = ok && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == total;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace tavrin
