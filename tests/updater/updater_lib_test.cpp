// The updater's building blocks, driven in-process: command-line values, log
// texts, the manifest format and signatures, folder copy and delete, renames
// with retries and the report of processes holding files.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hooks.hpp"
#include "signing/signing.hpp"
#include "updater.hpp"
#include "updater_support.hpp"

namespace {

using namespace tavrin::updater;
using namespace updater_test;
namespace sg = tavrin::platform::signing;

TEST(UpdaterCommandLine, ProcessIdText) {
  // Text is read like a C integer: leading white space and a sign are accepted, and reading stops
  // at the first character that is not a digit, so "0x10" gives 0. Values beyond the signed 32-bit
  // range are clamped and then taken as unsigned: "99999999999" becomes 2147483647, and
  // "-99999999999" becomes -2147483648, which reads as 2147483648. Without digits the result is 0.
  struct Case {
    const char* text;
    std::uint32_t pid;
  } cases[] = {
      {"1234", 1234},         {" 1234x", 1234},      {"\t+77", 77},   {"abc", 0},
      {"", 0},                {"-1", 4294967295u},   {"-", 0},        {"99999999999", 2147483647u},
      {"-99999999999", 2147483648u}, {"2147483647", 2147483647u}, {"12 34", 12}, {"0x10", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProcessId(c.text), c.pid) << "'" << c.text << "'";
}

TEST(UpdaterCommandLine, PlainFileNames) {
  // A plain name is one path component: not empty, without a slash, and neither "." nor "..". A
  // leading dot is fine, as ".hidden" shows. The updater demands this of relaunchExeName, so that
  // the name cannot lead out of the install folder.
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"Tavrin", true}, {"Tavrin.sh", true}, {".hidden", true}, {"", false},
               {".", false},     {"..", false},       {"a/b", false},    {"../Tavrin", false},
               {"/bin/sh", false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.ok) << c.name;
}

TEST(UpdaterCommandLine, PathInsideFolder) {
  TempDir dir;
  const std::string root = dir.path();
  make_dirs(root + "/U/Zip");
  make_dirs(root + "/outside");
  ::symlink((root + "/outside").c_str(), (root + "/U/link").c_str());
  // Inside means strictly below the folder once ".." and links are resolved. U itself is out with
  // or without a slash, "/Ux" merely shares its first letters, and U/link leads to the outside
  // folder. A path that does not exist still counts, so U/missing/x is inside.
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {root + "/U/Zip", true},          {root + "/U/Zip/", true},          {root + "/U/missing/x", true},
      {root + "/U", false},             {root + "/U/", false},             {root + "/U/Zip/../..", false},
      {root + "/U/../outside", false},  {root + "/Ux", false},             {root + "/U/link", false},
      {root + "/U/link/sub", false},    {"/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathInside(c.path, root + "/U"), c.inside) << c.path;
}

TEST(UpdaterLog, StampAndErrorTexts) {
  // Hours, minutes and seconds are padded to two digits and milliseconds to three, so 5 ms prints
  // as .005.
  EXPECT_EQ(FormatStamp(9, 5, 3, 42), "09:05:03.042");
  EXPECT_EQ(FormatStamp(23, 59, 59, 999), "23:59:59.999");
  EXPECT_EQ(FormatStamp(0, 0, 0, 5), "00:00:00.005");
  EXPECT_EQ(DescribeError(ENOENT), "code 2 - No such file or directory");
  EXPECT_EQ(DescribeError(99999), "code 99999 - (no description available)");
  // Codes print as unsigned 32-bit numbers, so -1 shows as 4294967295; a code the system has no
  // text for gets the fixed fallback.
  EXPECT_EQ(DescribeError(-1), "code 4294967295 - (no description available)");
  EXPECT_EQ(CrashLine(0xc0000005u),
            "\n*** UNHANDLED EXCEPTION: 0xc0000005 -- the updater crashed. Please screenshot this window. ***\n");
}

// After the header, an entry is 64 hex digits, a blank, a decimal size, a blank and a relative
// path. The path is the rest of the line, so it may hold blanks. Empty, "." and ".." components,
// absolute paths and repeated paths are rejected, and one bad line fails the whole text.
TEST(ReleaseManifest, ParsesOnlyWellFormedText) {
  const std::string hash(64, 'a');
  // The header alone is a valid manifest with no entries, which is why the first case passes.
  const std::string head = "tavrin-release-manifest 1\n";
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {head, true},
      {head + hash + " 12 bin/Tavrin\n", true},
      {head + hash + " 0 name with blanks.txt\n", true},
      {head + hash + " 12 bin/Tavrin", false},                        // no line end
      {"tavrin-release-manifest 2\n", false},                          // unknown format
      {head + std::string(64, 'A') + " 1 a\n", true},                  // upper-case digits read alike
      {head + std::string(63, 'a') + " 1 a\n", false},                 // short hash
      {head + hash + " -1 a\n", false},                                // bad size
      {head + hash + " 99999999999999999999 a\n", false},              // size too long
      {head + hash + " 1 ../escape\n", false},
      {head + hash + " 1 /etc/passwd\n", false},
      {head + hash + " 1 a//b\n", false},
      {head + hash + " 1 a/./b\n", false},
      {head + hash + " 1 a/\n", false},
      {head + hash + " 1 a\n" + hash + " 2 a\n", false},               // duplicate
      {head + hash + " 1\n", false},                                   // no path
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sg::parse_manifest(c.text).has_value(), c.ok) << c.text;
  // Writes a manifest as text and reads it back, so the writer and the parser must change
  // together. An entry's value is the size followed by the hash.
  sg::Manifest m{{"b/c", {3, hash}}, {"a", {0, std::string(64, 'f')}}};
  auto back = sg::parse_manifest(sg::manifest_text(m));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->size(), 2u);
  EXPECT_EQ(back->at("b/c").size, 3u);
}

