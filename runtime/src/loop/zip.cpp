// Unpacking zip archives with libzip, refusing entries that could write
// outside the target folder and archives that claim more than their bound,
// on the caller's thread or on a worker.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "rt/http.hpp"
#include "internal.hpp"

namespace rt {
namespace {

// Unpacks an archive in two passes: the first checks every entry's name, type and claimed size,
// and the second writes only if the sum of the claims fits the allowed total, which never exceeds
// this 4 GiB cap. unzip() does the work for both the blocking call and the worker jobs. Blocking
// calls record their file names in last_files(), while each job keeps its own list. Jobs are
// started, polled until they finish and then forgotten; zip_cancel_all() stops them through one
// shared flag.
constexpr uint64_t kMaxTotal = uint64_t(4) << 30;

std::vector<std::string>& last_files() {
  static std::vector<std::string> files;
  return files;
}

struct Entry {
  zip_uint64_t index;
  std::vector<std::string> parts;
  bool directory;
  uint64_t size;  // what the archive's directory claims the data inflate to
};

// Gives the normalised name, with single forward slashes. It is used in messages, in the list of
// written files and to match the index name, so "./a//b" compares equal to "a/b".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Splits an entry name into path steps; false when the name is unsafe.
bool safe_parts(std::string name, std::vector<std::string>& parts) {
  // Backslashes are turned first so that the checks below see one separator; "\x" is then refused
  // as absolute and "a\..\b" for its "..".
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
    // Empty and "." steps vanish: "a//./b/" gives {a, b}. A name made only of such steps ends with
    // no parts and is refused, so callers may rely on parts.back().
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
  // On Unix entries the upper 16 bits hold the file mode: 0xA1FF0000 shifts to 0xA1FF, whose type
  // bits 0xA000 mean a symbolic link. For other systems those bits are not read as a mode.
  return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
}

// File mode for an unpacked file: 0755 when the archive marks it executable
// for anyone (Unix attributes), else 0644. Other bits (set-id, sticky, write
// for others) are never taken from an archive.
mode_t file_mode(zip_t* za, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0) return 0644;
  if (opsys != ZIP_OPSYS_UNIX) return 0644;
  // One execute bit of the three is enough: 0100744 gives 0755, 0100644 gives 0644.
  return ((attr >> 16) & 0111) != 0 ? 0755 : 0644;
}

// Makes each folder step below root, refusing a step that exists as
// anything but a real folder (a link, for one).
bool make_folders(const std::string& root, const std::vector<std::string>& steps, size_t count, std::string& path) {
  // path ends as the deepest folder reached. Steps {a, b, c} with count 2 make root/a and
  // root/a/b; count 0 leaves path at root, which is not checked itself.
  path = root;
  for (size_t k = 0; k < count; ++k) {
    path += "/" + steps[k];
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and take a link to a folder for a real
    // one.
    if (::lstat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(path.c_str(), 0755) != 0) {
      return false;
    }
  }
  return true;
}

// Streams an entry's data to sink, at most the size it claims: data that
// inflate past it fail the read (why says so), as a damaged stream does.
template <typename Sink>
bool read_entry(zip_t* za, const Entry& e, const std::atomic<bool>* cancel, std::string& why, Sink&& sink) {
  zip_file_t* zf = zip_fopen_index(za, e.index, 0);
  if (zf == nullptr) {
    why = "cannot read \"" + joined(e.parts) + "\"";
    return false;
  }
  bool ok = true;
  uint64_t got = 0;
  char buf[65536];
  while (ok) {
    // The flag is looked at before every chunk, so a cancelled job stops within one 64 KiB read
    // and the write that follows it.
    if (cancel != nullptr && cancel->load()) {
      why = "cancelled";
      ok = false;
      break;
    }
    // One byte past the claim is enough to tell that the data lie.
    const uint64_t want = std::min<uint64_t>(sizeof buf, e.size - got + 1);
    zip_int64_t n = zip_fread(zf, buf, want);
    if (n < 0) {
      why = "\"" + joined(e.parts) + "\" is damaged";
      ok = false;
    }
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
    if (got > e.size) {
      why = "\"" + joined(e.parts) + "\" inflates past the " + std::to_string(e.size) + " bytes it claims";
      ok = false;
      break;
    }
    if (!sink(buf, static_cast<size_t>(n))) {
      why = "cannot write \"" + joined(e.parts) + "\"";
      ok = false;
    }
  }
  zip_fclose(zf);
  return ok;
}

// Data go to a temporary file in the target's own folder and are renamed over the target only when
// complete. A failure thus leaves an existing target untouched, and a link at the target's name is
// replaced, not followed.
bool write_entry(zip_t* za, const Entry& e, const std::string& root, const std::atomic<bool>* cancel,
                 std::string& why) {
  std::string folder;
  // The last part is the file's own name, so only the parts before it become folders. safe_parts()
  // never accepts an empty list, which keeps size() - 1 from wrapping.
  if (!make_folders(root, e.parts, e.parts.size() - 1, folder)) {
    why = "cannot make the folder of \"" + joined(e.parts) + "\"";
    return false;
  }
  std::string target = folder + "/" + e.parts.back();
  std::string temp_name = folder + "/.unzip-XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot write \"" + joined(e.parts) + "\"";
    return false;
  }
  bool ok = read_entry(za, e, cancel, why, [fd](const char* data, size_t n) {
    for (size_t done = 0; done < n;) {
      // write may take only part of the data, so the loop carries on from where it stopped.
      ssize_t w = ::write(fd, data + done, n - done);
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    return true;
  });
  ::fchmod(fd, file_mode(za, e.index));
  // close stands before the test of ok so that the descriptor is released on failure too; an
  // earlier reason in why is kept.
  if (::close(fd) != 0 && ok) {
    why = "cannot write \"" + joined(e.parts) + "\"";
    ok = false;
  }
  if (ok && std::rename(temp.data(), target.c_str()) != 0) {
    why = "cannot write \"" + joined(e.parts) + "\"";
    ok = false;
  }
  // After a successful rename the temporary name is gone, so only failures have something to
  // remove.
  if (!ok) ::unlink(temp.data());
  return ok;
}

// The most bytes the archive may unpack to under the bound, from its index
// entry when it has one; nullopt (why says why) refuses the archive.
std::optional<uint64_t> allowed_total(zip_t* za, const std::vector<Entry>& entries, const ZipBound& bound,
                                      const std::atomic<bool>* cancel, std::string& why) {
  // Without an index name the fixed cap is the only limit.
  if (bound.index_name.empty()) return kMaxTotal;
  const Entry* index = nullptr;
  for (const Entry& e : entries) {
    if (e.directory || joined(e.parts) != bound.index_name) continue;
    // With two entries of the same name, the one measured here might not be the one left on disk
    // after unpacking, so duplicates refuse the archive.
    if (index != nullptr) {
      why = "it holds \"" + bound.index_name + "\" twice";
      return std::nullopt;
    }
    index = &e;
  }
  if (index == nullptr) {
    why = "it holds no \"" + bound.index_name + "\"";
    return std::nullopt;
  }
  // The size is checked before reading because the whole index is gathered in memory, and
  // read_entry() holds the data to that claim.
  if (index->size > bound.index_max) {
    why = "\"" + bound.index_name + "\" claims " + std::to_string(index->size) + " bytes, more than " +
          std::to_string(bound.index_max);
    return std::nullopt;
  }
  std::string text;
  if (!read_entry(za, *index, cancel, why, [&text](const char* data, size_t n) {
        text.append(data, n);
        return true;
      }))
    return std::nullopt;
  std::string problem;
  // A bound that names an index but has no total_of yields no total, and the archive is refused as
  // "unreadable".
  std::optional<uint64_t> total = bound.total_of ? bound.total_of(text, problem) : std::nullopt;
  if (!total) {
    why = "\"" + bound.index_name + "\": " + (problem.empty() ? "unreadable" : problem);
    return std::nullopt;
  }
  return std::min(*total, kMaxTotal);
}

// Returns the number of files written, folders not counted, or -1 with the reason in why. If
// writing fails partway, the files already written stay on disk and in the list.
double unzip(const std::string& zip_path, const std::string& directory, const ZipBound& bound,
             std::vector<std::string>& files, std::string& why, const std::atomic<bool>* cancel) {
  files.clear();
  int err = 0;
  zip_t* za = zip_open(zip_path.c_str(), ZIP_RDONLY, &err);
  if (za == nullptr) {
    why = "it is not a zip archive that can be read";
    return -1;
  }
  std::vector<Entry> entries;
  uint64_t claimed = 0;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
    std::string name = raw != nullptr ? raw : "";
    zip_stat_t st;
    zip_stat_init(&st);
    const bool sized = zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0;
    Entry e{index, {}, !name.empty() && (name.back() == '/' || name.back() == '\\'), sized ? st.size : 0};
    // An entry without a known size is refused too, since the total could not be checked against
    // the bound.
    if (!safe_parts(name, e.parts) || is_link(za, index) || !sized) {
      why = "unsafe entry \"" + name + "\"";
      zip_close(za);
      return -1;
    }
    // The sum sticks at UINT64_MAX instead of wrapping: 10 plus UINT64_MAX - 5 would otherwise
    // come out as 4 and pass the bound.
    claimed = e.size > UINT64_MAX - claimed ? UINT64_MAX : claimed + e.size;
    entries.push_back(std::move(e));
  }
  const std::optional<uint64_t> allowed = allowed_total(za, entries, bound, cancel, why);
  if (allowed && claimed > *allowed)
    why = "its entries claim " + std::to_string(claimed) + " bytes, more than the " +
          std::to_string(*allowed) + " it may unpack to";
  // When allowed is empty, allowed_total() has already put the reason in why.
  if (!allowed || claimed > *allowed) {
    zip_close(za);
    return -1;
  }
  // Every entry writes at most what it claims, so at most *allowed bytes in all.
  std::string root = directory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  ::mkdir(root.c_str(), 0755);
  bool ok = true;
  for (const Entry& e : entries) {
    std::string path;
    if (e.directory) {
      if (!make_folders(root, e.parts, e.parts.size(), path)) {
        why = "cannot make the folder \"" + joined(e.parts) + "\"";
        ok = false;
      }
    } else if (write_entry(za, e, root, cancel, why)) {
      files.push_back(joined(e.parts));
    } else {
      ok = false;
    }
    if (!ok) break;
  }
  zip_close(za);
  return ok ? static_cast<double>(files.size()) : -1;
}

