// End-to-end runs of the real TavrinUpdater program in temporary folders: the
// updater is copied into its update folder with a test key beside it, the
// release is unpacked into "Zip", and the install is a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <functional>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "hooks.hpp"
#include "signing/signing.hpp"
#include "updater_support.hpp"

namespace {

using namespace updater_test;
namespace sg = tavrin::platform::signing;
namespace stdfs = std::filesystem;

// Goes to standard error as the updater's message, while kRefusedLine is a log line on standard
// output. The tests compare both in full, so a change of wording in the updater must be mirrored
// here.
const std::string kRefusedBox =
    "[Tavrin Updater] This update isn't signed, so it wasn't installed. Tavrin will relaunch on its current version.";
const std::string kRefusedLine =
    "      Update refused: it contains program files that aren't signed -- your current install has NOT been modified.";

// Builds a complete set-up for one run: the update folder with the updater and a public key, an
// unsigned release in Zip, and an installed copy. The members are public because the case lambdas
// reach them through an UpdaterRun reference, which protected members would not allow from a
// derived test. The usual order is to change the release, call sign(), note release_applied() and
// then call run().
class UpdaterRun : public ::testing::Test {
 public:
  TempDir dir;
  // The paths below build on one another and on dir, so their declaration order matters: members
  // are initialised from top to bottom.
  const std::string root = dir.path();
  const std::string data = root + "/data";
  const std::string updates = data + "/Tavrin Updater";
  const std::string source = updates + "/Zip";
  const std::string dest = root + "/install/Tavrin";
  const std::string updater = updates + "/TavrinUpdater";
  const std::string marker = root + "/started";
  sg::KeyPair key = sg::make_key_pair();
  std::map<std::string, std::string> env;
  // The install as SetUp left it, for checking that a refused or rolled-back update changed
  // nothing.
  std::map<std::string, std::string> installed;

  void SetUp() override {
    if (!tavrin::updater::hooks::Enabled()) GTEST_SKIP() << "the runs need a build with test hooks (scaled waits)";
    make_dirs(source);
    make_dirs(dest + "/lib");
    // The updater runs as a copy inside the update folder, where the key file lies beside it.
    stdfs::copy_file(std::string(TAVRIN_BIN_DIR) + "/TavrinUpdater", updater);
    write_file(updates + "/update-signing-key.pub", key.public_hex + "\n");
    write_program(dest + "/Tavrin", "old");
    write_file(dest + "/lib/keep.so", "old library");
    write_file(dest + "/settings.bin", "made by the program");
    // Taken before a run. settings.bin is in it but not in the release, so it shows that files
    // unknown to the release survive an update.
    installed = tree(dest);
    make_dirs(source + "/lib");
    // The release has three files, two that replace installed ones and one that is new, which
    // gives the "All 3 program file(s)" line.
    write_program(source + "/Tavrin", "new");
    write_file(source + "/lib/keep.so", "new library");
    write_file(source + "/lib/added.so", "added");
    // XDG_DATA_HOME moves the update folder into the temporary tree. The scale shortens the
    // updater's waits: at 0.01 the grace period of 500 ms takes about 5 ms, though the log still
    // prints the full figure.
    env = {{"XDG_DATA_HOME", data}, {"TAVRIN_UPDATER_TEST_TIME_SCALE", "0.01"}};
  }

  // A program that records its version, working folder and argument count.
  void write_program(const std::string& path, const std::string& version) {
    // The status file is picked by $$, the shell's PID, so grep prints the signals that the shell
    // ignores. The signals file is written first and the marker is moved into place last: once the
    // marker exists both are complete, and a polling test cannot read half a line.
    write_file(path,
               "#!/bin/sh\ngrep SigIgn /proc/$$/status > '" + marker + ".signals'\necho \"" + version +
                   " $PWD $#\" > '" + marker + ".tmp' && mv '" + marker + ".tmp' '" + marker + "'\n",
               0755);
  }

