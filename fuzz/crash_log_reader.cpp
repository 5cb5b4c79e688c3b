// The crash log as start-up reads it, from arbitrary bytes: the text comes
// back unchanged (up to a 0 byte, where text ends) and the file stays where
// it is.
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

#include "private_save_area.hpp"
#include "shell/crash_log.hpp"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = private_save_area() + kCrashLogFile;
  write_bytes(file, data, size);
  const std::string text = read_crash_log_text();
  const std::string stored(reinterpret_cast<const char*>(data), size);
  if (text != stored.substr(0, stored.find('\0'))) std::abort();
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) std::abort();
  return 0;
}