TEST(ReleaseManifest, SignaturesBindKeyAndText) {
  sg::KeyPair pair = sg::make_key_pair();
  sg::KeyPair other = sg::make_key_pair();
  ASSERT_EQ(pair.public_hex.size(), 64u);
  const std::string text = "tavrin-release-manifest 1\n";
  std::string sig = sg::sign(text, pair.secret_hex);
  EXPECT_TRUE(sg::verify(text, sig, pair.public_hex));
  // A signature file ends in a line break, so verify has to accept one after the hex digits. The
  // signed text gets no such leeway: one added blank makes the check fail.
  EXPECT_TRUE(sg::verify(text, sig + "\n", pair.public_hex));
  EXPECT_FALSE(sg::verify(text + " ", sig, pair.public_hex));
  EXPECT_FALSE(sg::verify(text, sig, other.public_hex));
  // Two hex digits are one byte, so this signature is a byte short; it must be rejected, just like
  // an empty one.
  EXPECT_FALSE(sg::verify(text, sig.substr(2), pair.public_hex));
  EXPECT_FALSE(sg::verify(text, "", pair.public_hex));
  // A key that cannot be read yields an empty string instead of a signature, and a caller can
  // detect the failure by that.
  EXPECT_TRUE(sg::sign(text, "not a key").empty());
  std::string key;
  // White space around the key is dropped before its length is judged, while 63 digits are refused
  // below.
  EXPECT_TRUE(sg::read_public_key_text(" " + pair.public_hex + "\n", key));
  EXPECT_EQ(key, pair.public_hex);
  EXPECT_FALSE(sg::read_public_key_text(pair.public_hex.substr(1), key));
}

TEST(ReleaseManifest, BuildRefusesLinksAndSkipsItsOwnFiles) {
  TempDir dir;
  const std::string r = dir.path();
  make_dirs(r + "/sub");
  write_file(r + "/a", "A");
  write_file(r + "/sub/b", "BB");
  // An old manifest in the folder must not be listed in the new one; otherwise the count below
  // would be 3.
  write_file(r + "/" + sg::kManifestName, "old");
  sg::Manifest m;
  std::string why;
  ASSERT_TRUE(sg::build_manifest(r, m, why)) << why;
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at("sub/b").size, 2u);
  ::symlink("/etc/passwd", (r + "/sub/link").c_str());
  // A link makes the whole build fail, and the reason names its path so that it can be found.
  EXPECT_FALSE(sg::build_manifest(r, m, why));
  EXPECT_NE(why.find("sub/link"), std::string::npos);
}

