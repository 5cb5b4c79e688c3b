// FIFOs, huge sparse files, links and folders where start-up reads the
// settings, the crash log and the lookup tables: each read ends at once with
// its fallback, nothing is read through a link and a link's target is never
// touched.
#include <gtest/gtest.h>

#include <cstdlib>

#include "palette/lookup_tables.hpp"
#include "rt/buffer.hpp"
#include "reliability_support.hpp"
#include "runtime/core/temp_dir.hpp"
#include "shell/crash_log.hpp"
#include "shell/settings.hpp"

namespace tavrin {
namespace {

using namespace reliability;
using namespace std::chrono_literals;

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("TAVRIN_SAVE_AREA", area.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("TAVRIN_SAVE_AREA"); }

  // A readable file elsewhere that a planted link points at.
  std::string outside_file(const std::string& bytes) {
    std::filesystem::create_directories(elsewhere.path());
    const std::string path = elsewhere / "target";
    TempDir::write(path, bytes);
    return path;
  }

  TempDir area, elsewhere;
};

TEST_F(HostileFiles, SettingsFallBackToTheDefaults) {
  const std::string good = rt::base64_encode(R"({"settingsToggleLightMode":0,"settingsMyStash":{"310":3}})") + '\0';
  for (Hostile h : kAllHostile) {
    SCOPED_TRACE(name_of(h));
    std::filesystem::remove_all(area / "Settings");
    const std::string target = outside_file(good);
    plant(h, area / kSettingsFile, target);
    SettingsState s;
    s.settingsToggleLightMode = 7;
    rt::DsMap stash = rt::ds_map_create();
    ASSERT_TRUE(finishes_within(20s, [&] { load_settings(s, stash); }));
    EXPECT_EQ(s.settingsToggleLightMode, 1);
    EXPECT_EQ(rt::ds_map_size(stash), 0);
    rt::ds_map_destroy(stash);
    EXPECT_EQ(TempDir::read(target), good);
  }
}

TEST_F(HostileFiles, ACrashLogThatCannotBeReadIsMovedAside) {
  for (Hostile h : kAllHostile) {
    SCOPED_TRACE(name_of(h));
    std::filesystem::remove_all(area / "Error");
    const std::string target = outside_file("QUJD");
    plant(h, area / kCrashLogFile, target);
    std::string text = "unset";
    ASSERT_TRUE(finishes_within(20s, [&] { text = read_crash_log_text(); }));
    EXPECT_EQ(text, "");
    // Kept for the user, but out of the way: the next start is a normal one.
    EXPECT_FALSE(exists_as_entry(area / kCrashLogFile));
    EXPECT_TRUE(exists_as_entry(area / kCrashLogUnreadableFile));
    EXPECT_EQ(TempDir::read(target), "QUJD");
  }
}

TEST_F(HostileFiles, AReadableCrashLogStaysAndAnOlderUnreadableOneIsReplaced) {
  std::filesystem::create_directories(area / "Error");
  TempDir::write(area / kCrashLogFile, "QUJD");
  EXPECT_EQ(read_crash_log_text(), "QUJD");
  EXPECT_EQ(TempDir::read(area / kCrashLogFile), "QUJD");

  TempDir::write(area / kCrashLogUnreadableFile, "older");
  plant(Hostile::huge_sparse_file, area / kCrashLogFile);
  EXPECT_EQ(read_crash_log_text(), "");
  EXPECT_EQ(std::filesystem::file_size(area / kCrashLogUnreadableFile), uintmax_t{40} << 30);
}

TEST_F(HostileFiles, ALookupTableIsRebuiltInPlaceOfTheEntry) {
  for (Hostile h : kAllHostile) {
    SCOPED_TRACE(name_of(h));
    const std::string folder = area / "install/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // A table of the right size is loaded as it is, so only the Lab table is built.
    TempDir::write(folder + kDmcTableFile, std::string(static_cast<std::size_t>(kDmcTableSize), '\0'));
    const std::string target = outside_file("not a table");
    plant(h, folder + kLabTableFile, target);
    ColourTableState lab;
    CatalogueState cat;
    cat.listDmcColors = rt::ds_list_create();
    ASSERT_TRUE(finishes_within(120s, [&] { load_lookup_tables(lab, cat, folder); }));
    if (h == Hostile::folder) {
      // Nothing can take a folder's place: the table stays unloaded.
      EXPECT_TRUE(lab.buffLABLookUpTable.is_none());
    } else {
      ASSERT_FALSE(lab.buffLABLookUpTable.is_none());
      EXPECT_EQ(rt::buffer_get_size(lab.buffLABLookUpTable), kLabTableSize);
      EXPECT_FALSE(is_link(folder + kLabTableFile));
      EXPECT_EQ(std::filesystem::file_size(folder + kLabTableFile), static_cast<uintmax_t>(kLabTableSize));
      rt::buffer_delete(lab.buffLABLookUpTable);
    }
    ASSERT_FALSE(cat.buffDmcLookUpTable.is_none());
    rt::buffer_delete(cat.buffDmcLookUpTable);
    rt::ds_list_destroy(cat.listDmcColors);
    EXPECT_EQ(TempDir::read(target), "not a table");
  }
}

TEST(FileReader, SaysWhyAFileWasNotRead) {
  TempDir dir;
  TempDir::write(dir / "small", "abc");
  TempDir::write(dir / "big", std::string(100, 'x'));
  plant(Hostile::fifo, dir / "fifo");
  plant(Hostile::link_to_a_file, dir / "link", dir / "small");
  struct Case {
    const char* name;
    bool follow;
    rt::FileReadError want;
  } cases[] = {
      {"small", false, rt::FileReadError::none},      {"big", false, rt::FileReadError::too_large},
      {"fifo", false, rt::FileReadError::not_a_file}, {"link", false, rt::FileReadError::not_a_file},
      {"link", true, rt::FileReadError::none},        {"missing", false, rt::FileReadError::missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.follow ? " (links followed)" : ""));
    rt::FileRead r = rt::file_read_limited(dir / c.name, 10, c.follow);
    EXPECT_EQ(r.error, c.want) << rt::file_read_error_text(r.error);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), c.want == rt::FileReadError::none ? "abc" : "");
    if (c.follow) continue;
    // A buffer loads the same way, its bytes read straight into its storage.
    rt::FileReadError why = rt::FileReadError::none;
    const rt::Buffer b = rt::buffer_load_limited(dir / c.name, 10, &why);
    EXPECT_EQ(why, c.want) << rt::file_read_error_text(why);
    EXPECT_EQ(rt::buffer_exists(b), c.want == rt::FileReadError::none);
    if (rt::buffer_exists(b)) {
      EXPECT_EQ(rt::buffer_get_used_size(b), 3);
      EXPECT_EQ(std::string(static_cast<const char*>(rt::buffer_get_read_address(b)), 3), "abc");
      rt::buffer_delete(b);
    }
  }
}

}  // namespace
}  // namespace tavrin
