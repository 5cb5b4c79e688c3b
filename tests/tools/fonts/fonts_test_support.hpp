#pragma once
// Runs the font set-up tools of the source tree and captures what they print.
#include <cstdio>
#include <string>

namespace tavrin::test {

inline std::string source_path(const std::string& rel) { return std::string(TAVRIN_SOURCE_DIR) + "/" + rel; }

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ShellRun {
  int status = -1;
  std::string output;  // stdout and stderr together
};

inline ShellRun run_shell(const std::string& command) {
  ShellRun r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int w = ::pclose(p);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

}  // namespace tavrin::test
