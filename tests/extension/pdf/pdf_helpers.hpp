#pragma once
// Shared pieces of the PDF tests: running the command-line PDF tools, small
// pictures, recorded message boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "msgbox/msgbox.hpp"

namespace tavrin::test::pdf {

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command line built by the test from its own temporary paths.
inline CommandResult run_command(const std::string& command) {
  CommandResult r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
  r.status = ::pclose(p);
  return r;
}

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Writes bytes to a file of the test's own.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> px;  // RGB rows top to bottom
  const uint8_t* at(int x, int y) const { return px.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// Reads a binary P6 file as written by pdftoppm and mutool.
inline Rgb read_ppm(const std::string& path) {
  Rgb img;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return img;
  int maxval = 0;
  if (std::fscanf(f, "P6 %d %d %d", &img.width, &img.height, &maxval) == 3 && std::fgetc(f) != EOF) {
    img.px.resize(static_cast<size_t>(img.width) * img.height * 3);
    if (std::fread(img.px.data(), 1, img.px.size(), f) != img.px.size()) img = Rgb{};
  }
  std::fclose(f);
  return img;
}

// Points the private temporary folder (and with it the diagnostic logs) at a
// folder of this test's own while alive, so tests running side by side never
// share a log.
class PrivateTempFolder {
 public:
  PrivateTempFolder() {
    char pattern[] = "/tmp/tavrin-runtime-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~PrivateTempFolder() {
    if (had_old_) ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_, old_;
  bool had_old_ = false;
};

struct Box {
  std::string title, text;
};

// Records every message box while alive.
class BoxRecorder {
 public:
  BoxRecorder() {
    boxes().clear();
    platform::set_message_box_hook_for_testing(record);
  }
  ~BoxRecorder() { platform::set_message_box_hook_for_testing(nullptr); }
  static std::vector<Box>& boxes() {
    static std::vector<Box> b;
    return b;
  }

 private:
  static void record(const std::string& title, const std::string& text, platform::MessageIcon) {
    boxes().push_back({title, text});
  }
};

}  // namespace tavrin::test::pdf
