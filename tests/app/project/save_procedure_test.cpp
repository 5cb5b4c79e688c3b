// Replacing a project file: leftovers go first, a failure keeps the old file
// and leaves no temporary, and only the target remains after success.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../support/temp_dir.hpp"
#include "file_bytes.hpp"
#include "lib/owned.hpp"
#include "project/build_file.hpp"
#include "project/chunk_file.hpp"
#include "project/image_file.hpp"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Reads to the end of the stream in binary mode, so the result can be compared byte for byte. A
// path that cannot be opened gives empty Bytes, which then shows as a mismatch in the comparison.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a fresh fixture, and with it its own folder and a request holding just a main
// layer; tests that need a quarter or back layer add it to request_ themselves. Saves go to a path
// inside dir_, and names() then lists the whole folder, so a temporary left behind shows up as an
// extra name. Members are destroyed in reverse order, so request_ goes before main_, the buffer it
// was filled from.
class SaveProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = buffer_from_bytes(pixels(w_, h_, 0xFF0000FF));
    request_.buffMain = main_;
    request_.mainWidth = w_;
    request_.mainHeight = h_;
  }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next line runs. An existing file is truncated.
  void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Folders count as entries too. The names are sorted because directory_iterator gives them in no
  // fixed order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  TempDir dir_;
  // Size of the main layer. The tests below size the other layers from it: twice per side for the
  // quarter layer (80 x 60) and eight times for the back layer (320 x 240).
  int w_ = 40, h_ = 30;
  Owned<rt::Buffer> main_;
  ImageSaveRequest request_;
};

}  // namespace

TEST_F(SaveProcedure, DeletesLeftoversAndEndsWithTheTargetOnly) {
  const std::string target = dir_.file("Rose.tavr");
  write(target, "old");
  // Neighbours named after the target, as an interrupted save would leave them. Both exist before
  // the save, so it must cope with these names being taken.
  write(target + ".tmp", "half");
  write(target + ".bak", "older");
  ASSERT_TRUE(image_save_file(target, request_));
  // Comparing the whole listing covers the two planted files and any temporary the save itself
  // made.
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
  EXPECT_TRUE(image_load_file(target).has_value());
}

TEST_F(SaveProcedure, RefusesAFolderAsTarget) {
  const std::string target = dir_.file("Rose.tavr");
  // The folder is empty, so a plain remove of the old target would succeed in deleting it; the
  // checks below require that it stays.
  std::filesystem::create_directory(target);
  EXPECT_FALSE(image_save_file(target, request_));
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
}

TEST_F(SaveProcedure, KeepsTheOldFileInAnUnwritableFolder) {
  if (::geteuid() == 0) {
    // Permissions do not bind root; a folder no one can write into does.
    EXPECT_FALSE(image_save_file("/proc/tavrin-project.tavr", request_));
    // Mode 0500 would not stop root from writing, so the checks that follow would fail for it.
    return;
  }
  const std::string target = dir_.file("Rose.tavr");
  write(target, "old");
  ::chmod(dir_.path().c_str(), 0500);
  // The result is kept in a variable so that the folder's mode is restored before any check runs.
  // Without write permission on the folder its entries cannot be removed, which would also hinder
  // cleaning it up.
  const bool saved = image_save_file(target, request_);
  ::chmod(dir_.path().c_str(), 0700);
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
}

