// Unpacking zip archives with libzip, refusing entries that could write
// outside the target folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>

#include "rt/http.hpp"
#include "internal.hpp"

namespace rt {
namespace {

constexpr uint64_t kMaxTotal = uint64_t(4) << 30;

std::vector<std::string>& last_files() {
  static std::vector<std::string> files;
  return files;
}

struct Entry {
  zip_uint64_t index;
  std::vector<std::string> parts;
  bool directory;
};

// Splits an entry name into path steps; false when the name is unsafe.
bool safe_parts(std::string name, std::vector<std::string>& parts) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty() || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string step = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (step == "..") return false;
    if (!step.empty() && step != ".") parts.push_back(step);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return !parts.empty();
}

bool is_link(zip_t* za, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
}

// File mode for an unpacked file: 0755 when the archive marks it executable
// for anyone (Unix attributes), else 0644. Other bits (set-id, sticky, write
// for others) are never taken from the archive.
mode_t file_mode(zip_t* za, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0) return 0644;
  if (opsys != ZIP_OPSYS_UNIX) return 0644;
  return ((attr >> 16) & 0111) != 0 ? 0755 : 0644;
}

// Makes each folder step below root, refusing a step that exists as
// anything but a real folder (a link, for one).
bool make_folders(const std::string& root, const std::vector<std::string>& steps, size_t count, std::string& path) {
  path = root;
  for (size_t k = 0; k < count; ++k) {
    path += "/" + steps[k];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(path.c_str(), 0755) != 0) {
      return false;
    }
  }
  return true;
}

bool write_entry(zip_t* za, const Entry& e, const std::string& root, uint64_t& total) {
  std::string folder;
  if (!make_folders(root, e.parts, e.parts.size() - 1, folder)) return false;
  std::string target = folder + "/" + e.parts.back();
  std::string temp_name = folder + "/.unzip-XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  zip_file_t* zf = zip_fopen_index(za, e.index, 0);
  bool ok = zf != nullptr;
  char buf[65536];
  while (ok) {
    zip_int64_t n = zip_fread(zf, buf, sizeof buf);
    if (n < 0) ok = false;
    if (n <= 0) break;
    total += static_cast<uint64_t>(n);
    if (total > kMaxTotal) ok = false;
    for (zip_int64_t done = 0; ok && done < n;) {
      ssize_t w = ::write(fd, buf + done, static_cast<size_t>(n - done));
      if (w <= 0) ok = false;
      done += w > 0 ? w : 0;
    }
  }
  if (zf != nullptr) zip_fclose(zf);
  ::fchmod(fd, file_mode(za, e.index));
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.data(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.data());
  return ok;
}

}  // namespace

const std::vector<std::string>& zip_unzip_last_files() { return last_files(); }

double zip_unzip(const std::string& zip_path, const std::string& directory) {
  last_files().clear();
  int err = 0;
  zip_t* za = zip_open(zip_path.c_str(), ZIP_RDONLY, &err);
  if (za == nullptr) {
    detail::debug_out("zip_unzip: cannot open " + zip_path);
    return -1;
  }
  std::vector<Entry> entries;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
    std::string name = raw != nullptr ? raw : "";
    Entry e{index, {}, !name.empty() && (name.back() == '/' || name.back() == '\\')};
    if (!safe_parts(name, e.parts) || is_link(za, index)) {
      detail::debug_out("zip_unzip: refused " + zip_path + ": unsafe entry \"" + name + "\"");
      zip_close(za);
      return -1;
    }
    entries.push_back(std::move(e));
  }
  std::string root = directory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  ::mkdir(root.c_str(), 0755);
  uint64_t total = 0;
  bool ok = true;
  for (const Entry& e : entries) {
    std::string path;
    if (e.directory) {
      if (!make_folders(root, e.parts, e.parts.size(), path)) ok = false;
    } else if (write_entry(za, e, root, total)) {
      std::string rel;
      for (const std::string& p : e.parts) rel += (rel.empty() ? "" : "/") + p;
      last_files().push_back(rel);
    } else {
      ok = false;
    }
    if (!ok) {
      detail::debug_out("zip_unzip: cannot write an entry of " + zip_path + " into " + directory);
      break;
    }
  }
  zip_close(za);
  return ok ? static_cast<double>(last_files().size()) : -1;
}

}  // namespace rt
