#pragma once
// A private folder under /tmp for one benchmark program, removed at exit.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// The folder's path with a trailing "/"; made on first use.
inline const std::string& temp_folder(const char* stem) {
  // The exit handler reads a plain array: it runs after the string below has
  // been destroyed.
  static char path[256];
  static const std::string dir = [stem] {
    std::snprintf(path, sizeof path, "/tmp/%s-XXXXXX", stem);
    if (::mkdtemp(path) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(path); });
    return std::string(path) + "/";
  }();
  return dir;
}

}  // namespace bench
