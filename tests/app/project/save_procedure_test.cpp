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

#include "../../support/temp_dir.hpp"
#include "file_bytes.hpp"
#include "lib/owned.hpp"
#include "project/image_file.hpp"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class SaveProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = buffer_from_bytes(pixels(w_, h_, 0xFF0000FF));
    request_.buffMain = main_;
    request_.mainWidth = w_;
    request_.mainHeight = h_;
  }
  void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  TempDir dir_;
  int w_ = 40, h_ = 30;
  Owned<rt::Buffer> main_;
  ImageSaveRequest request_;
};

}  // namespace

TEST_F(SaveProcedure, DeletesLeftoversAndEndsWithTheTargetOnly) {
  const std::string target = dir_.file("Rose.tavr");
  write(target, "old");
  write(target + ".tmp", "half");
  write(target + ".bak", "older");
  ASSERT_TRUE(image_save_file(target, request_));
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
  EXPECT_TRUE(image_load_file(target).has_value());
}

TEST_F(SaveProcedure, RefusesAFolderAsTarget) {
  const std::string target = dir_.file("Rose.tavr");
  std::filesystem::create_directory(target);
  EXPECT_FALSE(image_save_file(target, request_));
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
}

TEST_F(SaveProcedure, KeepsTheOldFileInAnUnwritableFolder) {
  if (::geteuid() == 0) {
    // Permissions do not bind root; a folder no one can write into does.
    EXPECT_FALSE(image_save_file("/proc/tavrin-project.tavr", request_));
    return;
  }
  const std::string target = dir_.file("Rose.tavr");
  write(target, "old");
  ::chmod(dir_.path().c_str(), 0500);
  const bool saved = image_save_file(target, request_);
  ::chmod(dir_.path().c_str(), 0700);
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
}

TEST_F(SaveProcedure, KeepsTheOldFileWhenTheDiskFillsHalfWay) {
  const std::string target = dir_.file("Rose.tavr");
  write(target, "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The write stops at 1000 bytes, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(image_save_file(target, request_) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
  EXPECT_EQ(read_text(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"Rose.tavr"});
}
