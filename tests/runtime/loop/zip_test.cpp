// Unpacking archives built in the test with libzip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "loop_test_support.hpp"
#include "rt/http.hpp"
#include "support/zip_claim.hpp"

namespace fs = std::filesystem;

namespace {

// Builds small zip archives with libzip in a fresh folder for each test, unpacks them through the
// runtime and compares the returned count, the reported names and what is on disk. A list of items
// describes an archive, make_zip writes it under the fixture's root, and the tests unpack it into
// the "out" folder or a sibling of it. The later tests add a bound, a size limit that the archive
// states in one of its own entries, and end with the same work run as polled jobs. A link item
// carries its target path as its data.
struct Item {
  std::string name;
  std::string data;
  bool link = false;
  bool folder = false;
  unsigned mode = 0;  // Unix mode bits to record, 0 for none
};

// An existing archive at the path is truncated, so a loop can rebuild the same name for each case.
// The ASSERT macros need a void function and leave only this helper, not the calling test.
void make_zip(const fs::path& path, const std::vector<Item>& items) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const Item& it : items) {
    if (it.folder) {
      ASSERT_GE(zip_dir_add(za, it.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    // The last argument 0 leaves the buffer owned by the item. libzip reads it only in zip_close,
    // so the items must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, it.data.data(), it.data.size(), 0);
    // The overwrite flag replaces an entry of exactly the same name. "index" and "./index" differ
    // as names, so an archive can still hold both.
    zip_int64_t index = zip_file_add(za, it.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0) << it.name;
    if (it.link || it.mode != 0) {
      zip_uint32_t mode = it.link ? (S_IFLNK | 0777) : (S_IFREG | it.mode);
      // Unix mode bits belong in the upper half of the 32-bit attributes: a regular file with 0755
      // is 0x81ED, stored as 0x81ED0000.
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
  // Counts files and folders at every depth but no symbolic links. The iterator does not descend
  // into linked folders by default, and it throws when the folder is missing.
  size_t entries_under(const fs::path& p) {
    size_t n = 0;
    for (auto& e : fs::recursive_directory_iterator(p)) n += e.is_symlink() ? 0 : 1;
    return n;
  }
  fs::path root;
};

TEST_F(Unzip, WritesEveryFileAndReportsThem) {
  // Six entries give a result of 5 because the folder entry is not counted. The names also cover a
  // leading "./", which is dropped, and a backslash, which becomes a folder separator.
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
    // The mask keeps the set-id and sticky bits in the comparison, so 04777 must really come out
    // as 0755. With 0777 a surviving set-id bit would go unnoticed.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  }
}

TEST_F(Unzip, RefusesUnsafeArchivesWhole) {
  // Each list starts with a harmless entry, so an empty target afterwards shows that the refusal
  // came before anything was written, not at the offending entry.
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
    // Both "../up.txt" and "dir/../../up.txt" would resolve from "out" to this path, which the
    // count of entries under "out" cannot see.
    EXPECT_FALSE(fs::exists(root / "up.txt"));
    EXPECT_TRUE(rt::zip_unzip_last_files().empty());
  }
}

// The entry name is harmless by itself here; only the link already on disk would carry the write
// outside the target.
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

// A bound read from an index entry "index" that holds the total as a number.
rt::ZipBound number_bound(uint64_t index_max = 64) {
  // The second field limits how many bytes of the index may be read: with 64, an index of 65
  // digits is refused before its text matters.
  return {"index", index_max, [](const std::string& text, std::string& why) -> std::optional<uint64_t> {
            // The empty check is needed because find_first_not_of also returns npos for an empty
            // text, which would then reach stoull and throw.
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
              why = "not a number";
              return std::nullopt;
            }
            return std::stoull(text);
          }};
}

TEST_F(Unzip, AnArchiveBoundByItsIndexWritesNothingUnlessEveryClaimFits) {
  const std::string big(1 << 20, 'z');  // deflates to a few KiB
  struct Case {
    const char* what;
    std::vector<Item> items;
    uint32_t claimBig;  // what the archive claims "big" inflates to (0: the truth)
    double want;
    std::string why;  // a part of the reason given
  };
  // The index counts towards its own bound and towards the file count. With "10", "alpha" and
  // "beta" the claims are 2 + 5 + 4 = 11 bytes, one too many, while "11" fits exactly and gives 3
  // files.
  const Case cases[] = {
      {"within the bound", {{"index", "20"}, {"a", "alpha"}, {"b", "beta"}}, 0, 3, ""},
      {"exactly the bound", {{"index", "11"}, {"a", "alpha"}, {"b", "beta"}}, 0, 3, ""},
      {"claims more", {{"a", "alpha"}, {"index", "10"}, {"b", "beta"}}, 0, -1, "its entries claim 11 bytes"},
      {"no index", {{"a", "alpha"}}, 0, -1, "no \"index\""},
      {"index twice", {{"index", "99"}, {"./index", "99"}}, 0, -1, "twice"},
      {"index larger than read", {{"index", std::string(65, '9')}}, 0, -1, "more than 64"},
      {"index refused", {{"index", "many"}}, 0, -1, "not a number"},
      {"a folder named as the index", {{"index/", "", false, true}, {"index/x", "x"}}, 0, -1, "no \"index\""},
      // The archive lies: "big" claims 100 bytes and inflates to 1 MiB.
      {"inflates past its claim",
       {{"index", "1000"}, {"a", "alpha"}, {"big", big}},
       100,
       -1,
       "\"big\" inflates past the 100 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty target, or files from an earlier success would upset the checks
    // below.
    fs::remove_all(root / "out");
    fs::create_directories(root / "out");
    make_zip(root / "a.zip", c.items);
    // The size is changed in the finished archive because libzip records the true one. The claims
    // then total 4 + 5 + 100 = 109 bytes, within the bound of 1000, so the failure can only come
    // while "big" is inflated.
    if (c.claimBig != 0) {
      std::string bytes = loop_test::read_file(root / "a.zip");
      ASSERT_EQ(tavrin::test::claim_zip_entry_size(bytes, "big", c.claimBig), 2);
      std::ofstream(root / "a.zip", std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string why;
    EXPECT_EQ(rt::zip_unzip((root / "a.zip").string(), (root / "out").string(), number_bound(), &why),
              c.want);
    // Successful cases have an empty expected reason, which find matches in any text, so they do
    // not check the message.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // The lying archive is left out because its claims pass the check, so entries ahead of "big"
    // may already have been written.
    if (c.want < 0 && c.claimBig == 0)
      EXPECT_EQ(entries_under(root / "out"), 0u) << "written before the check";
    // What a lying entry had written is gone; only whole entries stay.
    EXPECT_FALSE(fs::exists(root / "out/big"));
    // rfind from position 0 matches only at the start of the name, so this rejects any leftover
    // whose name begins with ".unzip-".
    for (const auto& e : fs::directory_iterator(root / "out"))
      EXPECT_NE(e.path().filename().string().rfind(".unzip-", 0), 0u) << e.path();
  }
}

TEST_F(Unzip, AJobUnpacksOnAWorkerAndReportsOnce) {
  make_zip(root / "a.zip", {{"index", "6"}, {"a", "alpha"}});
  make_zip(root / "b.zip", {{"index", "4"}, {"a", "alpha"}});
  // Both jobs are started before either is polled, so each id must lead to its own result and
  // reason.
  const double good = rt::zip_unzip_start((root / "a.zip").string(), (root / "out").string(), number_bound());
  const double bad = rt::zip_unzip_start((root / "b.zip").string(), (root / "out2").string(), number_bound());
  EXPECT_NE(good, bad);
  auto wait = [](double id, std::string& why) {
    // Polls at most 10000 times with a 1 ms pause between. A job that never finishes returns
    // kZipRunning, which fails the expectation instead of hanging the test.
    double r = rt::kZipRunning;
    for (int i = 0; i < 10000 && r == rt::kZipRunning; ++i) {
      r = rt::zip_unzip_poll(id, &why);
      if (r == rt::kZipRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
  };
  std::string why;
  EXPECT_EQ(wait(good, why), 2);
  EXPECT_EQ(loop_test::read_file(root / "out/a"), "alpha");
  EXPECT_EQ(wait(bad, why), -1);
  // The index "4" is 1 byte and "alpha" is 5, so the claims are 6 against a bound of 4. In the
  // good archive the same 6 bytes meet a bound of 6.
  EXPECT_NE(why.find("claim 6 bytes, more than the 4"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(root / "out2/a"));
  // Reported once: the job is gone afterwards.
  EXPECT_EQ(rt::zip_unzip_poll(good, &why), -1);
  EXPECT_EQ(why, "no such job");
}

}  // namespace
