#pragma once
// Small helpers of the OS-service tests: a private runtime folder and
// polling.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"

namespace tavrin::test {

// A folder of its own (mode 0700) as XDG_RUNTIME_DIR for the test.
class RuntimeDir {
 public:
  RuntimeDir() { ::setenv("XDG_RUNTIME_DIR", path().c_str(), 1); }
  ~RuntimeDir() { ::unsetenv("XDG_RUNTIME_DIR"); }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  std::string path() const { return dir_.path().string(); }
  // The program's private folder inside it.
  std::string private_dir() const { return path() + "/Tavrin/"; }

 private:
  TempDir dir_;
};

// Polls until `done` holds or about 2 s pass.
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace tavrin::test
