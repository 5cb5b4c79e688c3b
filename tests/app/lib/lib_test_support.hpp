#pragma once
// Helpers for the library's tests: a private save area and captured debug
// output.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rt/debug.hpp"
#include "runtime/core/temp_dir.hpp"

// A private folder used as the save area for one test, removed afterwards.
class TempSaveArea : public TempDir {
 public:
  TempSaveArea() { ::setenv("TAVRIN_SAVE_AREA", path().c_str(), 1); }
  ~TempSaveArea() { ::unsetenv("TAVRIN_SAVE_AREA"); }

  // Writes a file, creating its folders.
  static void write(const std::string& file, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    TempDir::write(file, bytes);
  }
};

// Collects the debug output while it lives.
class DebugCapture {
 public:
  DebugCapture() {
    previous_ = rt::set_debug_message_hook([this](const std::string& m) { lines.push_back(m); });
  }
  ~DebugCapture() { rt::set_debug_message_hook(previous_); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> lines;

 private:
  rt::DebugMessageHook previous_;
};