// The worker owns result and why until it sets done; after that the poller may read them.
struct Job {
  std::thread worker;
  std::atomic<bool> done{false};
  double result = -1;
  std::string why;
};

struct Jobs {
  std::mutex mutex;
  std::map<double, std::unique_ptr<Job>> running;
  std::atomic<bool> cancel{false};
};

Jobs& jobs() {
  static Jobs j;
  return j;
}

}  // namespace

// The reference is to the shared list, which the next zip_unzip() clears and refills. Jobs started
// with zip_unzip_start() do not touch it.
const std::vector<std::string>& zip_unzip_last_files() { return last_files(); }

double zip_unzip(const std::string& zip_path, const std::string& directory, const ZipBound& bound,
                 std::string* why) {
  std::string problem;
  const double result = unzip(zip_path, directory, bound, last_files(), problem, nullptr);
  if (result < 0) detail::debug_out("zip_unzip: refused " + zip_path + ": " + problem);
  if (why != nullptr) *why = problem;
  return result;
}

double zip_unzip_start(const std::string& zip_path, const std::string& directory, ZipBound bound) {
  const double id = detail::next_request_id();
  auto job = std::make_unique<Job>();
  Job* j = job.get();
  // The lock is held until worker is assigned, so no poll or cancel can find the job in the map
  // and join a thread that is not there yet.
  std::lock_guard lock(jobs().mutex);
  jobs().running.emplace(id, std::move(job));
  j->worker = std::thread([j, zip_path, directory, bound = std::move(bound)] {
    std::vector<std::string> files;
    j->result = unzip(zip_path, directory, bound, files, j->why, &jobs().cancel);
    if (j->result < 0) detail::debug_out("zip_unzip: refused " + zip_path + ": " + j->why);
    // The release store pairs with the acquire load in zip_unzip_poll(), making result and why
    // visible to the thread that sees done.
    j->done.store(true, std::memory_order_release);
  });
  return id;
}

