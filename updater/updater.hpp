#pragma once
// The updater TavrinUpdater: waits for the main program to end, checks the
// downloaded release against its signed manifest, stages the new install
// beside the old one, switches the two folders by renaming (with rollback),
// starts the main program again and removes the download.
#include <cstdint>
#include <string>
#include <vector>

#include "signing/signing.hpp"

namespace tavrin::updater {

inline constexpr int UpdaterExitOk = 0;
inline constexpr int UpdaterExitError = 1;

// ---- console log -----------------------------------------------------------

// Writes "[HH:MM:SS.mmm] " + text as one line to standard output and to the
// log file, at once.
void LogLine(const std::string& text);

// "code " + code in unsigned decimal + " - " + the system's text for it.
std::string DescribeError(int code);

// The time stamp of a log line: HH:MM:SS.mmm.
std::string FormatStamp(unsigned hour, unsigned minute, unsigned second, unsigned millisecond);

// Opens (and empties) the log file that receives a copy of every line.
void OpenLogFile(const std::string& path);

// Writes text unchanged to standard output and the log file (async-signal-safe).
void WriteRaw(const char* text, std::size_t size);

// While one exists, log lines are collected here (their texts without the stamp)
// instead of being written out.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;
  // Whether some line equals text / begins with prefix.
  bool has(const std::string& text) const;
  bool has_prefix(const std::string& prefix) const;
};

// ---- waits and test hooks ---------------------------------------------------

// Pauses ms milliseconds (scaled in test builds).
void PauseMs(unsigned ms);
// A timeout in milliseconds as the waits use it (scaled in test builds).
int WaitTimeoutMs(int ms);

// ---- folder trees -----------------------------------------------------------

// Appends every entry below folder that is not a folder (depth first, entries
// of a folder in name order), stopping once list holds limit paths. Links are
// listed, never descended into. An unreadable folder adds nothing.
void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list, std::size_t limit);

// Copies every file, link and sub-folder of source into target (created when
// missing), overwriting files of the same name. Stops at the first failure,
// after logging it. True when the whole tree was copied.
bool CopyFolderRecursive(const std::string& source, const std::string& target);

// Removes folder and everything in it as far as it can, warning about what
// stays. A link is removed itself, never followed.
void DeleteFolderRecursive(const std::string& folder);

// ---- renames and locks ------------------------------------------------------

inline constexpr int kRenameAttempts = 20;

// Whether an errno value means another process is holding the file.
bool IsLockError(int code);

// Renames source to target (never replacing an existing target), up to 20
// attempts with growing pauses; lock diagnostics after a last lock failure.
bool RenameWithRetries(const std::string& source, const std::string& target);

// The files under folder (the first 2000 listed) that another process holds
// open or mapped.
std::vector<std::string> FindLockedFiles(const std::string& folder);

// Names the processes that hold the given files, or anything under the given
// folders (open files, mappings, current folders).
void ReportLockingProcesses(const std::vector<std::string>& paths);

// ---- release check ----------------------------------------------------------

inline constexpr std::size_t kSignatureListLimit = 100000;
inline constexpr std::size_t kLockProbeLimit = 2000;

// The build's public key file, beside the updater program.
std::string SigningKeyPath();

// Checks the release in folder: its manifest is signed by the build's key and
// lists exactly the files present, each with the right size and SHA-256.
// Logs a "NOT SIGNED" line for each problem. On success the manifest goes to
// verified.
bool VerifyUpdateSignatures(const std::string& folder, platform::signing::Manifest* verified = nullptr);

// Checks that every file of the verified manifest is in the staged copy as
// signed, and that the release folder still holds no file beyond it.
bool VerifyStagedRelease(const std::string& staging, const std::string& release,
                         const platform::signing::Manifest& manifest);

// ---- the run ----------------------------------------------------------------

// The update folder: $XDG_DATA_HOME/Tavrin Updater (default ~/.local/share).
std::string UpdateFolder();

// mainAppPid as the command line gives it: signed decimal, clamped to 32 bits,
// then taken as unsigned.
std::uint32_t ParseProcessId(const std::string& text);

// Whether path lies strictly inside folder (both made absolute, links in
// existing parts resolved).
bool PathInside(const std::string& path, const std::string& folder);

// Whether name can be started as a file directly inside a folder.
bool IsPlainFileName(const std::string& name);

// The command line, start-up and update run; returns the exit code.
int RunUpdate(int argc, char** argv);

// The update run proper, after the arguments were read and checked.
int UpdateRun(std::uint32_t mainAppPid, const std::string& sourceDir, const std::string& destDir,
              const std::string& relaunchExeName);

// The program entry: runs RunUpdate under the crash guard.
int UpdaterMain(int argc, char** argv);

// The crash text for a crash code (hex), as written to the console.
std::string CrashLine(std::uint32_t code);

}  // namespace tavrin::updater
