// Folder renames with retries, and the report of which processes hold files.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

#include "fsops/fsops.hpp"
#include "hooks.hpp"
#include "process/process.hpp"
#include "updater.hpp"

namespace tavrin::updater {
namespace {

// Held and wanted paths are compared as text, so links are resolved first. A path that cannot be
// resolved, such as one that is gone, is used as given.
std::string canonical(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) != nullptr) return buffer;
  return path;
}

// The character after the prefix must be a slash: "/opt/app" covers "/opt/app/x" but not
// "/opt/app2".
bool same_or_inside(const std::string& held, const std::string& path) {
  if (held == path) return true;
  if (path == "/") return true;
  return held.size() > path.size() && held.compare(0, path.size(), path) == 0 && held[path.size()] == '/';
}

void RunLockDiagnostics(const std::string& source) {
  LogLine("      Running lock diagnostics on: " + source);
  LogLine("      -- Pre-flight scan (open-file test) --");
  std::vector<std::string> locked = FindLockedFiles(source);
  if (locked.empty()) {
    LogLine(
        "      No individual file failed an open-file test -- the lock may be on the directory handle itself "
        "(e.g. a window/process with this folder as its current directory) rather than a specific file.");
  } else {
    for (const std::string& path : locked) LogLine("      LOCKED: " + path);
  }
  LogLine("      -- Process scan (names the locking process) --");
  // With no single file found, the folder itself is passed on; it matches processes that hold the
  // folder or anything below it.
  ReportLockingProcesses(locked.empty() ? std::vector<std::string>{source} : locked);
}

}  // namespace

bool IsLockError(int code) { return code == EBUSY || code == ETXTBSY; }

// Tries up to kRenameAttempts times and retries after every kind of error, not just lock errors. A
// fault from the test hook takes the place of the real rename for that attempt. Lock diagnostics
// run only after the last attempt, and only if its error is a lock error.
bool RenameWithRetries(const std::string& source, const std::string& target) {
  for (int attempt = 1;; ++attempt) {
    int err = hooks::RenameFault(source);
    if (err == 0) err = platform::fs::rename_no_replace(source, target);
    if (err == 0) {
      if (attempt >= 2) LogLine("      Rename succeeded on attempt " + std::to_string(attempt) + ".");
      return true;
    }
    if (attempt < kRenameAttempts) {
      // Logs the first failure and then every fifth, so a long wait does not flood the log.
      if (attempt == 1 || attempt % 5 == 0)
        LogLine("      Rename attempt " + std::to_string(attempt) + "/" + std::to_string(kRenameAttempts) +
                " failed (" + DescribeError(err) + ") -- retrying...");
      // The pause grows by 300 ms per attempt up to a cap: 300, 600 and so on to 1800 after the
      // sixth, then 2000 from the seventh on. PauseMs applies the test time scale to it.
      PauseMs(static_cast<unsigned>(std::min(300 * attempt, 2000)));
      continue;
    }
    LogLine("      ERROR: could not rename " + source + " -> " + target + " after " +
            std::to_string(kRenameAttempts) + " attempts (" + DescribeError(err) + ")");
    if (IsLockError(err)) RunLockDiagnostics(source);
    return false;
  }
}

// Finds files by comparing the listing with the paths processes hold; it opens none of them. At
// most kLockProbeLimit entries are looked at. An empty result can also mean that the folder listed
// nothing or that the process scan failed.
std::vector<std::string> FindLockedFiles(const std::string& folder) {
  std::vector<std::string> listed;
  ListFilesRecursive(folder, listed, kLockProbeLimit);
  std::vector<std::string> locked;
  if (listed.empty()) return locked;
  std::vector<platform::proc::HeldPath> held;
  if (platform::proc::scan_held_paths(held) != 0) return locked;
  std::set<std::string> open_files;
  for (const auto& h : held) open_files.insert(h.path);
  for (const std::string& path : listed) {
    // Links are skipped, because canonical would follow them and report a file that may lie
    // outside the folder.
    if (platform::fs::kind_of(path) != platform::fs::Kind::file) continue;
    if (open_files.count(canonical(path)) != 0) locked.push_back(path);
  }
  return locked;
}

// Takes files and folders alike; a folder also matches whatever is held below it. A failed scan is
// logged and not passed on, so callers can use this while handling another error.
void ReportLockingProcesses(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    LogLine("      (no files to check)");
    return;
  }
  std::vector<platform::proc::HeldPath> held;
  if (int err = platform::proc::scan_held_paths(held); err != 0) {
    LogLine("      Process scan unavailable: " + DescribeError(err));
    return;
  }
  std::vector<std::string> wanted;
  for (const std::string& p : paths) wanted.push_back(canonical(p));
  std::vector<std::pair<int, std::string>> holders;
  for (const auto& h : held) {
    bool match = std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return same_or_inside(h.path, w); });
    if (!match) continue;
    // A process may hold several of the paths, so it is listed once, by its process id.
    bool known = std::any_of(holders.begin(), holders.end(), [&](const auto& x) { return x.first == h.pid; });
    if (!known) holders.emplace_back(h.pid, h.process_name);
  }
  if (holders.empty()) {
    LogLine("      Process scan found no processes currently locking these files.");
    return;
  }
  LogLine("      Processes holding a lock (" + std::to_string(holders.size()) + "):");
  for (const auto& [pid, name] : holders) LogLine("        - " + name + " (PID " + std::to_string(pid) + ")");
}

}  // namespace tavrin::updater
