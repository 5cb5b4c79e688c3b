// Folder clean-ups never delete through a link: a planted link at any level
// leaves its target folder untouched, and the link itself stays.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <map>

#include "lib/text.hpp"
#include "rt/files.hpp"
#include "reliability_support.hpp"
#include "runtime/core/temp_dir.hpp"
#include "shell/startup_files.hpp"

namespace tavrin {
namespace {

using namespace reliability;
namespace fs = std::filesystem;

// Every entry below a folder with its content (links as "-> target").
std::map<std::string, std::string> tree(const std::string& root) {
  // Maps each path, relative to root, to a description of the entry, so two snapshots can be
  // compared as plain values.
  std::map<std::string, std::string> out;
  // The iterator does not descend into linked folders by default, so a link to a folder counts as
  // one entry.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // The link check has to come first: is_regular_file follows links, so a link to a file would
    // otherwise be recorded with its target's content.
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      out[rel] = TempDir::read(it->path().string());
    else
      out[rel] = "(folder)";
  }
  return out;
}

// Each test gets a fresh pair of folders: area acts as the save area through TAVRIN_SAVE_AREA,
// while target lies outside it and is reached only through planted links.
class Cleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TAVRIN_SAVE_AREA", area.path().c_str(), 1);
    fs::create_directories(target / "sub");
    TempDir::write(target / "notes.txt", "keep me");
    TempDir::write(target / "letter.txt", "keep me too");
    TempDir::write(target / "sub/deep.txt", "deep");
    // Taken after the last write; a test that changes target itself must take the snapshot again
    // before it calls the code under test.
    before = tree(target.path());
  }
  void TearDown() override { ::unsetenv("TAVRIN_SAVE_AREA"); }

  // Comparing whole maps catches removed, added and rewritten entries alike, but not changed times
  // or permissions.
  void expect_target_untouched() { EXPECT_EQ(tree(target.path()), before); }

  TempDir area, target;
  std::map<std::string, std::string> before;
};

TEST_F(Cleanup, ADebuggerFolderThatIsALinkIsLeftAlone) {
  // The link is planted first, so create_save_area_folders already finds the name Debugger taken
  // by it.
  ASSERT_EQ(::symlink(target.path().c_str(), (area / "Debugger").c_str()), 0);
  create_save_area_folders();
  delete_debug_files();
  expect_target_untouched();
  EXPECT_TRUE(is_link(area / "Debugger"));
}

TEST_F(Cleanup, ALinkInsideDebuggerIsLeftAloneAndTheRealFilesGo) {
  // Here Debugger is a real folder and only one entry in it is a link, so the clean-up must decide
  // entry by entry.
  create_save_area_folders();
  TempDir::write(area / "Debugger/log.txt", "old log");
  ASSERT_EQ(::symlink((target / "notes.txt").c_str(), (area / "Debugger/notes.txt").c_str()), 0);
  delete_debug_files();
  EXPECT_FALSE(exists_as_entry(area / "Debugger/log.txt"));
  EXPECT_TRUE(is_link(area / "Debugger/notes.txt"));
  expect_target_untouched();
}