// Follows the process's exe link in /proc to the program it runs at this moment; the result is
// empty when the link cannot be read. readlink adds no terminating zero, so the returned length
// sets the end of the string.
std::string platform_exe(pid_t pid) {
  char buffer[4096];
  ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Gives a test its own temporary folder and captures the log lines. dir must stay above root,
// because members are initialised in declaration order and root is taken from dir.path().
class FolderTrees : public ::testing::Test {
 protected:
  TempDir dir;
  std::string root = dir.path();
  LogCapture log;
};

TEST_F(FolderTrees, CopyKeepsModesLinksAndExistingFiles) {
  const std::string src = root + "/src";
  const std::string dst = root + "/dst";
  make_dirs(src + "/sub/deeper");
  make_dirs(dst);
  make_dirs(root + "/outside");
  write_file(root + "/outside/secret", "keep");
  write_file(src + "/run.sh", "#!/bin/sh\n", 0755);
  write_file(src + "/same", "new");
  write_file(src + "/sub/a", "a");
  write_file(src + "/sub/deeper/b", "b", 0600);
  ::symlink("../outside", (src + "/sub/out").c_str());
  // The existing target file is read-only, yet the copy must replace it with the new content.
  write_file(dst + "/same", "old", 0444);
  write_file(dst + "/only-in-target", "stays");

  ASSERT_TRUE(CopyFolderRecursive(src, dst));
  // tree() maps a relative path to its content and shows a link as "-> target", so a copied link
  // must keep its target text instead of turning into a folder. A file that exists in the target
  // alone stays.
  EXPECT_EQ(tree(dst), (std::map<std::string, std::string>{{"run.sh", "#!/bin/sh\n"},
                                                           {"same", "new"},
                                                           {"only-in-target", "stays"},
                                                           {"sub/a", "a"},
                                                           {"sub/deeper/b", "b"},
                                                           {"sub/out", "-> ../outside"}}));
  EXPECT_EQ(file_mode(dst + "/run.sh"), 0755u);
  EXPECT_EQ(file_mode(dst + "/sub/deeper/b"), 0600u);
  EXPECT_EQ(read_file(root + "/outside/secret"), "keep");
  // One line per folder, inner folders first, each counting its own files.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"      Copied 1 file(s) from " + src + "/sub/deeper",
                                                 "      Copied 2 file(s) from " + src + "/sub",
                                                 "      Copied 2 file(s) from " + src}));
}

TEST_F(FolderTrees, CopyFailures) {
  make_dirs(root + "/src");
  write_file(root + "/src/f", "x");
  make_dirs(root + "/real");
  ::symlink((root + "/real").c_str(), (root + "/linked").c_str());
  write_file(root + "/plain-file", "x");
  make_dirs(root + "/dir-in-the-way/f");
  // A failed copy logs one line and no "Copied" count. The numbers are Linux errno values: 2 for a
  // missing path, 20 where a link or a file stands in place of the target folder, 21 where a
  // folder stands in place of the file f. A missing parent is not created, so no/parent fails.
  struct Case {
    std::string source, target, line;
  } cases[] = {
      {root + "/missing", root + "/t1",
       "      ERROR: could not read source folder: " + root + "/missing (code 2 - No such file or directory)"},
      {root + "/src", root + "/no/parent",
       "      ERROR: could not create folder: " + root + "/no/parent (code 2 - No such file or directory)"},
      {root + "/src", root + "/linked",
       "      ERROR: could not create folder: " + root + "/linked (code 20 - Not a directory)"},
      {root + "/src", root + "/plain-file",
       "      ERROR: could not create folder: " + root + "/plain-file (code 20 - Not a directory)"},
      {root + "/src", root + "/dir-in-the-way", "      ERROR: failed to copy f (code 21 - Is a directory)"},
  };
  for (const Case& c : cases) {
    // The capture is shared by the cases, so it is emptied first; otherwise the comparison would
    // also see the lines of earlier cases.
    log.lines.clear();
    EXPECT_FALSE(CopyFolderRecursive(c.source, c.target)) << c.target;
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(exists(root + "/t1"));           // the target is made before the source is read
  EXPECT_FALSE(exists(root + "/real/f"));      // nothing was written through the link
}

TEST_F(FolderTrees, CopyOverARunningProgramReportsWhoRunsIt) {
  make_dirs(root + "/src");
  make_dirs(root + "/dst");
  write_file(root + "/src/sleep", read_file("/bin/sleep"), 0755);
  write_file(root + "/dst/sleep", read_file("/bin/sleep"), 0755);
  // Linux refuses to write to a program file that is being executed, so the child runs the very
  // file that the copy will try to replace.
  pid_t running = ::fork();
  if (running == 0) {
    ::execl((root + "/dst/sleep").c_str(), "sleep", "60", static_cast<char*>(nullptr));
    // Reached when exec fails; _exit ends the child without running the test program's exit
    // handlers a second time.
    _exit(127);
  }
  // Wait until the child runs the copied program.
  for (int i = 0; i < 500 && platform_exe(running) != root + "/dst/sleep"; ++i) ::usleep(10000);
  // Right after the fork the child still runs the test program and the target is not busy yet,
  // hence the wait above of up to 500 x 10 ms = 5 s. The copy must come before the kill, which
  // frees the file.
  EXPECT_FALSE(CopyFolderRecursive(root + "/src", root + "/dst"));
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  // A busy program file is treated as locked, so the error is followed by the process report,
  // which names the child and its PID.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"      ERROR: failed to copy sleep (" + DescribeError(ETXTBSY) + ")",
                                                 "      That file is locked -- checking who's holding it:",
                                                 "      Processes holding a lock (1):",
                                                 "        - sleep (PID " + std::to_string(running) + ")"}));
}