// Returns -2 while the job runs, then its result once. That call removes the job, so asking again
// for the same id gives -1 and "no such job".
double zip_unzip_poll(double id, std::string* why) {
  std::unique_ptr<Job> job;
  {
    std::lock_guard lock(jobs().mutex);
    auto it = jobs().running.find(id);
    if (it == jobs().running.end()) {
      if (why != nullptr) *why = "no such job";
      return -1;
    }
    if (!it->second->done.load(std::memory_order_acquire)) return -2;
    job = std::move(it->second);
    jobs().running.erase(it);
  }
  // The worker has already set done, so this join waits only for the thread to exit, and the mutex
  // is free meanwhile.
  job->worker.join();
  if (why != nullptr) *why = job->why;
  return job->result;
}

namespace detail {

// Raises the flag before joining so that workers stop at their next chunk. The jobs are moved out
// under the lock and joined without it, and their results are dropped with them.
void zip_cancel_all() {
  std::map<double, std::unique_ptr<Job>> all;
  jobs().cancel = true;
  {
    std::lock_guard lock(jobs().mutex);
    all.swap(jobs().running);
  }
  for (auto& [id, job] : all) job->worker.join();
  // All jobs share the flag, so it is lowered once these workers are gone; left up, it would
  // cancel every later job at its first read.
  jobs().cancel = false;
}

}  // namespace detail

}  // namespace rt