TEST_F(SaveProcedure, KeepsTheOldFileWhenTheDiskFillsHalfWay) {
  const std::string target = dir_.file("Rose.tavr");
  write(target, "old");
  // A file size limit holds for the whole process, and a lowered hard limit cannot be raised again
  // without privilege, so the save runs in a child and the test process keeps its own limits.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, which runs no destructors, so its copy of the fixture cannot
  // delete the folder the parent still has to look at. Its exit code is 1 when the save claims
  // success and 0 when it reports the failure. With SIGXFSZ ignored, a write past the limit
  // returns an error instead of killing the process.
  if (child == 0) {
    // The write stops at 1000 bytes, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(image_save_file(target, request_) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code; without this check a crash could pass for a
  // refused save.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
}

// The saved file is the one the joined form gives, byte for byte, for both
// kinds; read back from the disk it gives the layers that were saved.
TEST_F(SaveProcedure, SavedFilesHoldTheirBytesAndReadBack) {
  Owned<rt::Buffer> part = buffer_from_bytes(pixels(2 * w_, 2 * h_, 0xFF00FF00));
  Owned<rt::Buffer> back = buffer_from_bytes(pixels(8 * w_, 8 * h_, 0x80123456));
  request_.buffPart = part;
  request_.buffBack = back;
  request_.partWidth = 2 * w_, request_.partHeight = 2 * h_, request_.backWidth = 8 * w_,
  request_.backHeight = 8 * h_;
  const std::string image = dir_.file("Rose.tavr");
  ASSERT_TRUE(image_save_file(image, request_));
  // image_file_bytes builds the same file in one buffer, which makes it the reference for what
  // image_save_file put on the disk.
  Owned<rt::Buffer> joined = image_file_bytes(request_);
  EXPECT_EQ(read_bytes(image), buffer_bytes(joined));
  auto loaded = image_load_file(image);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(buffer_bytes(loaded->buff_main_stitch), buffer_bytes(main_));
  EXPECT_EQ(buffer_bytes(loaded->buff_partial_stitch), buffer_bytes(part));
  EXPECT_EQ(buffer_bytes(loaded->buff_back_stitch), buffer_bytes(back));

  BuildSaveRequest b;
  // A value other than 0, so that a completed layer that was lost and zero-filled on loading would
  // not compare equal.
  Owned<rt::Buffer> completed = buffer_from_bytes(pixels(w_, h_, 1));
  b.buffMain = main_, b.buffPart = part, b.buffBack = back, b.buffCompleted = completed;
  b.mainWidth = w_, b.mainHeight = h_, b.partWidth = 2 * w_, b.partHeight = 2 * h_, b.backWidth = 8 * w_,
  b.backHeight = 8 * h_;
  const std::string build = dir_.file("Chart.tavr");
  ASSERT_TRUE(build_save_file(build, b, rt::DsMap::none()));
  Owned<rt::Buffer> joinedBuild = build_file_bytes(b, {});
  EXPECT_EQ(read_bytes(build), buffer_bytes(joinedBuild));
  auto chart = build_load_file(build);
  ASSERT_TRUE(chart.has_value());
  EXPECT_EQ(buffer_bytes(chart->buff_back_stitch), buffer_bytes(back));
  EXPECT_EQ(buffer_bytes(chart->buff_completed), buffer_bytes(completed));
  EXPECT_EQ(buffer_bytes(chart->buff_searched), pixels(w_, h_, 0));  // absent: zero-filled
}

// Read from the disk, a file is refused exactly when its bytes are refused in
// memory, and otherwise gives the same layers.
TEST_F(SaveProcedure, FilesOnDiskAreJudgedAsTheirBytesAre) {
  Owned<rt::Buffer> back = buffer_from_bytes(pixels(8 * w_, 8 * h_, 0xFF0000AA));
  request_.buffBack = back;
  request_.backWidth = 8 * w_, request_.backHeight = 8 * h_;
  Owned<rt::Buffer> joined = image_file_bytes(request_);
  const Bytes good = buffer_bytes(joined);
  Bytes duplicated = good;
  // The second BACK chunk has the same size and content as the first, so its being there twice is
  // the one thing a reader can object to.
  put_chunk(duplicated, "BACK", pixels(8 * w_, 8 * h_, 0xFF0000AA));
  Bytes longTag = good;
  longTag.resize(good.size() + 10000, 'x');  // a tag without its 0 byte, longer than a read window
  const struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"whole", good},
      {"trailing zeros", good + Bytes(7, 0)},
      {"nine bytes", Bytes(good.begin(), good.begin() + 9)},
      {"cut in the back layer", Bytes(good.begin(), good.end() - 5)},
      {"duplicate chunk", duplicated},
      {"unterminated tag", longTag},
  };
  // The table does not say which cases are valid. The in-memory reader decides, and the loader
  // must agree with it.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir_.file("Case.tavr");
    // One path serves all cases, and some are shorter than the one before, so the old bytes must
    // be truncated away. The temporary stream closes here, before the file is loaded.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(k.bytes.data()), static_cast<std::streamsize>(k.bytes.size()));
    ImageFileContents inMemory;
    // image_read_file returns an error text, so an empty result means the bytes were accepted.
    const bool accepted = image_read_file(k.bytes, program_file_version(), inMemory).empty();
    const auto onDisk = image_load_file(path);
    ASSERT_EQ(onDisk.has_value(), accepted);
    // After a refusal there are no layers to compare, and onDisk holds no value to dereference.
    if (!accepted) continue;
    EXPECT_EQ(buffer_bytes(onDisk->buff_main_stitch), buffer_bytes(inMemory.buff_main_stitch));
    EXPECT_EQ(buffer_bytes(onDisk->buff_back_stitch), buffer_bytes(inMemory.buff_back_stitch));
  }
  EXPECT_FALSE(image_load_file(dir_.file("Missing.tavr")).has_value());
  EXPECT_FALSE(image_load_file(dir_.path()).has_value());  // a folder
}