TEST_F(FolderTrees, DeleteStaysInsideTheTree) {
  const std::string t = root + "/t";
  make_dirs(t + "/sub/ro");
  make_dirs(root + "/outside");
  write_file(root + "/outside/keep", "keep");
  // Read-only entries must not stop the deletion: the folder ro gets mode 0555, so without root
  // rights b cannot be removed from it until that mode is changed.
  write_file(t + "/a", "a", 0444);
  write_file(t + "/sub/ro/b", "b");
  ::chmod((t + "/sub/ro").c_str(), 0555);
  ::symlink((root + "/outside").c_str(), (t + "/sub/link").c_str());
  // Links are removed as entries and not followed, so outside/keep survives although sub/link
  // leads to its folder.
  DeleteFolderRecursive(t);
  EXPECT_FALSE(exists(t));
  EXPECT_EQ(read_file(root + "/outside/keep"), "keep");
  EXPECT_TRUE(log.lines.empty());

  ::symlink((root + "/outside").c_str(), (root + "/top-link").c_str());
  // A missing path, a plain file and a link to a folder are accepted as the top path without a log
  // line, and the file outside stays.
  for (const std::string& p : {root + "/missing", root + "/outside/keep", root + "/top-link"}) DeleteFolderRecursive(p);
  EXPECT_EQ(read_file(root + "/outside/keep"), "keep");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FolderTrees, ListingStopsAtItsLimit) {
  make_dirs(root + "/l/sub");
  for (const char* name : {"a", "b", "sub/c", "sub/d", "z"}) write_file(root + "/l/" + name, "");
  std::vector<std::string> all;
  ListFilesRecursive(root + "/l", all, 100);
  // The order is by name, with a folder's files at the folder's own place: sub/c and sub/d come
  // between b and z.
  EXPECT_EQ(all, (std::vector<std::string>{root + "/l/a", root + "/l/b", root + "/l/sub/c", root + "/l/sub/d",
                                           root + "/l/z"}));
  std::vector<std::string> three;
  // The limit cuts the same ordered walk short, so 3 gives a, b and sub/c.
  ListFilesRecursive(root + "/l", three, 3);
  EXPECT_EQ(three, std::vector<std::string>(all.begin(), all.begin() + 3));
  std::vector<std::string> none;
  ListFilesRecursive(root + "/missing", none, 100);
  EXPECT_TRUE(none.empty());
}

// Runs renames with injected faults and without real waits. The hooks change state of the whole
// test process, so TearDown puts both back; otherwise later tests would inherit the faults or the
// zero waits.
class Renames : public FolderTrees {
 protected:
  void SetUp() override {
    if (!hooks::Enabled()) GTEST_SKIP() << "rename faults need a build with test hooks";
    hooks::SetTimeScaleForTesting(0);
    make_dirs(root + "/from");
  }
  void TearDown() override {
    hooks::SetRenameFaultsForTesting("");
    hooks::SetTimeScaleForTesting(1);
  }
};