TEST_F(Cleanup, ClearingAFolderNeverFollowsALinkAtAnyLevel) {
  struct Case {
    const char* name;
    const char* link;     // made a link to the target folder
    const char* cleared;  // handed to clear_subfolder
  } cases[] = {
      {"the folder itself", "Temp/Resample", "Temp/Resample"},
      {"a parent folder", "Updater", "Updater/Version"},
      {"a parent folder, with a closing slash", "Updater", "Updater/Zip/"},
      {"a link inside the folder", "Temp/Create Pdf/pages", "Temp/Create Pdf"},
      {"a link two levels down", "Error/a/b", "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a link without following it, so this clears the previous case and leaves
    // target whole. Without it the second Updater case would fail in symlink, as the name would
    // still exist.
    for (const char* top : {"Temp", "Updater", "Error"}) fs::remove_all(area / top);
    // Only the parent is made, since symlink needs the last name free: for Error/a/b this creates
    // Error/a.
    fs::create_directories(fs::path(area / c.link).parent_path());
    // What the target holds is also in the folder tree, as a real folder would.
    ASSERT_EQ(::symlink(target.path().c_str(), (area / c.link).c_str()), 0);
    // With Updater linked to target, Updater/Version resolves to this real folder, so the path
    // handed over exists and only its parent gives the link away.
    fs::create_directories(target / "Version");
    fs::create_directories(target / "Zip");
    // The two folders above changed target, so the snapshot from SetUp no longer fits.
    before = tree(target.path());
    clear_subfolder(area / c.cleared);
    expect_target_untouched();
    EXPECT_TRUE(is_link(area / c.link));
  }
}

TEST_F(Cleanup, DestroyingAFolderRemovesOnlyItsOwnFilesAndFolders) {
  fs::create_directories(area / "Temp/work/inner");
  TempDir::write(area / "Temp/work/a.png", "a");
  TempDir::write(area / "Temp/work/inner/b.png", "b");
  EXPECT_TRUE(rt::directory_destroy(area / "Temp/work"));
  EXPECT_FALSE(exists_as_entry(area / "Temp/work"));

  // A FIFO and a link are not regular files: they stay, and so does their folder.
  fs::create_directories(area / "Temp/work");
  TempDir::write(area / "Temp/work/a.png", "a");
  plant(Hostile::fifo, area / "Temp/work/pipe");
  ASSERT_EQ(::symlink((target / "notes.txt").c_str(), (area / "Temp/work/link").c_str()), 0);
  // False does not mean nothing happened: a.png is gone, while the entries that stay keep the
  // folder from being removed.
  EXPECT_FALSE(rt::directory_destroy(area / "Temp/work"));
  EXPECT_FALSE(exists_as_entry(area / "Temp/work/a.png"));
  EXPECT_TRUE(exists_as_entry(area / "Temp/work/pipe"));
  EXPECT_TRUE(is_link(area / "Temp/work/link"));
  expect_target_untouched();
}

TEST_F(Cleanup, StartUpRemovesOnlyTheLeftoversOfEarlierRuns) {
  create_save_area_folders();
  // What a run killed while writing leaves, by the one name pattern of atomic writes.
  const std::string old_tmp = area / "Settings/.settings.bin.tmp-4242-0";
  const std::string old_debug = area / "Debugger/.settings.txt.tmp-4242-7";
  // The name matches the leftover pattern, so only its time can save this file.
  const std::string current = area / "Settings/.settings.bin.tmp-4243-1";
  // This one is made old as well, so only its name can save it: letters stand where the pattern
  // has numbers.
  const std::string not_ours = area / "Settings/.settings.bin.tmp-abc";
  const std::string user_file = area / "Settings/settings.bin";
  for (const std::string& f : {old_tmp, old_debug, current, not_ours, user_file}) TempDir::write(f, "bytes");
  const std::string old_link = area / "Settings/.x.tmp-4242-9";
  ASSERT_EQ(::symlink((target / "notes.txt").c_str(), old_link.c_str()), 0);
  // An hour old, except the one written during this run.
  for (const std::string& f : {old_tmp, old_debug, not_ours, user_file}) {
    // utimes takes the access time first and then the modification time; both are set to 3600
    // seconds ago.
    struct timeval times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(f.c_str(), times), 0);
  }
  // A minute ahead keeps the file newer than the start of this run, however coarse the file times
  // are.
  struct timeval future[2] = {{::time(nullptr) + 60, 0}, {::time(nullptr) + 60, 0}};
  ASSERT_EQ(::utimes(current.c_str(), future), 0);

  // The first call only had to provide the folders; this second one meets the prepared files and
  // does the removal being tested.
  create_save_area_folders();
  EXPECT_FALSE(exists_as_entry(old_tmp));
  EXPECT_FALSE(exists_as_entry(old_debug));
  for (const std::string& f : {current, not_ours, user_file, old_link}) EXPECT_TRUE(exists_as_entry(f)) << f;
  expect_target_untouched();
}

}  // namespace
}  // namespace tavrin
