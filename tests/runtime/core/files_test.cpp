/*
 * These tests check the runtime's file layer against a real file system: where the save area lies,
 * how relative names resolve, path helpers, folder and file operations, masked searches, and text
 * and binary handles. Each test that touches files works in its own TempDir, and environment
 * changes are wrapped in ScopedEnv so that they do not leak into later tests. Expected failures
 * such as a missing file come back as false, an empty string or a none handle, whereas using a
 * closed handle raises rt::Error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "rt/error.hpp"
#include "rt/files.hpp"
#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable for the test. The old value is copied into a string, since
  // the pointer from getenv may stop being valid once the environment changes.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // An empty old_ means the variable was not set before, so it is removed rather than set to an
  // empty string. Guards on the same variable must end in reverse order, which block scope gives
  // them.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Folders, SaveAreaFollowsTheEnvironment) {
  TempDir dir;
  {
    // setenv copies the text, so the temporary path may go away after this statement.
    ScopedEnv moved("TAVRIN_SAVE_AREA", (dir / "area").c_str());
    EXPECT_EQ(rt::game_save_id(), dir / "area/");
    // The test never makes this folder itself, so asking for the save area has to create it.
    EXPECT_TRUE(rt::directory_exists(dir / "area"));
  }
  // The override must be absent for XDG_DATA_HOME to be consulted at all.
  ScopedEnv unmoved("TAVRIN_SAVE_AREA", nullptr);
  ScopedEnv xdg("XDG_DATA_HOME", (dir / "data").c_str());
  EXPECT_EQ(rt::game_save_id(), dir / "data/Tavrin/");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "data/Tavrin").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: full access for the
  // owner, none for others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // This Windows variable name is answered with the Linux data folder, without a trailing slash.
  EXPECT_EQ(rt::environment_get_variable("LOCALAPPDATA"), dir / "data");
  // A relative XDG_DATA_HOME is ignored and the folder under HOME is used instead. The answer
  // changes within one process, so it follows the environment as it stands at each of these calls.
  ScopedEnv relative("XDG_DATA_HOME", "not/absolute");
  ScopedEnv home("HOME", dir.path().c_str());
  EXPECT_EQ(rt::game_save_id(), dir / ".local/share/Tavrin/");
}

TEST(Folders, RelativeNamesLiveInTheSaveArea) {
  TempDir dir;
  ScopedEnv moved("TAVRIN_SAVE_AREA", dir.path().c_str());
  EXPECT_TRUE(rt::directory_create("Error"));
  // Written through the full path and read back below through the relative name, which proves that
  // both lead to the same file.
  TempDir::write(dir / "Error/error_log.json", "eJw=");
  EXPECT_TRUE(rt::file_exists("Error/error_log.json"));
  rt::TextFile f = rt::file_text_open_read("Error/error_log.json");
  ASSERT_FALSE(f.is_none());
  EXPECT_EQ(rt::file_text_read_string(f), "eJw=");
  rt::file_text_close(f);
  // The search returns the bare name, without the folder given in the mask.
  EXPECT_EQ(rt::file_find_first("Error/*.json"), "error_log.json");
  rt::file_find_close();
  EXPECT_TRUE(rt::file_delete("Error/error_log.json"));
  EXPECT_FALSE(rt::file_exists(dir / "Error/error_log.json"));

  // A name missing from the save area is looked up in the install folder.
  std::string exe = fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_TRUE(rt::file_exists(exe));
  // If deleting used the same fallback as the lookup above, this call would remove the running
  // test program.
  EXPECT_FALSE(rt::file_delete(exe));  // deleting only ever touches the save area
  EXPECT_TRUE(rt::file_exists(rt::working_directory() + exe));
}

TEST(Folders, WorkingDirectoryIsTheExecutablesFolder) {
  std::string wd = rt::working_directory();
  ASSERT_FALSE(wd.empty());
  EXPECT_EQ(wd.back(), '/');
  // Compares the folders themselves rather than their spelling, so the trailing slash makes no
  // difference.
  EXPECT_TRUE(fs::equivalent(wd, fs::read_symlink("/proc/self/exe").parent_path()));
  std::string tmp = rt::temp_directory();
  // An empty answer is accepted; the trailing slash is required only when there is a folder.
  if (!tmp.empty()) {
    EXPECT_EQ(tmp.back(), '/');
  }
  ScopedEnv var("RT_CORE_TEST_VAR", "value");
  EXPECT_EQ(rt::environment_get_variable("RT_CORE_TEST_VAR"), "value");
  // An unset variable reads as empty text, so callers cannot tell it from one set to nothing.
  EXPECT_EQ(rt::environment_get_variable("RT_CORE_TEST_UNSET_VAR"), "");
}

TEST(Paths, JoinAndNameHelpers) {
  struct Join {
    const char *a, *b, *out;
  };
  // Backslashes become slashes and the parts meet at exactly one separator, so "C:\x\" and "\y"
  // give "C:/x/y". An empty first part adds no leading slash, and a trailing separator is kept.
  const Join joins[] = {{"/save/", "Files\\Edit\\", "/save/Files/Edit/"},
                        {"/save", "Error/error_log.json", "/save/Error/error_log.json"},
                        {"C:\\x\\", "\\y", "C:/x/y"},
                        {"", "a", "a"},
                        {"/a/", "", "/a/"},
                        {"/", "b", "/b"}};
  for (const auto& j : joins) EXPECT_EQ(rt::path_join(j.a, j.b), j.out) << j.a << " + " << j.b;
  EXPECT_EQ(rt::path_join("/s/", "Release Notes\\", "release_notes.txt"), "/s/Release Notes/release_notes.txt");

  struct Name {
    const char *path, *name, *dir_path, *ext, *changed;
  };
  // Unlike path_join, these helpers leave backslashes as they are. Only the last dot of the name
  // counts: x.tar.gz has the extension .gz, and the dot in /dir.d/ belongs to the folder, so noext
  // has none and gains .png.
  const Name names[] = {{"/a/b/chart.tavr", "chart.tavr", "/a/b/", ".tavr", "/a/b/chart.png"},
                        {"C:\\u\\x.tar.gz", "x.tar.gz", "C:\\u\\", ".gz", "C:\\u\\x.tar.png"},
                        {"plain", "plain", "", "", "plain.png"},
                        {"/dir.d/noext", "noext", "/dir.d/", "", "/dir.d/noext.png"}};
  for (const auto& n : names) {
    EXPECT_EQ(rt::filename_name(n.path), n.name) << n.path;
    EXPECT_EQ(rt::filename_path(n.path), n.dir_path) << n.path;
    EXPECT_EQ(rt::filename_ext(n.path), n.ext) << n.path;
    EXPECT_EQ(rt::filename_change_ext(n.path, ".png"), n.changed) << n.path;
  }
  // This form drops the trailing slash that filename_path keeps.
  EXPECT_EQ(rt::filename_dir("/a/b/c.txt"), "/a/b");
}

TEST(Files, ExistDeleteRenameCopy) {
  TempDir dir;
  TempDir::write(dir / "a.txt", "one");
  TempDir::write(dir / "b.txt", "two");
  EXPECT_TRUE(rt::file_exists(dir / "a.txt"));
  EXPECT_FALSE(rt::file_exists(dir.path()));  // a folder is not a file
  EXPECT_FALSE(rt::file_rename(dir / "a.txt", dir / "b.txt"));  // never replaces
  EXPECT_EQ(TempDir::read(dir / "b.txt"), "two");
  EXPECT_TRUE(rt::file_rename(dir / "a.txt", dir / "A.txt"));  // a case-only rename
  EXPECT_FALSE(rt::file_exists(dir / "a.txt"));
  EXPECT_TRUE(rt::file_copy(dir / "A.txt", dir / "b.txt"));  // copy replaces
  EXPECT_EQ(TempDir::read(dir / "b.txt"), "one");
  // A missing source must fail before the target is touched; the next check finds its content
  // intact.
  EXPECT_FALSE(rt::file_copy(dir / "missing", dir / "b.txt"));
  EXPECT_EQ(TempDir::read(dir / "b.txt"), "one");
  EXPECT_TRUE(rt::file_delete(dir / "b.txt"));
  EXPECT_FALSE(rt::file_delete(dir / "b.txt"));
  EXPECT_FALSE(rt::file_delete(dir.path()));
}

TEST(Folders, CreateAndDestroy) {
  TempDir dir;
  // Missing parent folders are created too, and a trailing slash is accepted.
  EXPECT_TRUE(rt::directory_create(dir / "x/y/z/"));
  EXPECT_TRUE(rt::directory_create(dir / "x/y/z"));  // already there
  EXPECT_TRUE(rt::directory_exists(dir / "x/y/z"));
  TempDir::write(dir / "x/y/z/f.bin", "f");

  // A link inside points outside: the files go, the link and its target stay
  // (and so does the folder holding the link).
  TempDir outside;
  TempDir::write(outside / "keep.txt", "keep");
  fs::create_directory_symlink(outside.path(), dir / "x/link");
  // The result is false because the link keeps x from going away, even though everything under x/y
  // has been removed.
  EXPECT_FALSE(rt::directory_destroy(dir / "x"));
  EXPECT_FALSE(fs::exists(dir / "x/y"));
  EXPECT_TRUE(fs::is_symlink(dir / "x/link"));
  EXPECT_EQ(TempDir::read(outside / "keep.txt"), "keep");
  // Removing a symlink with fs::remove takes away the link and not its target, so the second
  // attempt can succeed.
  fs::remove(dir / "x/link");
  EXPECT_TRUE(rt::directory_destroy(dir / "x"));
  EXPECT_FALSE(rt::directory_exists(dir / "x"));

  // A path that is itself a link is refused.
  fs::create_directory_symlink(outside.path(), dir / "top-link");
  EXPECT_FALSE(rt::directory_destroy(dir / "top-link"));
  EXPECT_TRUE(rt::file_exists(outside / "keep.txt"));
  EXPECT_FALSE(rt::directory_destroy(dir / "never"));
}

TEST(Files, FindWalksMatchesInNameOrder) {
  TempDir dir;
  // The names are written out of order, so the sorted results cannot come from creation order.
  for (const char* n : {"b.bin", "a.bin", "c.txt", "ab.bin.bak", "x.BIN"}) TempDir::write(dir / n, "");
  rt::directory_create(dir / "sub.bin");
  struct Case {
    std::string mask;
    int attr;
    std::vector<std::string> found;
  };
  // A mask must match the whole name with the same letter case: *.bin leaves out ab.bin.bak and
  // x.BIN. The directory flag adds folders to the files instead of replacing them.
  const Case cases[] = {{dir / "*.bin", rt::fa_none, {"a.bin", "b.bin"}},
                        {dir / "*.bin", rt::fa_directory, {"a.bin", "b.bin", "sub.bin"}},
                        {dir / "?.*", rt::fa_none, {"a.bin", "b.bin", "c.txt", "x.BIN"}},
                        {dir / "*", rt::fa_none, {"a.bin", "ab.bin.bak", "b.bin", "c.txt", "x.BIN"}},
                        {dir / "*.none", rt::fa_none, {}},
                        {dir / "missing/*.bin", rt::fa_none, {}}};
  for (const auto& c : cases) {
    std::vector<std::string> got;
    // The search position is held by the runtime, not by a handle, so one search must be closed
    // before the next case starts. An empty name ends the loop.
    for (std::string n = rt::file_find_first(c.mask, c.attr); !n.empty(); n = rt::file_find_next()) got.push_back(n);
    rt::file_find_close();
    EXPECT_EQ(got, c.found) << c.mask;
  }
  EXPECT_EQ(rt::file_find_next(), "");
}

TEST(TextFiles, ReadLinesAndStrings) {
  TempDir dir;
  TempDir::write(dir / "t.txt", "first#line\r\nsecond\nlast");
  rt::TextFile f = rt::file_text_open_read(dir / "t.txt");
  ASSERT_FALSE(f.is_none());
  EXPECT_EQ(rt::file_text_read_string(f), "first#line");
  EXPECT_EQ(rt::file_text_read_string(f), "");  // does not pass the line break
  // The cursor stands just before the line break, so the rest of this line is the break itself,
  // returned unchanged.
  EXPECT_EQ(rt::file_text_readln(f), "\r\n");
  EXPECT_EQ(rt::file_text_readln(f), "second\n");
  // "last" has no line break after it, yet it is still unread and must come back as a line.
  EXPECT_FALSE(rt::file_text_eof(f));
  EXPECT_EQ(rt::file_text_readln(f), "last");
  EXPECT_TRUE(rt::file_text_eof(f));
  EXPECT_EQ(rt::file_text_readln(f), "");
  EXPECT_THROW(rt::file_text_write_string(f, "x"), rt::Error);
  EXPECT_TRUE(rt::file_text_close(f));
  EXPECT_THROW(rt::file_text_close(f), rt::Error);
  EXPECT_TRUE(rt::file_text_open_read(dir / "none.txt").is_none());
}

TEST(TextFiles, WriteReplacesOnlyOnClose) {
  TempDir dir;
  TempDir::write(dir / "s.txt", "old");
  rt::TextFile f = rt::file_text_open_write(dir / "s.txt");
  ASSERT_FALSE(f.is_none());
  rt::file_text_write_string(f, "{\"a\":1}");
  rt::file_text_writeln(f);
  EXPECT_EQ(TempDir::read(dir / "s.txt"), "old");  // untouched until closed
  EXPECT_TRUE(rt::file_text_close(f));
  EXPECT_EQ(TempDir::read(dir / "s.txt"), "{\"a\":1}\n");
  // Counting the folder's entries would reveal any helper file left beside s.txt.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);  // no temporary left

  rt::TextFile a = rt::file_text_open_append(dir / "s.txt");
  rt::file_text_write_string(a, "more");
  EXPECT_TRUE(rt::file_text_close(a));
  EXPECT_EQ(TempDir::read(dir / "s.txt"), "{\"a\":1}\nmore");
  // Opening for writing does not create missing folders; it gives a none handle.
  EXPECT_TRUE(rt::file_text_open_write(dir / "no/such/dir.txt").is_none());
}

TEST(BinFiles, OpenSizeClose) {
  TempDir dir;
  TempDir::write(dir / "b.bin", "12345");
  rt::BinFile f = rt::file_bin_open(dir / "b.bin", 0);
  ASSERT_FALSE(f.is_none());
  EXPECT_EQ(rt::file_bin_size(f), 5);
  rt::file_bin_close(f);
  EXPECT_THROW(rt::file_bin_size(f), rt::Error);
  // A failed open gives a none handle, for a missing file as for a folder, while using the closed
  // handle above raises.
  EXPECT_TRUE(rt::file_bin_open(dir / "none.bin", 0).is_none());
  EXPECT_TRUE(rt::file_bin_open(dir.path(), 0).is_none());
  rt::BinFile w = rt::file_bin_open(dir / "b.bin", 1);
  rt::file_bin_close(w);
  EXPECT_EQ(TempDir::read(dir / "b.bin"), "12345");  // opening never truncates
}

}  // namespace