TEST_F(Renames, RetriesAndReports) {
  const std::string from = root + "/from";
  const std::string to = root + "/to";
  const std::string busy = DescribeError(EBUSY);
  const std::string perm = DescribeError(EPERM);
  // A fault holds a path, an errno and a number of failures, where 0 means that it keeps failing;
  // a comma separates faults used in turn. "/from:16:2" fails twice with EBUSY and lets attempt 3
  // succeed. Failures are logged for attempt 1 and for multiples of 5 below 20, which is why the
  // second failure has no line.
  struct Case {
    std::string faults;
    bool ok;
    std::vector<std::string> lines;
  } cases[] = {
      {"", true, {}},
      {"/from:16:2", true,
       {"      Rename attempt 1/20 failed (" + busy + ") -- retrying...", "      Rename succeeded on attempt 3."}},
      {"/from:1:0", false,
       {"      Rename attempt 1/20 failed (" + perm + ") -- retrying...",
        "      Rename attempt 5/20 failed (" + perm + ") -- retrying...",
        "      Rename attempt 10/20 failed (" + perm + ") -- retrying...",
        "      Rename attempt 15/20 failed (" + perm + ") -- retrying...",
        "      ERROR: could not rename " + from + " -> " + to + " after 20 attempts (" + perm + ")"}},
      // Lock codes before the last attempt do not start the diagnostics.
      {"/from:16:19,/from:1:0", false, {}},
  };
  for (Case& c : cases) {
    log.lines.clear();
    hooks::SetRenameFaultsForTesting(c.faults);
    EXPECT_EQ(RenameWithRetries(from, to), c.ok) << c.faults;
    // The fault list with a comma gives 19 x EBUSY and then EPERM on attempt 20. Its lines field
    // stays empty and is not compared; what counts is that the last code decides about the
    // diagnostics.
    if (c.faults.find(",") == std::string::npos) {
      EXPECT_EQ(log.lines, c.lines) << c.faults;
    } else {
      EXPECT_FALSE(log.has_prefix("      Running lock diagnostics")) << c.faults;
    }
    if (c.ok) {
      // Moves the folder back, because the next case needs the source to exist and the target to
      // be free.
      ASSERT_EQ(::rename(to.c_str(), from.c_str()), 0);
    }
  }
}

TEST_F(Renames, ExistingTargetIsNeverReplaced) {
  // The target is an empty folder, which plain rename(2) would replace without an error, so the
  // EEXIST below shows that the function refuses an existing target itself.
  make_dirs(root + "/to");
  EXPECT_FALSE(RenameWithRetries(root + "/from", root + "/to"));
  EXPECT_TRUE(log.has_prefix("      ERROR: could not rename " + root + "/from -> " + root + "/to after 20 attempts (" +
                             DescribeError(EEXIST)));
  EXPECT_TRUE(exists(root + "/from"));
}

TEST_F(Renames, LockFailureNamesTheHoldingProcess) {
  const std::string from = root + "/from";
  write_file(from + "/free", "f");
  write_file(from + "/held", "h");
  FileHolder holder(from + "/held", "tavrin-holder");
  hooks::SetRenameFaultsForTesting("/from:16:0");
  EXPECT_FALSE(RenameWithRetries(from, root + "/to"));
  // The retry lines and the final error come first; the last six lines are the diagnostics. The
  // file named free must not appear among them.
  const std::vector<std::string> tail(log.lines.end() - 6, log.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"      Running lock diagnostics on: " + from,
                                            "      -- Pre-flight scan (open-file test) --",
                                            "      LOCKED: " + from + "/held",
                                            "      -- Process scan (names the locking process) --",
                                            "      Processes holding a lock (1):",
                                            "        - tavrin-holder (PID " + std::to_string(holder.pid()) + ")"}))
      << ::testing::PrintToString(log.lines);
}

TEST_F(Renames, LockReportWithoutHolders) {
  const std::string from = root + "/from";
  write_file(from + "/free", "f");
  // Errno 26 is ETXTBSY, which starts the lock diagnostics just as EBUSY does. With nothing held,
  // both scans must say that they found nothing.
  hooks::SetRenameFaultsForTesting("/from:26:0");
  EXPECT_FALSE(RenameWithRetries(from, root + "/to"));
  EXPECT_TRUE(log.has_prefix("      No individual file failed an open-file test"));
  EXPECT_EQ(log.lines.back(), "      Process scan found no processes currently locking these files.");
  log.lines.clear();
  // An empty list gets its own line, so it cannot be mistaken for a scan that found nobody.
  ReportLockingProcesses({});
  EXPECT_EQ(log.lines, std::vector<std::string>{"      (no files to check)"});
}

TEST_F(FolderTrees, LockProbeFindsOnlyHeldFiles) {
  make_dirs(root + "/d/sub");
  write_file(root + "/d/a", "a");
  write_file(root + "/d/sub/b", "b");
  // The empty result before the holder starts shows that the later hit comes from the holder.
  EXPECT_TRUE(FindLockedFiles(root + "/d").empty());
  FileHolder holder(root + "/d/sub/b", "tavrin-holder");
  EXPECT_EQ(FindLockedFiles(root + "/d"), std::vector<std::string>{root + "/d/sub/b"});
  // A folder holds a process that has it as its current folder, or any file below it.
  log.lines.clear();
  ReportLockingProcesses({root + "/d"});
  EXPECT_TRUE(log.has("        - tavrin-holder (PID " + std::to_string(holder.pid()) + ")"));
}

}  // namespace
