/*
 * Carries out the program's file operations with POSIX calls: each relative name is first resolved
 * against the save area or the install folder, and the result goes to the system. Open text and
 * binary files live in two registries, and the handles given to callers carry the registry ids. A
 * text file opened for reading is held in memory with a moving position, while one opened for
 * writing fills a temporary file that takes the target's name in file_text_close. Clean-up of
 * folders works through descriptors opened one level at a time, so a path is not resolved again
 * between check and use. A file search keeps its results in one shared state, so file_find_first
 * must come before file_find_next, and a new search discards the old one.
 */
#include "rt/files.hpp"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fileio.hpp"
#include "registry.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"
#include "rt/strings.hpp"
#include "userdirs/userdirs.hpp"

namespace rt {
namespace {

// 2 GiB; file_text_open_read returns no file for anything larger.
constexpr uint64_t kMaxTextFile = uint64_t{1} << 31;

// An empty name stays empty, because a lone "/" would turn it into the root folder.
std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// The root survives: "/a//" becomes "/a", but "//" becomes "/" and not an empty name.
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A relative HOME is passed over, since the result would then depend on the current folder; the
// user database comes next and /tmp last.
std::string home_directory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return without_trailing_slashes(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return without_trailing_slashes(pw->pw_dir);
  return "/tmp";
}

// $XDG_DATA_HOME (when absolute), else ~/.local/share; no trailing "/".
std::string data_home() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  return without_trailing_slashes(xdg != nullptr && xdg[0] == '/' ? xdg : home_directory() + "/.local/share");
}

// mkdir -p with the given mode for the folders it creates.
bool make_dirs(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  std::string part;
  std::size_t i = 0;
  // Creates each prefix in turn: for "/a/b" the first part is empty and skipped, then come "/a"
  // and "/a/b". After the last part i is one past the size, which ends the loop.
  while (i <= path.size()) {
    std::size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    part = path.substr(0, next);
    if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    i = next + 1;
  }
  // EEXIST was accepted above even when a plain file holds the name, so the end result is checked
  // here.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first call fixes the time and later calls return the same value, which gives
// remove_leftover_temporaries a steady limit.
std::chrono::system_clock::time_point run_started() {
  static const auto t = std::chrono::system_clock::now();
  return t;
}
// Taken before main, so that leftovers of earlier runs are older than it.
[[maybe_unused]] const auto run_started_at_load = run_started();

// The names in an open folder, other than "." and "..".
std::vector<std::string> folder_names(int dirfd) {
  std::vector<std::string> names;
  // closedir closes the descriptor it works on, so the caller's own is duplicated. Both share one
  // read position, so a descriptor should be listed once. An empty list can also mean failure;
  // callers that go on to remove the folder rely on the system refusing to remove one that still
  // has entries.
  int copy = ::dup(dirfd);
  if (copy < 0) return names;
  DIR* d = ::fdopendir(copy);
  if (d == nullptr) {
    ::close(copy);
    return names;
  }
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

// Opens one folder entry below dirfd without following a link, when it is a
// folder that this user owns; -1 otherwise.
int open_own_child(int dirfd, const char* name) {
  int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // The check is made on the opened descriptor, so it holds for the very folder that the caller
  // goes on to use.
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens a folder for clean-up: a real folder the user owns. Below the save
// area, the install folder or the temporary folder no part of the path may be
// a link; elsewhere the folder itself may not be one. A refusal is named in a
// debug line. -1 when refused or missing.
int open_own_folder(const std::string& path) {
  std::string base;
  // Picks the longest root that lies above path. The "/" test keeps root "/a/b" from claiming
  // "/a/bc", and a path equal to a root does not match it, so it is handled through its parent
  // below.
  for (std::string root : {game_save_id(), working_directory(), temp_directory()}) {
    root = without_trailing_slashes(root);
    if (root.size() > 1 && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/' && root.size() > base.size())
      base = root;
  }
  // Outside the roots the walk starts at the parent: "logs" gives ".", "/logs" gives "/" and
  // "/a/b" gives "/a".
  if (base.empty()) {
    auto slash = path.find_last_of('/');
    base = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  // The extra 1 skips the slash after the base: "/a/b" below "/a" leaves "b". The base "/" is
  // itself that slash, so nothing is added for it.
  std::string rest = base == "." ? path : path.substr(std::min(path.size(), base.size() + (base == "/" ? 0 : 1)));
  // Links are followed up to and including the base; the strict walk begins below it.
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t next = rest.find('/', i);
    if (next == std::string::npos) next = rest.size();
    std::string part = rest.substr(i, next - i);
    i = next + 1;
    if (part.empty() || part == ".") continue;
    struct stat st {};
    // Looked up before the open, so that a missing entry is refused silently and one that is
    // present but refused gets a debug line.
    bool exists = ::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // ".." is refused because it would lead out of the base.
    int child = part == ".." ? -1 : open_own_child(fd, part.c_str());
    ::close(fd);
    if (child < 0) {
      if (exists) show_debug_message("Left alone (a link, not a folder, or not this user's): " + path);
      return -1;
    }
    fd = child;
  }
  // When nothing is left below the base, the loop has opened no child and checked no owner, so the
  // folder finally reached is checked here.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    show_debug_message("Left alone (not this user's folder): " + path);
    ::close(fd);
    return -1;
  }
  return fd;
}

// Deletes the regular files and real sub-folders below an open folder. Links,
// FIFOs, devices and other users' entries stay, each named in a debug line.
// True when the folder is empty afterwards.
bool remove_tree_at(int dirfd, const std::string& shown) {
  // A failure is remembered but does not stop the loop, so as much as possible is removed. Each
  // level of nesting keeps one descriptor open while its sub-folders are emptied.
  bool all = true;
  for (const std::string& name : folder_names(dirfd)) {
    struct stat st {};
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // already gone
    const std::string path = shown + "/" + name;
    if (S_ISDIR(st.st_mode)) {
      int child = open_own_child(dirfd, name.c_str());
      if (child < 0) {
        show_debug_message("Left alone (not this user's folder): " + path);
        all = false;
        continue;
      }
      bool emptied = remove_tree_at(child, path);
      ::close(child);
      if (!emptied || ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0) all = false;
    } else if (S_ISREG(st.st_mode)) {
      // A file that vanished in the meantime counts as removed.
      if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT) all = false;
    } else {
      show_debug_message(std::string("Left alone (") + (S_ISLNK(st.st_mode) ? "a link" : "not a regular file") +
                         "): " + path);
      all = false;
    }
  }
  return all;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// "*" matches any run of characters, "?" one byte; everything else itself.
bool matches(const char* pattern, const char* name) {
  // On a mismatch the last "*" takes one more character and matching resumes behind it. With "a*c"
  // and "abcc" the star first takes nothing, then "b", then "bc", after which the final "c" ends
  // both strings. Going back to the latest star is enough; earlier ones need no retry.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Stars left at the end match an empty rest, so "a*" matches "a".
  return *pattern == '\0';
}

// The names are gathered and sorted by file_find_first; next is the index of the one to hand out.
struct FindState {
  std::vector<std::string> names;
  std::size_t next = 0;
};

FindState& find_state() {
  static FindState s;
  return s;
}

enum class TextMode { read, write, append };

// Reading uses content and pos, the other two modes use out, and tmp is set in write mode alone.
// There is no destructor, so whoever takes an entry out of the registry must close out, as
// file_text_close does.
struct TextFileData {
  TextMode mode = TextMode::read;
  std::string content;  // read mode: the whole file
  std::size_t pos = 0;
  std::string path, tmp;
  std::FILE* out = nullptr;
  // Set by a short write and kept until file_text_close reports it, as the write functions return
  // nothing.
  bool failed = false;
};

detail::Registry<TextFileData>& text_files() {
  static detail::Registry<TextFileData> r("text file");
  return r;
}

// Owns the descriptor but has no destructor; file_bin_close closes it after taking the entry out.
struct BinFileData {
  int fd = -1;
};

detail::Registry<BinFileData>& bin_files() {
  static detail::Registry<BinFileData> r("binary file");
  return r;
}

TextFileData& readable(TextFile f, const char* op) {
  auto& d = text_files().get(f.id, op);
  // Without this check a file open for writing would look like an empty one, since its content is
  // not filled.
  if (d.mode != TextMode::read) raise(std::string(op) + ": the file is open for writing");
  return d;
}

TextFileData& writable(TextFile f, const char* op) {
  auto& d = text_files().get(f.id, op);
  // In read mode out is null and must not reach fwrite.
  if (d.mode == TextMode::read) raise(std::string(op) + ": the file is open for reading");
  return d;
}

// Gives the index of the next "\r" or "\n", or the content's size when the last line has no break.
// The break itself is not consumed.
std::size_t line_end(const TextFileData& d) {
  std::size_t e = d.content.find_first_of("\r\n", d.pos);
  return e == std::string::npos ? d.content.size() : e;
}

// Expects a path that is already resolved. Append mode works on the target itself, so what it has
// written stays even if a later write fails.
TextFile open_text_out(const std::string& path, TextMode mode) {
  auto d = std::make_unique<TextFileData>();
  d->mode = mode;
  d->path = path;
  if (mode == TextMode::append) {
    d->out = std::fopen(path.c_str(), "ab");
  } else {
    d->tmp = detail::temporary_name_for(path);
    // O_EXCL refuses a name that is already taken, so no existing file or link is written through.
    int fd = ::open(d->tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      d->out = ::fdopen(fd, "wb");
      // Without a stream nothing else would close the descriptor or remove the new file.
      if (d->out == nullptr) {
        ::close(fd);
        ::unlink(d->tmp.c_str());
      }
    }
  }
  if (d->out == nullptr) return TextFile::none();
  return TextFile(text_files().add(std::move(d)));
}

}  // namespace

namespace detail {

std::string path_for_reading(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string saved = game_save_id() + path;
  struct stat st {};
  // lstat also counts a dangling link as present, so the save area's entry hides the install
  // folder's even then.
  if (::lstat(saved.c_str(), &st) == 0) return saved;
  return working_directory() + path;
}

std::string path_for_writing(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return game_save_id() + path;
}

}  // namespace detail

// The result ends in "/" because callers append names to it directly. The environment is read and
// the folder created on each call.
std::string game_save_id() {
  const char* moved = std::getenv("TAVRIN_SAVE_AREA");
  std::string dir = moved != nullptr && moved[0] != '\0' ? with_slash(moved) : data_home() + "/Tavrin/";
  // dir holds at least its slash here, so the subtraction cannot wrap. A failure is not reported
  // here; it shows when something below the folder is opened.
  make_dirs(dir.substr(0, dir.size() - 1), 0700);
  return dir;
}

// The folder of the running executable, not the process's current folder, found once and kept.
// "./" stands in when the link cannot be read.
std::string working_directory() {
  static const std::string dir = [] {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : with_slash(exe.parent_path().string());
  }();
  return dir;
}

std::string temp_directory() { return tavrin::platform::private_temp_dir(); }

std::string environment_get_variable(const std::string& name) {
  // This name is answered with the data folder whatever the environment holds. For other names,
  // unset and empty look the same to the caller.
  if (name == "LOCALAPPDATA") return data_home();
  const char* v = std::getenv(name.c_str());
  return v == nullptr ? "" : v;
}

// Exactly one slash ends up at the joint: "a//" and "/b" give "a/b", so a leading slash in b does
// not make the result absolute unless a is empty. A b of slashes alone gives "a/".
std::string path_join(const std::string& a, const std::string& b) {
  std::string left = string_replace_all(a, "\\", "/");
  std::string right = string_replace_all(b, "\\", "/");
  if (left.empty()) return right;
  if (right.empty()) return left;
  while (left.size() > 1 && left.back() == '/') left.pop_back();
  std::size_t start = right.find_first_not_of('/');
  right = start == std::string::npos ? "" : right.substr(start);
  return left == "/" ? "/" + right : left + "/" + right;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(detail::path_for_reading(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Acts on the save area, so a file of the same name in the install folder stays and file_exists
// may still find it. A link is removed itself, not its target.
bool file_delete(const std::string& name) {
  std::string path = detail::path_for_writing(name);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool file_rename(const std::string& from_name, const std::string& to_name) {
  std::string from = detail::path_for_writing(from_name), to = detail::path_for_writing(to_name);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the flag is not supported; any other, such as a taken target name,
  // is a real refusal.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse replacement itself.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Holds the whole file in memory, up to 1 TiB. As reading may fall back to the install folder,
// copying a name onto itself can bring an installed file into the save area.
bool file_copy(const std::string& from, const std::string& to) {
  auto bytes = detail::read_whole_file(detail::path_for_reading(from), uint64_t{1} << 40);
  if (!bytes) return false;
  return detail::write_file_atomic(detail::path_for_writing(to), bytes->data(), bytes->size());
}

bool directory_create(const std::string& path) {
  // make_dirs splits at "/" alone, so backslashes are converted first. A folder that already
  // exists counts as success.
  return make_dirs(without_trailing_slashes(detail::path_for_writing(string_replace_all(path, "\\", "/"))), 0777);
}

bool directory_exists(const std::string& path) {
  struct stat st {};
  return ::stat(detail::path_for_reading(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool directory_destroy(const std::string& path) {
  std::string p = without_trailing_slashes(detail::path_for_writing(path));
  int fd = open_own_folder(p);
  if (fd < 0) return false;
  bool all = remove_tree_at(fd, p);
  ::close(fd);
  // Whatever was deleted before the failure stays deleted; the folder remains with the entries
  // that could not go.
  if (!all) return false;
  // The folder was opened through its parent without links; the same holds
  // for the name removed here.
  return ::rmdir(p.c_str()) == 0;
}

// Opens the folder just as directory_destroy does, so it tells whether that call would accept it,
// without deleting anything.
bool directory_is_own(const std::string& path) {
  int fd = open_own_folder(without_trailing_slashes(detail::path_for_writing(path)));
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool path_is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(detail::path_for_writing(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Looks at one folder and not below it. A refused or missing folder gives 0, the same as one with
// nothing to remove.
int remove_leftover_temporaries(const std::string& folder) {
  std::string p = without_trailing_slashes(detail::path_for_writing(folder));
  int fd = open_own_folder(p);
  if (fd < 0) return 0;
  int removed = 0;
  for (const std::string& name : folder_names(fd)) {
    if (!detail::is_temporary_name(name)) continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    // Only what an earlier run left: this run's own writes may be under way.
    if (std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec) >=
        run_started())
      continue;
    if (::unlinkat(fd, name.c_str(), 0) == 0) ++removed;
  }
  ::close(fd);
  return removed;
}

std::string file_find_first(const std::string& mask, int attr) {
  FindState& s = find_state();
  // Cleared before the folder is opened, so a failed search leaves no names from an earlier one.
  s = FindState{};
  std::string m = string_replace_all(mask, "\\", "/");
  std::string dir = detail::path_for_reading(m.empty() || filename_path(m).empty() ? "./" : filename_path(m));
  std::string pattern = filename_name(m);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return "";
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !matches(pattern.c_str(), name.c_str())) continue;
    struct stat st {};
    // stat follows links, so a link to a file is listed as a file and a dangling one is skipped.
    if (::stat((dir + name).c_str(), &st) != 0) continue;
    bool folder = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode) || (folder && (attr & fa_directory) != 0)) s.names.push_back(name);
  }
  ::closedir(d);
  // readdir promises no order; sorting by bytes makes the results repeatable.
  std::sort(s.names.begin(), s.names.end());
  return file_find_next();
}

std::string file_find_next() {
  FindState& s = find_state();
  // An empty string marks the end, and further calls keep returning it.
  return s.next < s.names.size() ? s.names[s.next++] : "";
}

void file_find_close() { find_state() = FindState{}; }

TextFile file_text_open_read(const std::string& path) {
  auto bytes = detail::read_whole_file(detail::path_for_reading(path), kMaxTextFile);
  if (!bytes) return TextFile::none();
  auto d = std::make_unique<TextFileData>();
  d->content.assign(bytes->begin(), bytes->end());
  d->path = path;
  return TextFile(text_files().add(std::move(d)));
}

TextFile file_text_open_write(const std::string& path) {
  return open_text_out(detail::path_for_writing(path), TextMode::write);
}
TextFile file_text_open_append(const std::string& path) {
  return open_text_out(detail::path_for_writing(path), TextMode::append);
}

// Stops before the line break and leaves it unread, so a second call returns "". With "ab\r\ncd"
// it returns "ab", and file_text_readln then returns the "\r\n" and moves on to "cd".
std::string file_text_read_string(TextFile f) {
  auto& d = readable(f, "file_text_read_string");
  std::size_t e = line_end(d);
  std::string out = d.content.substr(d.pos, e - d.pos);
  d.pos = e;
  return out;
}

std::string file_text_readln(TextFile f) {
  auto& d = readable(f, "file_text_readln");
  std::size_t e = line_end(d);
  // The break is returned as part of the line. "\r\n" counts as one break of two bytes, a lone
  // "\r" or "\n" as one byte.
  if (e < d.content.size()) e += (d.content[e] == '\r' && e + 1 < d.content.size() && d.content[e + 1] == '\n') ? 2 : 1;
  std::string out = d.content.substr(d.pos, e - d.pos);
  d.pos = e;
  return out;
}

double file_text_read_real(TextFile f) {
  auto& d = readable(f, "file_text_read_real");
  while (d.pos < d.content.size() && (d.content[d.pos] == ' ' || d.content[d.pos] == '\t')) ++d.pos;
  // Line breaks end a number but are not skipped above, so at the end of a line real gets an empty
  // text and the position stays. With "12.5 7" the first call passes "12.5" and stops at the
  // blank.
  std::size_t e = d.content.find_first_of(" \t\r\n", d.pos);
  if (e == std::string::npos) e = d.content.size();
  double v = real(d.content.substr(d.pos, e - d.pos));
  d.pos = e;
  return v;
}

bool file_text_eof(TextFile f) {
  auto& d = readable(f, "file_text_eof");
  // A final line break that is still unread counts as content, so a loop using
  // file_text_read_string needs file_text_readln to reach the end.
  return d.pos >= d.content.size();
}

void file_text_write_string(TextFile f, const std::string& text) {
  auto& d = writable(f, "file_text_write_string");
  if (std::fwrite(text.data(), 1, text.size(), d.out) != text.size()) d.failed = true;
}

void file_text_writeln(TextFile f) { file_text_write_string(f, "\n"); }

bool file_text_close(TextFile f) {
  // The entry leaves the registry first, so the id is used up even when closing fails.
  auto d = text_files().take(f.id);
  if (!d) raise("file_text_close: text file " + std::to_string(f.id) + " does not exist");
  if (d->mode == TextMode::read) return true;
  // fflush hands the buffered text to the system before fsync forces it to disk, and both precede
  // the rename, so the target's name does not move to content that is not yet stored.
  bool ok = !d->failed && std::fflush(d->out) == 0;
  if (d->mode == TextMode::write) ok = ok && ::fsync(::fileno(d->out)) == 0;
  // fclose stands before the "&&" so that it runs even after an earlier failure.
  ok = std::fclose(d->out) == 0 && ok;
  if (d->mode == TextMode::write) {
    ok = ok && std::rename(d->tmp.c_str(), d->path.c_str()) == 0;
    // The target keeps its old content when any step failed.
    if (!ok) ::unlink(d->tmp.c_str());
  }
  return ok;
}

BinFile file_bin_open(const std::string& path, int mode) {
  // Modes 1 and 2 create a missing file but do not truncate an existing one, so old bytes stay
  // until overwritten.
  int flags = mode == 0 ? O_RDONLY : mode == 1 ? (O_WRONLY | O_CREAT) : mode == 2 ? (O_RDWR | O_CREAT) : -1;
  if (flags < 0) return BinFile::none();
  // Opening an installed file with mode 2 does not reach it: a new empty file is created in the
  // save area if none is there.
  std::string p = mode == 0 ? detail::path_for_reading(path) : detail::path_for_writing(path);
  int fd = ::open(p.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return BinFile::none();
  struct stat st {};
  // A folder can be opened read-only, so it has to be turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return BinFile::none();
  }
  auto d = std::make_unique<BinFileData>();
  d->fd = fd;
  return BinFile(bin_files().add(std::move(d)));
}

int64_t file_bin_size(BinFile f) {
  struct stat st {};
  if (::fstat(bin_files().get(f.id, "file_bin_size").fd, &st) != 0) raise("file_bin_size: cannot read the file's size");
  return st.st_size;
}

void file_bin_close(BinFile f) {
  auto d = bin_files().take(f.id);
  if (!d) raise("file_bin_close: binary file " + std::to_string(f.id) + " does not exist");
  ::close(d->fd);
}

std::string filename_name(const std::string& path) {
  auto s = last_separator(path);
  return s == std::string::npos ? path : path.substr(s + 1);
}

// Keeps the separator, so that this and filename_name together give back the whole path.
std::string filename_path(const std::string& path) {
  auto s = last_separator(path);
  return s == std::string::npos ? "" : path.substr(0, s + 1);
}

std::string filename_dir(const std::string& path) {
  std::string p = filename_path(path);
  // The size test keeps the root: "/b" gives "/", while "a/b" gives "a".
  if (p.size() > 1 && is_separator(p.back())) p.pop_back();
  return p;
}

std::string filename_ext(const std::string& path) {
  // Cutting the folder off first keeps its dots out: "v1.2/data" has no extension. The result
  // includes the dot, and ".cfg" is all extension.
  std::string name = filename_name(path);
  auto dot = name.find_last_of('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string filename_change_ext(const std::string& path, const std::string& ext) {
  std::string old = filename_ext(path);
  // ext must bring its own dot: "a/b.txt" with ".bak" gives "a/b.bak". A name without an extension
  // has ext appended.
  return path.substr(0, path.size() - old.size()) + ext;
}

}  // namespace rt
