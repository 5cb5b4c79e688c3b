#pragma once
// Test support for the palette operations: a private working folder, the
// program's data files written into it, and the operation's log.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "api/colour.h"
#include "api/palette.h"
#include "core/parallel.hpp"
#include "extension/palette/lab_table_bytes.hpp"
#include "extension/palette/thread_catalogue.hpp"

namespace tavrin::test {

inline void WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  ASSERT_TRUE(out.good()) << path;
}

inline void WriteFile(const std::string& path, const std::string& bytes) { WriteFile(path, bytes.data(), bytes.size()); }

inline void WriteLabTable(const std::string& path) {
  const auto& t = LabTableBytes();
  WriteFile(path, t.data(), t.size());
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// dmc_colors.bin and dmc_color_names.bin for the given threads.
inline void WriteThreadFiles(const std::string& folder, const std::vector<ThreadRow>& threads) {
  const ThreadFiles files = ThreadFileBytes(threads);
  WriteFile(folder + "/" TAVRIN_PALETTE_THREAD_COLOURS_FILE, files.colours);
  WriteFile(folder + "/" TAVRIN_PALETTE_THREAD_NAMES_FILE, files.names);
}

// The program's thread catalogue, from the copy in the test data.
inline std::vector<ThreadRow> CatalogueThreads() {
  return CatalogueThreadsFrom(std::string(TAVRIN_TEST_DATA_DIR) + "/palette/dmc_threads.csv");
}

// A private working folder: the test changes into it (data files are opened
// by bare name) and the operation logs go to a private runtime folder inside.
class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-palette-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const std::string run = dir_ + "/run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  std::string LogText(const char* name) const { return ReadText(dir_ + "/run/Tavrin/" + name); }

 private:
  std::filesystem::path previous_;
  std::string dir_;
};

// A work folder holding the Lab table; the processor count is reset after
// each test.
class LabTableFolder : public WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    WriteLabTable(TAVRIN_COLOUR_LAB_TABLE_FILE);
  }
  void TearDown() override {
    ext::SetProcessorCountForTesting(0, false);
    WorkFolder::TearDown();
  }
};

}  // namespace tavrin::test
