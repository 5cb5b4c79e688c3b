/*
 * Ties a scratch folder's lifetime to an object: the constructor creates it or aborts, and the
 * destructor deletes it, ignoring errors because a destructor must not throw.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rt-core-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so tmpl holds the real name afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl + "/";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending with "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const std::string& file, const std::string& bytes) {
    // The temporary stream closes at the semicolon, so a read right after sees all bytes.
    std::ofstream(file, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};