  // Describes the release as it is now, so changes made after this call no longer match the
  // manifest; the refusal cases rely on that. The signature covers the exact manifest text, and
  // the added line break goes into the signature file alone.
  void sign(const std::string& secret) {
    sg::Manifest manifest;
    std::string why;
    ASSERT_TRUE(sg::build_manifest(source, manifest, why)) << why;
    std::string text = sg::manifest_text(manifest);
    write_file(source + "/" + sg::kManifestName, text);
    write_file(source + "/" + sg::kSignatureName, sg::sign(text, secret) + "\n");
  }
  void sign() { sign(key.secret_hex); }

  // mkfifo fails on an existing path, so the file goes first. Opening a FIFO for reading can block
  // until a writer comes, so a run that ends with a refusal shows that the updater does not wait
  // on it.
  void replace_with_fifo(const std::string& path) {
    stdfs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }

  RunResult run(std::vector<std::string> args = {}) {
    // An empty list means the usual four arguments with a process that has already ended, so a run
    // without arguments has to call run_program directly.
    if (args.empty()) args = {std::to_string(ended_process_id()), source, dest, "Tavrin"};
    args.insert(args.begin(), updater);
    return run_program(args, env);
  }

  // What the relaunched program recorded ("" when it did not start).
  std::string relaunched() {
    // The relaunched program runs on its own and may write its marker after the updater has ended,
    // so this polls for up to 1000 x 10 ms = 10 s.
    for (int i = 0; i < 1000 && !exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = read_file(marker);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // The expected install: the old files with those of the release laid over them, so settings.bin
  // stays. Call it after signing, because the manifest and the signature are copied too, and
  // before the run, which deletes the Zip folder.
  std::map<std::string, std::string> release_applied() {
    std::map<std::string, std::string> want = installed;
    for (const auto& [path, content] : tree(source)) want[path] = content;
    return want;
  }
};

TEST_F(UpdaterRun, SignedReleaseIsInstalledAndStarted) {
  // Packaging goes through the signing tool.
  const std::string tool = std::string(TAVRIN_BIN_DIR) + "/../tools/tavrin-sign-release";
  RunResult keygen = run_program({tool, "keygen", root + "/secret", root + "/public"}, {});
  ASSERT_EQ(keygen.exit_code, 0) << keygen.err;
  EXPECT_EQ(file_mode(root + "/secret"), 0600u);
  // Replaces the fixture's key, so the check has to succeed with the key pair made by the tool.
  write_file(updates + "/update-signing-key.pub", read_file(root + "/public"));
  EXPECT_EQ(run_program({tool, "keygen", root + "/secret", root + "/other"}, {}).exit_code, 1);  // never overwrites
  RunResult signing = run_program({tool, "sign", source, root + "/secret"}, {});
  ASSERT_EQ(signing.exit_code, 0) << signing.err;
  const std::map<std::string, std::string> want = release_applied();

  // This process is still alive when the updater starts, so the run takes the waiting path and
  // logs "Game closed." instead of "already exited".
  Sleeper main_program(100);
  RunResult r = run({std::to_string(main_program.pid()), source, dest, "Tavrin", "ignored extra"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<std::string> steps = {
      "Tavrin Updater starting...",
      "  mainAppPid      = " + std::to_string(main_program.pid()),
      "  sourceDir       = " + source,
      "  destDir         = " + dest,
      "  relaunchExeName = Tavrin",
      "[1/5] Waiting for Tavrin (PID " + std::to_string(main_program.pid()) + ") to close...",
      "      Game closed.",
      "      Grace period: waiting 500ms for handles to fully release...",
      "      Checking the update's signatures...",
      "      All 3 program file(s) are signed.",
      "[2/5] Staging the new install (cloning " + dest + " -> " + dest + ".new)...",
      "[3/5] Applying update to staged copy (" + source + " -> " + dest + ".new)...",
      "[4/5] Update staged successfully -- switching over...",
      "      Switched to the new version.",
      "[5/5] Launching Tavrin (updated)...",
      "      Relaunch path: " + dest + "/Tavrin",
      "      Launched.",
      "Update complete. This window will close shortly.",
  };
  std::vector<std::string> texts = r.texts();
  auto at = texts.begin();
  for (const std::string& step : steps) {
    // The search goes on from the last hit, so the steps must appear in this order, while other
    // lines may lie between them.
    at = std::find(at, texts.end(), step);
    ASSERT_NE(at, texts.end()) << "missing or out of order: " << step << "\n" << r.out;
  }
  // A fifth argument is tolerated and shows up in the logged command line.
  EXPECT_TRUE(r.has_prefix("Command line: \"" + updater + "\" "));
  EXPECT_NE(r.out.find("\"ignored extra\""), std::string::npos);
  EXPECT_TRUE(r.has_prefix("      Free disk space: "));
  EXPECT_EQ(r.err, "");
  // Version "new", started in the install folder, with no arguments passed on.
  EXPECT_EQ(relaunched(), "new " + dest + " 0");
  EXPECT_EQ(tree(dest), want);
  EXPECT_EQ(file_mode(dest + "/Tavrin"), 0755u);
  // Staging copy, backup and unpacked release must all be gone after a success.
  for (const std::string& gone : {dest + ".new", dest + ".old", source}) EXPECT_FALSE(exists(gone)) << gone;
  // The same lines went to the log file in the update folder.
  EXPECT_EQ(read_file(updates + "/updater.log"), r.out);
}

TEST_F(UpdaterRun, HexDigitsOfEitherCaseReadAlike) {
  sg::Manifest manifest;
  std::string why;
  ASSERT_TRUE(sg::build_manifest(source, manifest, why)) << why;
  // The text is upper-cased before it is signed, because the signature covers the manifest's bytes
  // and would not match if they changed afterwards.
  std::string text = sg::manifest_text(manifest);
  // Upper-case hashes in the manifest, an upper-case signature and key.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    // The first line is the header and has no hash; on the others the first 64 characters are the
    // hash, so sizes and paths keep their case.
    if (pos > 0)
      for (std::size_t i = pos; i < pos + 64; ++i) text[i] = static_cast<char>(std::toupper(text[i]));
    pos = end + 1;
  }
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(c));
    return s;
  };
  write_file(source + "/" + sg::kManifestName, text);
  write_file(source + "/" + sg::kSignatureName, upper(sg::sign(text, key.secret_hex)) + "\n");
  write_file(updates + "/update-signing-key.pub", upper(key.public_hex) + "\n");
  const std::map<std::string, std::string> want = release_applied();
  RunResult r = run();
  EXPECT_TRUE(r.has_line("      All 3 program file(s) are signed.")) << r.out;
  EXPECT_TRUE(r.has_line("Update complete. This window will close shortly."));
  EXPECT_EQ(relaunched(), "new " + dest + " 0");
  EXPECT_EQ(tree(dest), want);
}

TEST_F(UpdaterRun, ClosedOutputDoesNotStopTheRun) {
  sign();
  const std::map<std::string, std::string> want = release_applied();
  // Called directly because run() has no way to pass the closed-output flag. The updater cannot
  // print its log lines here, and the update must finish all the same.
  RunResult r = run_program({updater, std::to_string(ended_process_id()), source, dest, "Tavrin"}, env, true);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(relaunched(), "new " + dest + " 0");
  EXPECT_EQ(tree(dest), want);
  // The relaunched program gets the default hang-up and broken-pipe actions
  // back, although the updater ignores them.
  const std::string line = read_file(marker + ".signals");
  ASSERT_EQ(line.rfind("SigIgn:\t", 0), 0u) << line;
  // SigIgn is a hex mask in which signal n has bit n - 1, and the figure starts after the 8
  // characters of "SigIgn:" and a tab. SIGHUP (1) and SIGPIPE (13) give bits 0 and 12, the mask
  // 0x1001, which must be clear.
  const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
  EXPECT_EQ(ignored & ((1ull << (SIGHUP - 1)) | (1ull << (SIGPIPE - 1))), 0u) << line;
}

TEST_F(UpdaterRun, UncheckableReleasesAreRefused) {
  // A case alters a fresh set-up through prepare and names the text that the output must contain.
  // Most cases sign first and make one change afterwards, so the refusal can be traced to that
  // change.
  struct Case {
    const char* name;
    std::function<void(UpdaterRun&)> prepare;
    std::string reason;  // in a NOT SIGNED or ERROR line
  } cases[] = {
      {"unsigned", [](UpdaterRun&) {}, "(manifest missing or unreadable: code 2 - No such file or directory)"},
      {"tampered",
       [](UpdaterRun& t) {
         t.sign();
         // Six bytes instead of five, so the size already differs; the next case keeps the size at
         // five and leaves the difference to SHA-256.
         write_file(t.source + "/lib/added.so", "added!");
       },
       "/lib/added.so (altered: its size or SHA-256 differs from the signed manifest)"},
      {"same size, other bytes",
       [](UpdaterRun& t) {
         t.sign();
         write_file(t.source + "/lib/added.so", "ADDED");
       },
       "/lib/added.so (altered: its size or SHA-256 differs from the signed manifest)"},
      {"extra file",
       [](UpdaterRun& t) {
         t.sign();
         write_file(t.source + "/lib/extra.so", "x");
       },
       "/lib/extra.so (not listed in the signed manifest)"},
      {"missing file",
       [](UpdaterRun& t) {
         t.sign();
         stdfs::remove(t.source + "/lib/added.so");
       },
       "/lib/added.so (missing from the update)"},
      {"link in the release",
       [](UpdaterRun& t) {
         t.sign();
         ::symlink("/etc/passwd", (t.source + "/lib/added.so.1").c_str());
       },
       "/lib/added.so.1 (not listed in the signed manifest)"},
      {"manifest is a FIFO",
       [](UpdaterRun& t) {
         t.sign();
         t.replace_with_fifo(t.source + "/" + sg::kManifestName);
       },
       "(manifest missing or unreadable: not a regular file)"},
      {"signature is a FIFO",
       [](UpdaterRun& t) {
         t.sign();
         t.replace_with_fifo(t.source + "/" + sg::kSignatureName);
       },
       "(signature missing or unreadable: not a regular file)"},
      {"key is a FIFO",
       [](UpdaterRun& t) {
         t.sign();
         t.replace_with_fifo(t.updates + "/update-signing-key.pub");
       },
       "update-signing-key.pub (not a regular file) -- updates cannot be verified."},
      {"extra empty folder",
       [](UpdaterRun& t) {
         t.sign();
         // A folder counts as listed when a listed file lies below it. lib passes that way, while
         // the empty plugins folder does not.
         make_dirs(t.source + "/plugins");
       },
       "/plugins (a folder that the signed manifest does not list)"},
      {"extra folders inside a listed one",
       [](UpdaterRun& t) {
         t.sign();
         // The report names x, the outermost folder without a listed file, although y lies inside
         // it.
         make_dirs(t.source + "/lib/x/y");
       },
       "/lib/x (a folder that the signed manifest does not list)"},
      {"other key", [](UpdaterRun& t) { t.sign(sg::make_key_pair().secret_hex); },
       "(the signature does not match the update signing key)"},
      {"edited manifest",
       [](UpdaterRun& t) {
         t.sign();
         // One more line break leaves the entries alone but changes the signed bytes, so the
         // expected reason is the signature and not the manifest's format.
         write_file(t.source + "/" + sg::kManifestName, read_file(t.source + "/" + sg::kManifestName) + "\n");
       },
       "(the signature does not match the update signing key)"},
      {"no key installed",
       [](UpdaterRun& t) {
         t.sign();
         stdfs::remove(t.updates + "/update-signing-key.pub");
       },
       "update-signing-key.pub (code 2 - No such file or directory) -- updates cannot be verified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture object, so the folders are rebuilt from nothing each time.
    // Wiping root also removes the marker; otherwise relaunched() would at once return the text of
    // the previous case.
    TearDown();
    stdfs::remove_all(root);
    make_dirs(root);
    SetUp();
    c.prepare(*this);
    RunResult r = run();
    // A refusal is a handled outcome: the exit code is 0 and the old version is started again.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    EXPECT_TRUE(r.has_line(kRefusedLine)) << r.out;
    // Staging must not have begun, and the success line for the signatures must not appear.
    EXPECT_FALSE(r.has_prefix("[2/5]"));
    EXPECT_FALSE(r.has_prefix("      All "));
    EXPECT_TRUE(r.has_line("[5/5] Launching Tavrin (previous version)..."));
    EXPECT_TRUE(r.has_line("No changes were made. This window will close shortly."));
    EXPECT_EQ(r.err, kRefusedBox + "\n");
    EXPECT_EQ(tree(dest), installed);
    EXPECT_EQ(relaunched(), "old " + dest + " 0");
    for (const std::string& gone : {dest + ".new", dest + ".old", source}) EXPECT_FALSE(exists(gone)) << gone;
  }
}

TEST_F(UpdaterRun, MissingReleaseFolderFailsTheCheck) {
  stdfs::remove_all(source);
  // A missing source folder still counts as inside the update folder, so the arguments pass with a
  // warning and the run fails at the signature check.
  RunResult r = run();
  EXPECT_TRUE(r.has_line("  WARNING: sourceDir does not exist or is not a folder."));
  EXPECT_TRUE(r.has_line("      ERROR: could not read the update folder: " + source +
                         " (code 2 - No such file or directory)"));
  EXPECT_TRUE(r.has_line(kRefusedLine));
  EXPECT_EQ(tree(dest), installed);
}

TEST_F(UpdaterRun, MissingInstallIsReported) {
  sign();
  // The release is properly signed, so the run gets past the check and fails at cloning the
  // install that is not there.
  stdfs::remove_all(dest);
  RunResult r = run();
  EXPECT_EQ(r.exit_code, 0);
  for (const std::string& line : std::vector<std::string>{
           "  WARNING: destDir does not exist or is not a folder.",
           "      Could not query free disk space: code 2 - No such file or directory",
           "      ERROR: could not read source folder: " + dest + " (code 2 - No such file or directory)",
           "      ERROR: could not clone the current install -- aborting update.",
           "      Update failed -- your current install has NOT been modified.",
           "      ERROR: relaunch target does not exist at that path.",
       })
    EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
  // Two messages are expected, one for the failed update and one for the failed relaunch, since
  // there is no old version to start either.
  EXPECT_EQ(r.err,
            "[Tavrin Updater] The update could not be applied. Tavrin will relaunch on its current version. Please "
            "try updating again later.\n[Tavrin Updater] Tavrin could not be relaunched automatically.\nPlease "
            "start it manually from:\n" +
                dest + "/Tavrin\n");
  // No half-made staging copy may stay behind, and the missing install must not reappear as an
  // empty folder.
  for (const std::string& gone : {dest, dest + ".new", source}) EXPECT_FALSE(exists(gone)) << gone;
}

TEST_F(UpdaterRun, MainProgramThatDoesNotExitInTime) {
  sign();
  // This process outlives the wait. The 30s in the log is the unscaled limit; reaching it is not
  // an error, and the update goes on to its end.
  Sleeper main_program(-1);
  RunResult r = run({std::to_string(main_program.pid()), source, dest, "Tavrin"});
  EXPECT_TRUE(r.has_prefix("      Timed out after 30s waiting for the game to close -- proceeding anyway."));
  EXPECT_TRUE(r.has_line("      Grace period: waiting 500ms for handles to fully release..."));
  EXPECT_TRUE(r.has_line("Update complete. This window will close shortly."));
}

TEST_F(UpdaterRun, MainProgramAlreadyGone) {
  sign();
  struct Case {
    std::string pid_text, line;
  } cases[] = {
      {"letters", "[1/5] Game process (PID 0) already exited or could not be opened: code 22 - Invalid argument"},
      {"-1", "[1/5] Game process (PID 4294967295) already exited or could not be opened: code 22 - Invalid argument"},
  };
  // Both values are refused as process numbers: "letters" parses to 0 and "-1" to 4294967295,
  // hence code 22 and not 3. The first run uses up the release, so later runs in this test cannot
  // install it; the checks cover the waiting step and the path handling.
  for (const Case& c : cases) {
    RunResult r = run({c.pid_text, source, dest + "/", "Tavrin"});  // a trailing slash on destDir is dropped
    EXPECT_TRUE(r.has_line(c.line)) << r.out;
    EXPECT_FALSE(r.has_line("      Grace period: waiting 500ms for handles to fully release..."));
    // With the slash kept, adding ".new" would place the staging copy inside the install.
    EXPECT_FALSE(exists(dest + "/.new"));
  }
  int gone = ended_process_id();
  // A valid number whose process has ended gives code 3 instead.
  RunResult r = run({std::to_string(gone), source, dest, "Tavrin"});
  EXPECT_TRUE(r.has_line("[1/5] Game process (PID " + std::to_string(gone) +
                         ") already exited or could not be opened: code 3 - No such process"));
}

TEST_F(UpdaterRun, FailedSwitchRollsBack) {
  sign();
  // Fails the renaming of the staged copy with errno 1 at each attempt. Moving the install aside
  // still works, so the updater has to bring it back from .old.
  env["TAVRIN_UPDATER_TEST_RENAME_FAULTS"] = ".new:1:0";
  RunResult r = run();
  EXPECT_TRUE(r.has_line("      ERROR: could not rename " + dest + ".new -> " + dest +
                         " after 20 attempts (code 1 - Operation not permitted)"));
  EXPECT_TRUE(r.has_line("      ERROR: could not activate the new version -- restoring previous install."));
  EXPECT_FALSE(r.has_prefix("      CRITICAL:"));
  EXPECT_TRUE(r.has_line("[5/5] Launching Tavrin (previous version)..."));
  // A rollback that works puts no message on standard error; the log lines are the sole report.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tree(dest), installed);
  EXPECT_EQ(relaunched(), "old " + dest + " 0");
  for (const std::string& gone : {dest + ".new", dest + ".old", source}) EXPECT_FALSE(exists(gone)) << gone;
}

TEST_F(UpdaterRun, FailedRollbackKeepsTheBackup) {
  sign();
  // A fault goes by the path being renamed and not by its target: the install can still be moved
  // to .old, but neither .new nor .old can be moved into its place.
  env["TAVRIN_UPDATER_TEST_RENAME_FAULTS"] = ".new:1:0,.old:1:0";
  RunResult r = run();
  EXPECT_TRUE(r.has_line("      CRITICAL: could not restore " + dest + ".old back to " + dest +
                         " -- the install may be MISSING from its expected location right now. Manual recovery "
                         "needed."));
  EXPECT_TRUE(r.has_line("      ERROR: relaunch target does not exist at that path."));
  EXPECT_TRUE(r.has_line("      ERROR: failed to relaunch " + dest + "/Tavrin (code 2 - No such file or directory)"));
  EXPECT_EQ(r.err, "[Tavrin Updater - Manual Recovery Needed] Something went badly wrong during the update and Tavrin "
                   "could not be automatically restored.\n\nYour previous install should still be intact at:\n" +
                       dest + ".old\n\nPlease rename that folder back to:\n" + dest +
                       "\n[Tavrin Updater] Tavrin could not be relaunched automatically.\nPlease start it manually "
                       "from:\n" +
                       dest + "/Tavrin\n");
  EXPECT_FALSE(exists(dest));
  EXPECT_EQ(tree(dest + ".old"), installed);

  // The next run finds the backup without an install and keeps it.
  make_dirs(source);
  // The first run deleted the release folder, so the new one is empty; that is enough here,
  // because a manifest without entries is valid.
  sign();
  // The faults must go, or a failing rename could hide why the backup is kept.
  env.erase("TAVRIN_UPDATER_TEST_RENAME_FAULTS");
  RunResult again = run();
  EXPECT_TRUE(again.has_line("      WARNING: found " + dest + ".old while " + dest +
                             " is missing -- keeping it, it may be the only copy of the previous install."));
  EXPECT_EQ(tree(dest + ".old"), installed);
}

TEST_F(UpdaterRun, LeftoversOfAnEarlierRunAreRemoved) {
  // The install itself exists here, so both leftovers can be deleted, unlike the lone .old in the
  // test before.
  make_dirs(dest + ".new/sub");
  write_file(dest + ".new/sub/stale", "stale");
  make_dirs(dest + ".old");
  RunResult r = run();  // refused (unsigned): the leftovers still go
  EXPECT_TRUE(r.has_line("      Found leftover " + dest + ".new from a previous run -- removing it."));
  EXPECT_TRUE(r.has_line("      Found leftover " + dest + ".old from a previous run -- removing it."));
  EXPECT_FALSE(exists(dest + ".new"));
  EXPECT_FALSE(exists(dest + ".old"));
}

TEST_F(UpdaterRun, HeldFileIsNamedInTheLockReport) {
  sign();
  FileHolder holder(dest + "/lib/keep.so", "tavrin-holder");
  // Linux allows renaming a folder while files in it are open, so the holder alone would not make
  // the rename fail; the fault supplies the EBUSY that starts the diagnostics.
  env["TAVRIN_UPDATER_TEST_RENAME_FAULTS"] = "/install/Tavrin:16:0";
  RunResult r = run();
  const std::vector<std::string> texts = r.texts();
  const std::vector<std::string> want = {
      "      Pre-flight check found 1 locked file(s) in " + dest + " before even attempting the rename:",
      "        LOCKED: " + dest + "/lib/keep.so",
  };
  // std::search demands the two lines next to each other. The pre-flight LOCKED line is indented
  // deeper than the one from the later diagnostics, which is checked separately below.
  EXPECT_NE(std::search(texts.begin(), texts.end(), want.begin(), want.end()), texts.end()) << r.out;
  EXPECT_TRUE(r.has_line("      LOCKED: " + dest + "/lib/keep.so"));
  EXPECT_TRUE(r.has_line("        - tavrin-holder (PID " + std::to_string(holder.pid()) + ")")) << r.out;
  EXPECT_TRUE(r.has_line("      ERROR: could not move the current install aside -- leaving it untouched."));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tree(dest), installed);
  EXPECT_EQ(relaunched(), "old " + dest + " 0");
  EXPECT_FALSE(exists(dest + ".new"));
}

TEST_F(UpdaterRun, SwitchedReleaseWithoutTheProgram) {
  // The program has to go from both places, since the staged copy starts as a clone of the install
  // and would bring the old file along.
  stdfs::remove(dest + "/Tavrin");
  stdfs::remove(source + "/Tavrin");
  sign();
  RunResult r = run();
  EXPECT_TRUE(r.has_line("      Switched to the new version."));
  EXPECT_TRUE(r.has_line("      ERROR: relaunch target does not exist at that path."));
  // The switch itself worked, so the run still counts as complete and the user is asked to start
  // the program by hand.
  EXPECT_TRUE(r.has_line("Update complete. This window will close shortly."));
  EXPECT_EQ(r.err, "[Tavrin Updater] Tavrin could not be relaunched automatically.\nPlease start it manually from:\n" +
                       dest + "/Tavrin\n");
}

TEST_F(UpdaterRun, BadCommandLinesChangeNothing) {
  sign();
  // Compared after each run: a rejected command line must not use up the release, whereas a failed
  // signature check deletes it.
  const std::map<std::string, std::string> release = tree(source);
  make_dirs(root + "/elsewhere");
  write_file(root + "/elsewhere/precious", "precious");
  ::symlink((root + "/elsewhere").c_str(), (updates + "/link").c_str());
  const std::string pid = std::to_string(ended_process_id());
  // source + "/../.." ends at the data folder, one level above the update folder, and the link
  // leads out of it. The install and the update folders may not contain one another in either
  // direction: source + "/lib" lies inside them, data lies around them.
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "ERROR: expected 4 arguments (mainAppPid, sourceDir, destDir, relaunchExeName), got 0"},
      {{pid, source, dest}, "ERROR: expected 4 arguments (mainAppPid, sourceDir, destDir, relaunchExeName), got 3"},
      {{pid, root + "/elsewhere", dest, "Tavrin"}, "  ERROR: sourceDir must be a folder inside " + updates},
      {{pid, updates, dest, "Tavrin"}, "  ERROR: sourceDir must be a folder inside " + updates},
      {{pid, source + "/../..", dest, "Tavrin"}, "  ERROR: sourceDir must be a folder inside " + updates},
      {{pid, updates + "/link", dest, "Tavrin"}, "  ERROR: sourceDir must be a folder inside " + updates},
      {{pid, source, "/", "Tavrin"}, "  ERROR: destDir must name an install folder"},
      {{pid, source, source + "/lib", "Tavrin"}, "  ERROR: destDir must lie apart from the update folders"},
      {{pid, source, data, "Tavrin"}, "  ERROR: destDir must lie apart from the update folders"},
      {{pid, source, dest, "../Tavrin"}, "  ERROR: relaunchExeName must be a plain file name inside destDir"},
      {{pid, source, dest, "/bin/sh"}, "  ERROR: relaunchExeName must be a plain file name inside destDir"},
      {{pid, source, dest, ""}, "  ERROR: relaunchExeName must be a plain file name inside destDir"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Goes past run(), which would replace the empty list of the first case with the usual
    // arguments.
    args.insert(args.begin(), updater);
    RunResult r = run_program(args, env);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.has_prefix(c.line)) << r.out;
    EXPECT_EQ(r.texts().back(), "This window will close in a few seconds.");
    // The arguments are checked before the updater waits for the main program.
    EXPECT_FALSE(r.has_prefix("[1/5]"));
    EXPECT_EQ(tree(dest), installed);
    EXPECT_EQ(tree(source), release);
    EXPECT_EQ(read_file(root + "/elsewhere/precious"), "precious");
  }
}

TEST_F(UpdaterRun, CrashIsReported) {
  sign();
  const std::map<std::string, std::string> release = tree(source);
  struct Case {
    const char* hook;
    const char* code;
  } cases[] = {{"exception", "e06d7363"}, {"signal", "c0000005"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    // The hook makes the updater fail by an exception or by a signal; the code in the crash line
    // tells the two apart.
    env["TAVRIN_UPDATER_TEST_CRASH"] = c.hook;
    RunResult r = run();
    EXPECT_EQ(r.exit_code, 1);
    const std::string line = std::string("\n*** UNHANDLED EXCEPTION: 0x") + c.code +
                             " -- the updater crashed. Please screenshot this window. ***\n";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "[Tavrin Updater - Crash] The updater crashed unexpectedly. Please screenshot the console window "
                     "and report it.\n");
    // The crash text has to reach the log file as well as the console.
    EXPECT_NE(read_file(updates + "/updater.log").find(line), std::string::npos);
    EXPECT_EQ(tree(dest), installed);
    EXPECT_EQ(tree(source), release);
    // After a crash nothing is started, and install and release stay as they were, so the second
    // case can use the same set-up.
    EXPECT_FALSE(exists(marker));
  }
}

}  // namespace
