#pragma once
// A save area of the fuzz run's own, removed at exit, for the targets that
// read the program's files the way start-up does.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::string& private_save_area() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/tavrin-fuzz-save-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    ::setenv("TAVRIN_SAVE_AREA", tmpl, 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::getenv("TAVRIN_SAVE_AREA"), ec);
    });
    return std::string(tmpl) + "/";
  }();
  return dir;
}

inline void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}
