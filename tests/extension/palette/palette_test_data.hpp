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

#include "core/parallel.hpp"

namespace tavrin::test {

// The Lab lookup table as the program writes it: the sample colour (4r, 4g, 4b)
// of every cell through the program's sRGB-to-Lab conversion, times 100,
// rounded half to even, three little-endian int16 per cell.
inline const std::vector<uint8_t>& LabTableBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out(262144 * 6);
    double lin[64];
    for (int i = 0; i < 64; ++i) {
      const double c = 4.0 * i / 255.0;
      lin[i] = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    }
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    for (int r = 0; r < 64; ++r)
      for (int g = 0; g < 64; ++g)
        for (int b = 0; b < 64; ++b) {
          const double R = lin[r], G = lin[g], B = lin[b];
          const double X = (0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047;
          const double Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
          const double Z = (0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883;
          const int16_t v[3] = {static_cast<int16_t>(std::nearbyint((116.0 * f(Y) - 16.0) * 100.0)),
                                static_cast<int16_t>(std::nearbyint(500.0 * (f(X) - f(Y)) * 100.0)),
                                static_cast<int16_t>(std::nearbyint(200.0 * (f(Y) - f(Z)) * 100.0))};
          std::memcpy(out.data() + 6 * ((r << 12) | (g << 6) | b), v, sizeof v);
        }
    return out;
  }();
  return bytes;
}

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

struct ThreadRow {
  std::string number;
  double value;  // R + 256 G + 65536 B as stored
};

inline double ColourOf(int r, int g, int b) { return r + 256.0 * g + 65536.0 * b; }

// dmc_colors.bin and dmc_color_names.bin for the given threads.
inline void WriteThreadFiles(const std::string& folder, const std::vector<ThreadRow>& threads) {
  std::string colours, names;
  for (const auto& t : threads) {
    colours.append(reinterpret_cast<const char*>(&t.value), 8);
    names += t.number;
    names.push_back('\0');
  }
  WriteFile(folder + "/dmc_colors.bin", colours);
  WriteFile(folder + "/dmc_color_names.bin", names);
}

// The program's thread catalogue, from the copy in the test data.
inline std::vector<ThreadRow> CatalogueThreads() {
  std::ifstream in(std::string(TAVRIN_TEST_DATA_DIR) + "/palette/dmc_threads.csv");
  std::vector<ThreadRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, ',');) f.push_back(part);
    if (f.size() < 5) continue;
    rows.push_back({f[0], ColourOf(std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]))});
  }
  return rows;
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
    WriteLabTable("lab_lookup_table.bin");
  }
  void TearDown() override {
    ext::SetProcessorCountForTesting(0, false);
    WorkFolder::TearDown();
  }
};

}  // namespace tavrin::test
