// The update run: wait, check, stage, switch with rollback, relaunch, clean up.
#include <cstdio>

#include "fsops/fsops.hpp"
#include "msgbox/msgbox.hpp"
#include "process/process.hpp"
#include "updater.hpp"

namespace tavrin::updater {
namespace {

namespace fs = platform::fs;
using platform::MessageIcon;
using platform::show_message_box;

// Replaces an installed folder with a new release and starts the program again. UpdateRun waits
// for the running program, checks the download, builds the new install in a staging folder and
// only then swaps folders with two renames, undoing the first if the second fails. The flags
// is_signed, cloned and applied carry the outcome forward: each stage runs only if the one before
// it succeeded, and together they choose the message the user sees. Failures do not end the run
// early; the relaunch and the clean-up follow in each case.
const char* const kTitle = "Tavrin Updater";

bool folder_exists(const std::string& path) { return fs::kind_of(path) == fs::Kind::directory; }

// For the log only: a failed query or a nearly full disk does not stop the run. The figure divides
// by 2^30, so 5368709120 bytes show as 5.00.
void LogFreeDiskSpace(const std::string& folder) {
  std::uint64_t bytes = 0;
  if (int err = fs::free_space(folder, bytes); err != 0) {
    LogLine("      Could not query free disk space: " + DescribeError(err));
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / static_cast<double>(1ull << 30));
  LogLine(std::string("      Free disk space: ") + text + " GB");
}

// Returns nothing because the run goes on whatever happens here. When the process cannot be opened
// there is nothing to wait on, so the grace period is skipped too.
void WaitForMainProcess(std::uint32_t pid) {
  const std::string id = std::to_string(pid);
  platform::proc::ProcessHandle process;
  if (int err = process.open(pid); err != 0) {
    LogLine("[1/5] Game process (PID " + id + ") already exited or could not be opened: " + DescribeError(err));
    return;
  }
  LogLine("[1/5] Waiting for Tavrin (PID " + id + ") to close...");
  int err = 0;
  switch (process.wait(WaitTimeoutMs(30000), err)) {
    case platform::proc::ProcessHandle::Wait::ended:
      LogLine("      Game closed.");
      break;
    case platform::proc::ProcessHandle::Wait::timed_out:
      LogLine(
          "      Timed out after 30s waiting for the game to close -- proceeding anyway. This is a likely cause of "
          "later sharing violations if it's still shutting down.");
      break;
    case platform::proc::ProcessHandle::Wait::failed:
      LogLine("      Process wait returned unexpected result 4294967295: " + DescribeError(err));
      break;
  }
  // Reached after all three wait results, so a timeout is also followed by this pause.
  LogLine("      Grace period: waiting 500ms for handles to fully release...");
  PauseMs(500);
}

// Removes a leftover of an earlier run. The backup of the previous install is
// kept while the install itself is missing: it may be the only copy left.
void RemoveLeftover(const std::string& folder, const std::string& destDir, bool is_backup) {
  if (!folder_exists(folder)) return;
  if (is_backup && !folder_exists(destDir)) {
    LogLine("      WARNING: found " + folder + " while " + destDir +
            " is missing -- keeping it, it may be the only copy of the previous install.");
    return;
  }
  LogLine("      Found leftover " + folder + " from a previous run -- removing it.");
  DeleteFolderRecursive(folder);
}

}  // namespace

int UpdateRun(std::uint32_t mainAppPid, const std::string& sourceDir, const std::string& destDir,
              const std::string& relaunchExeName) {
  LogFreeDiskSpace(destDir);
  // Both names are siblings of destDir: /opt/tavrin gives /opt/tavrin.new and /opt/tavrin.old.
  // Switching then needs only renames within one parent folder, not another copy.
  const std::string stagingDir = destDir + ".new";
  const std::string backupDir = destDir + ".old";
  WaitForMainProcess(mainAppPid);
  // Copying overwrites files of the same name but leaves others alone, so files of an old staging
  // folder would otherwise end up in the new install.
  RemoveLeftover(stagingDir, destDir, false);
  // RenameWithRetries never replaces an existing target, so a backup left in place would block
  // moving the current install aside.
  RemoveLeftover(backupDir, destDir, true);

  platform::signing::Manifest manifest;
  // Checked before anything is copied: a refused update never creates the staging folder. The
  // manifest is filled only on success and is used again for the staged copy.
  bool is_signed = VerifyUpdateSignatures(sourceDir, &manifest);
  bool cloned = false;
  bool applied = false;
  if (is_signed) {
    LogLine("[2/5] Staging the new install (cloning " + destDir + " -> " + stagingDir + ")...");
    cloned = CopyFolderRecursive(destDir, stagingDir);
  }
  if (cloned) {
    LogLine("[3/5] Applying update to staged copy (" + sourceDir + " -> " + stagingDir + ")...");
    // Goes over the clone, so files of the release replace their namesakes while files that only
    // the current install has are carried along.
    applied = CopyFolderRecursive(sourceDir, stagingDir);
    // What will be installed is checked, not only what was downloaded.
    if (applied && !VerifyStagedRelease(stagingDir, sourceDir, manifest)) {
      // Clearing applied prevents the switch; clearing is_signed as well selects the refusal
      // message below instead of the general failure message.
      applied = false;
      is_signed = false;
    }
    if (applied) fs::sync_volume(stagingDir);
  }

  bool updated = false;
  if (applied) {
    LogLine("[4/5] Update staged successfully -- switching over...");
    // The result is only logged. The rename is tried even when files are locked, and it has its
    // own retries.
    std::vector<std::string> locked = FindLockedFiles(destDir);
    if (!locked.empty()) {
      LogLine("      Pre-flight check found " + std::to_string(locked.size()) + " locked file(s) in " + destDir +
              " before even attempting the rename:");
      for (const std::string& path : locked) LogLine("        LOCKED: " + path);
    }
    // From here until the second rename succeeds, destDir does not exist. If this first rename
    // fails, the install is still in its place and there is nothing to undo.
    if (!RenameWithRetries(destDir, backupDir)) {
      LogLine("      ERROR: could not move the current install aside -- leaving it untouched.");
    } else if (RenameWithRetries(stagingDir, destDir)) {
      LogLine("      Switched to the new version.");
      // The backup is the only way back, so it goes only after the new version stands at destDir.
      DeleteFolderRecursive(backupDir);
      updated = true;
    } else {
      LogLine("      ERROR: could not activate the new version -- restoring previous install.");
      // The rollback works because the failed rename left destDir free. If it fails too, the
      // previous install exists only under backupDir, which is why the user gets both paths.
      if (!RenameWithRetries(backupDir, destDir)) {
        LogLine("      CRITICAL: could not restore " + backupDir + " back to " + destDir +
                " -- the install may be MISSING from its expected location right now. Manual recovery needed.");
        show_message_box("Tavrin Updater - Manual Recovery Needed",
                         "Something went badly wrong during the update and Tavrin could not be automatically "
                         "restored.\n\nYour previous install should still be intact at:\n" +
                             backupDir + "\n\nPlease rename that folder back to:\n" + destDir,
                         MessageIcon::error);
      }
    }
  } else {
    // Only a failed clone is named here; a failed copy of the release has already been logged by
    // CopyFolderRecursive.
    if (is_signed && !cloned) LogLine("      ERROR: could not clone the current install -- aborting update.");
    if (!is_signed) {
      LogLine(
          "      Update refused: it contains program files that aren't signed -- your current install has NOT been "
          "modified.");
      show_message_box(kTitle,
                       "This update isn't signed, so it wasn't installed. Tavrin will relaunch on its current version.",
                       MessageIcon::warning);
    } else {
      LogLine("      Update failed -- your current install has NOT been modified.");
      show_message_box(kTitle,
                       "The update could not be applied. Tavrin will relaunch on its current version. Please try "
                       "updating again later.",
                       MessageIcon::warning);
    }
  }

  // After a successful switch this name no longer exists, since the folder was renamed to destDir.
  // It is still there after a failed copy, check or rename.
  if (folder_exists(stagingDir)) DeleteFolderRecursive(stagingDir);

  const std::string relaunchPath = destDir + "/" + relaunchExeName;
  LogLine(std::string("[5/5] Launching Tavrin") + (updated ? " (updated)..." : " (previous version)..."));
  LogLine("      Relaunch path: " + relaunchPath);
  // Only a log entry to explain a failed launch; the start is attempted regardless and its error
  // reaches the user in the box below.
  if (!folder_exists(destDir) || fs::kind_of(relaunchPath) == fs::Kind::missing)
    LogLine("      ERROR: relaunch target does not exist at that path.");
  if (int err = platform::proc::start_program(relaunchPath, {relaunchPath}, destDir); err == 0) {
    LogLine("      Launched.");
  } else {
    LogLine("      ERROR: failed to relaunch " + relaunchPath + " (" + DescribeError(err) + ")");
    show_message_box(kTitle, "Tavrin could not be relaunched automatically.\nPlease start it manually from:\n" + relaunchPath,
                     MessageIcon::error);
  }

  // The download is removed after a refused or failed update as well, so another attempt needs a
  // new one. Staging has finished reading it by now.
  DeleteFolderRecursive(sourceDir);
  LogLine(updated ? "Update complete. This window will close shortly."
                  : "No changes were made. This window will close shortly.");
  PauseMs(2000);
  // The same code is returned for updated, refused and failed runs; the outcome shows only in the
  // log and the message boxes.
  return UpdaterExitOk;
}

}  // namespace tavrin::updater
