// Unpacking archives built in the test with libzip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "loop_test_support.hpp"
#include "rt/http.hpp"

namespace fs = std::filesystem;

namespace {

struct Item {
  std::string name;
  std::string data;
  bool link = false;
  bool folder = false;
  unsigned mode = 0;  // Unix mode bits to record, 0 for none
};

void make_zip(const fs::path& path, const std::vector<Item>& items) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const Item& it : items) {
    if (it.folder) {
      ASSERT_GE(zip_dir_add(za, it.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    zip_source_t* src = zip_source_buffer(za, it.data.data(), it.data.size(), 0);
    zip_int64_t index = zip_file_add(za, it.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0) << it.name;
    if (it.link || it.mode != 0) {
      zip_uint32_t mode = it.link ? (S_IFLNK | 0777) : (S_IFREG | it.mode);
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
  }
  ASSERT_EQ(zip_close(za), 0);
}

class Unzip : public ::testing::Test {
 protected:
  void SetUp() override {
    root = loop_test::fresh_dir("rt_zip_");
    fs::create_directories(root / "out");
  }
  void TearDown() override { fs::remove_all(root); }
  size_t entries_under(const fs::path& p) {
    size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(p)) n += e.is_symlink() ? 0 : 1;
    return n;
  }
  fs::path root;
};

TEST_F(Unzip, WritesEveryFileAndReportsThem) {
  make_zip(root / "a.zip", {{"a.txt", "alpha"},
                            {"dir/", "", false, true},
                            {"dir/b.txt", "beta"},
                            {"./c.txt", "gamma"},
                            {"win\\d.txt", "delta"},
                            {"empty.txt", ""}});
  EXPECT_EQ(rt::zip_unzip((root / "a.zip").string(), (root / "out").string()), 5);
  EXPECT_EQ(loop_test::read_file(root / "out/a.txt"), "alpha");
  EXPECT_EQ(loop_test::read_file(root / "out/dir/b.txt"), "beta");
  EXPECT_EQ(loop_test::read_file(root / "out/c.txt"), "gamma");
  EXPECT_EQ(loop_test::read_file(root / "out/win/d.txt"), "delta");
  EXPECT_TRUE(fs::exists(root / "out/empty.txt"));
  std::vector<std::string> expected = {"a.txt", "dir/b.txt", "c.txt", "win/d.txt", "empty.txt"};
  EXPECT_EQ(rt::zip_unzip_last_files(), expected);
  // Unpacking again replaces the files.
  EXPECT_EQ(rt::zip_unzip((root / "a.zip").string(), (root / "out").string()), 5);
  EXPECT_EQ(entries_under(root / "out"), 7u);  // 5 files, 2 folders
}

TEST_F(Unzip, KeepsTheExecutableBitAndNothingElse) {
  // A release's programs must stay runnable after unpacking; set-id and
  // world-write bits are never taken from an archive.
  make_zip(root / "a.zip", {{"Tavrin", "#!/bin/sh\n", false, false, 0755},
                            {"data.bin", "x", false, false, 0644},
                            {"setuid", "x", false, false, 04777},
                            {"plain", "x"}});
  ASSERT_EQ(rt::zip_unzip((root / "a.zip").string(), (root / "out").string()), 4);
  struct Case {
    const char* name;
    unsigned mode;
  } cases[] = {{"Tavrin", 0755}, {"data.bin", 0644}, {"setuid", 0755}, {"plain", 0644}};
  for (const auto& c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat((root / "out" / c.name).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  }
}

TEST_F(Unzip, RefusesUnsafeArchivesWhole) {
  const std::vector<Item> bad[] = {
      {{"ok.txt", "x"}, {"/abs.txt", "x"}},
      {{"ok.txt", "x"}, {"../up.txt", "x"}},
      {{"ok.txt", "x"}, {"dir/../../up.txt", "x"}},
      {{"ok.txt", "x"}, {"..\\up.txt", "x"}},
      {{"ok.txt", "x"}, {"C:/x.txt", "x"}},
      {{"ok.txt", "x"}, {"link", "/etc/passwd", true}},
  };
  for (const auto& items : bad) {
    SCOPED_TRACE(items[1].name);
    make_zip(root / "bad.zip", items);
    EXPECT_EQ(rt::zip_unzip((root / "bad.zip").string(), (root / "out").string()), -1);
    EXPECT_EQ(entries_under(root / "out"), 0u);
    EXPECT_FALSE(fs::exists(root / "up.txt"));
    EXPECT_TRUE(rt::zip_unzip_last_files().empty());
  }
}

TEST_F(Unzip, DoesNotFollowALinkAlreadyInTheTarget) {
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "out" / "dir");
  make_zip(root / "a.zip", {{"dir/evil.txt", "x"}});
  EXPECT_EQ(rt::zip_unzip((root / "a.zip").string(), (root / "out").string()), -1);
  EXPECT_FALSE(fs::exists(root / "elsewhere" / "evil.txt"));
}

TEST_F(Unzip, ANonArchiveIsAnError) {
  std::ofstream(root / "not.zip") << "plain text";
  EXPECT_EQ(rt::zip_unzip((root / "not.zip").string(), (root / "out").string()), -1);
  EXPECT_EQ(rt::zip_unzip((root / "missing.zip").string(), (root / "out").string()), -1);
}

}  // namespace
