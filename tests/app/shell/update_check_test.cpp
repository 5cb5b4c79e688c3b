// The update check of alarm 0, the package download and the hand-off to the
// updater, with the manifest and package put where the downloads would.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dialogs/actions.hpp"
#include "dialogs/message_box.hpp"
#include "ext/os.hpp"
#include "rt/game.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/http.hpp"
#include "rt/loop.hpp"
#include "save_area.hpp"
#include "shell/controller.hpp"
#include "shell/crash_log.hpp"
#include "shell/settings.hpp"
#include "shell/update_check.hpp"
#include "signing/signing.hpp"
#include "support/headless_program.hpp"
#include "support/zip_claim.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
namespace sg = platform::signing;

// What the fake LaunchUpdater was given, and what it answers.
struct LaunchRecord {
  int calls = 0;
  std::vector<std::string> args;
  // The hand-off takes exactly 1 as success; the tests below use 0 and 2 as failures.
  double result = 1;
};
// Global because the fake is bound as a plain function pointer and cannot carry a fixture; SetUp
// resets it for each test.
LaunchRecord launch;

// The block holds a fixed number of zero-terminated strings back to back. Each is copied and the
// pointer moves on by its length plus one for the zero: after "ab" it moves 3 bytes. An empty
// argument still takes one byte, so the count, not an empty string, ends the loop.
double fake_launch_updater(void* block) {
  ++launch.calls;
  launch.args.clear();
  const char* p = static_cast<const char*>(block);
  for (int i = 0; i < TAVRIN_OS_UPDATER_ARG_COUNT; ++i) {
    launch.args.emplace_back(p);
    p += launch.args.back().size() + 1;
  }
  return launch.result;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// The ASSERT macros leave this function alone, so after a failure here the calling test is marked
// failed but goes on.
void make_zip(const fs::path& path, const Files& files) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, data] : files) {
    // The 0 means libzip neither owns nor copies the buffer, and it reads the data as late as
    // zip_close. The caller's files must therefore outlive that call, which they do as a reference
    // parameter.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  ASSERT_EQ(zip_close(za), 0);
}

// The release manifest of the files, each listed with its size (and a hash
// the program does not check: the updater does), or with the size given.
std::string manifest_of(const Files& files, const std::map<std::string, uint64_t>& sizes = {}) {
  sg::Manifest m;
  // An entry in sizes replaces the true size for that name: {"big", 4096} lists a 1 MiB file as
  // 4096 bytes, while names not in the map keep their real size.
  for (const auto& [name, data] : files)
    m[name] = {sizes.count(name) ? sizes.at(name) : data.size(), std::string(64, '0')};
  return sg::manifest_text(m);
}

// A release package: the files, their manifest and a signature file.
void make_release_zip(const fs::path& path, const Files& files) {
  // The manifest is built from the given files alone, so it lists neither itself nor the signature
  // file.
  Files all = files;
  all.emplace_back(sg::kManifestName, manifest_of(files));
  all.emplace_back(sg::kSignatureName, std::string(128, '0') + "\n");
  make_zip(path, all);
}

// The archive claims size for the entry name.
void claim_size(const fs::path& path, const std::string& name, uint32_t size) {
  std::string bytes = TempDir::read(path);
  // A zip states an entry's size in its local header and again in the central directory, hence the
  // two places expected to change.
  ASSERT_EQ(test::claim_zip_entry_size(bytes, name, size), 2) << name;
  TempDir::write(path, bytes);
}

// Starts the program without graphics in a temporary directory, with the updater's folder placed
// there through XDG_DATA_HOME and the launcher replaced by the fake. Tests set the controller and
// program state by hand and then call the update functions directly, without waiting for alarms or
// real downloads.
class UpdateCheck : public SaveAreaTest {
 protected:
  void SetUp() override {
    SaveAreaTest::SetUp();
    ::setenv("XDG_DATA_HOME", (fs::path(dir.path()) / "data").c_str(), 1);
    ::setenv("TAVRIN_UPDATE_MANIFEST_URL", "https://updates.invalid/version.json", 1);
    fs::create_directories(install / "Updater/Version");
    game.start({.graphics = false});
    c = &game.controller();
    // Alarms count steps, so at 60 steps a second the 600 expected below is ten seconds and 3600
    // is one minute.
    rt::game_set_speed(60);
    // The version the manifests are compared with. 2.10.0 is newer part by part, as 10 > 9,
    // although as plain text it would sort before 2.9.9.
    program().tavrin_version = "2.9.9";
    launch = LaunchRecord{};
    ext_launch_updater.bind(&fake_launch_updater);
    // Either page being visible counts as a busy user and would postpone every check.
    for (int v : {kViewInfoPage, kViewSettingsPage}) rt::view_set_visible(v, false);
    // The message list is not emptied between tests, so its length now marks where this test's own
    // messages begin.
    messages0 = rt::headless::messages().size();
  }
  void TearDown() override {
    // The box is destroyed through the controller's state, so this has to come before the program
    // stops.
    message_box_destroy(c->ui);
    game.stop();
    ext_launch_updater.bind(nullptr);
    ::unsetenv("TAVRIN_UPDATE_MANIFEST_URL");
    ::unsetenv("XDG_DATA_HOME");
    SaveAreaTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // check reads it.
  void write_manifest(const std::string& text) {
    std::ofstream(update_manifest_path(*c), std::ios::binary) << text;
  }
  std::vector<std::string> new_messages() const {
    const auto& all = rt::headless::messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(messages0), all.end()};
  }
  fs::path zip_folder() const { return updater_folder() + "Zip"; }

  // Members are initialised in order of declaration: install needs the base class's dir, and game
  // needs install, so these lines cannot be swapped.
  const fs::path install = fs::path(dir.path()) / "install/";
  test::HeadlessProgram game{install.string()};
  Controller* c = nullptr;
  std::size_t messages0 = 0;
};

const char* kGoodManifest =
    R"({"download_url": "https://updates.invalid/Tavrin.zip", "version": "2.10.0", "release_notes": "New#things"})";

// The manifest on disk offers a newer version, so a check that got past the busy test would store
// 2.10.0. The empty version afterwards shows that it turned back earlier.
TEST_F(UpdateCheck, BusyUserPostponesTenSeconds) {
  write_manifest(kGoodManifest);
  struct Case {
    const char* what;
    std::function<void(Controller&)> make_busy;
  };
  const Case cases[] = {
      {"dialog open", [](Controller& k) { show_message_box(k.ui, "x", messageBoxInvalidEntry); }},
      {"notes on load", [](Controller& k) { k.settings.settingsDisplayReleaseNotesOnLoad = true; }},
      {"notes shown", [](Controller& k) { k.settings.settingsDisplayReleaseNotes = true; }},
      {"information page", [](Controller&) { rt::view_set_visible(kViewInfoPage, true); }},
      {"settings page", [](Controller&) { rt::view_set_visible(kViewSettingsPage, true); }},
      {"text prompt", [](Controller& k) { k.dialogs.toggleAsyncDialogue = true; }},
      {"resampling", [](Controller& k) { k.imageState.toggleDLLProcessing = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new controller drops the flags set by the previous case. The two views are hidden by hand
    // as well, since a page left visible would make the next case busy for the wrong reason.
    c = &game.renew_controller();
    for (int v : {kViewInfoPage, kViewSettingsPage}) rt::view_set_visible(v, false);
    k.make_busy(*c);
    // Starts from the idle value, so that 600 can come from this call alone.
    c->alarm0 = -1;
    update_check(*c);
    EXPECT_EQ(c->alarm0, 600);
    EXPECT_TRUE(program().tavrin_download_version.empty());  // the manifest was not read
    // The box of the first case would otherwise keep the later cases busy.
    message_box_destroy(c->ui);
  }
  for (int v : {kViewInfoPage, kViewSettingsPage}) rt::view_set_visible(v, false);
}

TEST_F(UpdateCheck, ManifestOutcomes) {
  struct Case {
    const char* what;
    std::string manifest;  // "" for no file
    bool safeMode;
    // 3600 when there is no manifest or it is too large, 600 when its content is refused, and -1,
    // no new alarm, once the versions have been compared.
    double wantAlarm;
    bool wantDialog;
    bool wantSafeModeFlag;
    // The version is stored before the rest of the manifest is judged: the cases with no release
    // notes or an http address are refused, yet leave "3.0.0" here.
    std::string wantVersion;  // what the globals hold afterwards
  };
  // The padding alone exceeds 65536 bytes. If the text were parsed all the same, the version 9.0.0
  // would be stored, and the missing address would give 600 instead of 3600.
  const std::string big = std::string(R"({"pad": ")") + std::string(70000, 'x') + R"(", "version": "9.0.0"})";
  const Case cases[] = {
      {"no manifest", "", false, 3600, false, false, ""},
      {"not JSON", "{nope", false, 600, false, false, ""},
      {"no release notes", R"({"download_url": "https://a.invalid/z", "version": "3.0.0"})", false, 600, false, false,
       "3.0.0"},
      {"version not text", R"({"download_url": "https://a.invalid/z", "version": 3, "release_notes": ""})", false, 600,
       false, false, ""},
      {"http package address", R"({"download_url": "http://a.invalid/z", "version": "3.0.0", "release_notes": ""})",
       false, 600, false, false, "3.0.0"},
      {"larger than 64 KiB", big, false, 3600, false, false, ""},
      {"same version", R"({"download_url": "https://a.invalid/z", "version": "2.9.9", "release_notes": ""})", false, -1,
       false, false, "2.9.9"},
      {"older version", R"({"download_url": "https://a.invalid/z", "version": "2.9.1", "release_notes": ""})", false,
       -1, false, false, "2.9.1"},
      {"newer version", kGoodManifest, false, -1, true, false, "2.10.0"},
      {"newer version in safe mode", kGoodManifest, true, -1, false, true, "2.10.0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Removing a file that is not there is no error, so this also works for the first case.
    fs::remove(update_manifest_path(*c));
    if (!k.manifest.empty()) write_manifest(k.manifest);
    // The stored version outlives a check. Without this, "3.0.0" from one case would still be
    // there for the next, which expects it empty.
    program().tavrin_download_version.clear();
    program().tavrin_safe_mode = k.safeMode;
    c->safeMode = SafeModeState{};
    c->alarm0 = -1;
    update_check(*c);
    EXPECT_EQ(c->alarm0, k.wantAlarm);
    EXPECT_EQ(message_box_exists(messageBoxUpdateAvailable), k.wantDialog);
    EXPECT_EQ(c->safeMode.safeModeUpdateAvailable, k.wantSafeModeFlag);
    EXPECT_EQ(program().tavrin_download_version, k.wantVersion);
    message_box_destroy(c->ui);
  }
}

TEST_F(UpdateCheck, OfferTextAndStoredValues) {
  write_manifest(kGoodManifest);
  update_check(*c);
  // Null when no box is open, so the assertion has to come before the text is read.
  o_messageBox* d = message_box_current();
  ASSERT_NE(d, nullptr);
  // The whole text is compared, so a change in the spaces around the version or in the # marks
  // fails here.
  EXPECT_EQ(d->displayedText,
            "         New version available!##                        2.10.0                        ##Would you like "
            "to download it?#(Your changes will be saved)####");
  EXPECT_EQ(program().tavrin_download_url, "https://updates.invalid/Tavrin.zip");
  EXPECT_EQ(program().tavrin_download_release_notes, "New#things");
}

TEST_F(UpdateCheck, ManifestDownloadNeedsAnHttpsAddress) {
  struct Case {
    const char* url;  // nullptr: the variable unset (the build's empty setting)
    bool started;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"http://updates.invalid/v.json", false},
                        {"file:///etc/passwd", false}, {"https://updates.invalid/v.json", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.url ? k.url : "(unset)");
    if (k.url)
      ::setenv("TAVRIN_UPDATE_MANIFEST_URL", k.url, 1);
    else
      ::unsetenv("TAVRIN_UPDATE_MANIFEST_URL");
    // Checks whether a request was started, not how it ends; names under .invalid are reserved and
    // never resolve.
    EXPECT_EQ(start_manifest_download(*c), k.started);
  }
}

TEST_F(UpdateCheck, PackageDownloadStartsOnlyOverHttps) {
  program().tavrin_download_release_notes = "Notes for 2.10.0";
  fs::create_directories(zip_folder());
  std::ofstream(zip_folder() / "stale.bin") << "old";
  // The refused address comes first and meets stale.bin, which shows that the folder is emptied
  // even when no download starts. The file is not written again for the second address.
  for (const char* url : {"http://updates.invalid/Tavrin.zip", "https://updates.invalid/Tavrin.zip"}) {
    SCOPED_TRACE(url);
    const bool https = std::strncmp(url, "https", 5) == 0;
    program().tavrin_download_url = url;
    // The state while the user waits for an update. A refused start has to take both flags back,
    // while an accepted one leaves them set until the hand-off.
    program().tavrin_updating = true;
    c->ui.toggleFadeToBlack = true;
    c->update.packageRequest = -1;
    start_update_download(*c);
    EXPECT_FALSE(fs::exists(zip_folder() / "stale.bin"));  // the folder starts empty
    EXPECT_EQ(c->update.packageRequest >= 0, https);
    EXPECT_EQ(program().tavrin_updating, https);
    EXPECT_EQ(c->ui.toggleFadeToBlack, https);
  }
  std::ifstream notes(updater_folder() + "Release Notes/release_notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "Notes for 2.10.0");
  // One message for two attempts: the http address reports the failure and the https one stays
  // silent.
  EXPECT_EQ(new_messages(), std::vector<std::string>{kUpdateDownloadFailed});
}

TEST_F(UpdateCheck, FailedPackageDownloadEndsTheWait) {
  program().tavrin_updating = true;
  c->ui.toggleFadeToBlack = true;
  // The number is set by hand in place of a real request. Just an end report with this same number
  // and a failed status may stop the wait.
  c->update.packageRequest = 7;
  update_download_ended(*c, 6, -1);  // someone else's download
  update_download_ended(*c, 7, 0);   // arrived: the hand-off takes it from here
  EXPECT_TRUE(program().tavrin_updating);
  update_download_ended(*c, 7, -1);
  EXPECT_FALSE(program().tavrin_updating);
  EXPECT_FALSE(c->ui.toggleFadeToBlack);
  EXPECT_EQ(new_messages(), std::vector<std::string>{kUpdateDownloadFailed});
}

class HandOff : public UpdateCheck {
 protected:
  void SetUp() override {
    UpdateCheck::SetUp();
    fs::create_directories(zip_folder());
    // Created without an execute bit, so the permission found later on the installed copy must
    // come from the hand-off.
    std::ofstream(install / kUpdaterProgram) << "#!/bin/sh\n";
    std::ofstream(install / kUpdateSigningKey) << "key";
    program().tavrin_updating = true;
    c->ui.toggleFadeToBlack = true;
  }
  fs::path package() const { return zip_folder() / "Tavrin.zip"; }
  // Runs the hand-off as the Draw runs do, until the package's unpacking
  // has ended (or no package has come).
  void run_hand_off() {
    // The first call starts the unpacking if a package is there; each later call checks whether
    // the job has ended, and a negative unpackJob means none is running. With no package the loop
    // is skipped. It gives up after 30000 rounds of at least 1 ms, about half a minute.
    update_hand_off(*c);
    for (int i = 0; i < 30000 && c->update.unpackJob >= 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      update_hand_off(*c);
    }
    ASSERT_LT(c->update.unpackJob, 0) << "the unpacking did not end";
  }
};

// Having no package is not a failure: the updating flag stays set, so a later frame can look
// again.
TEST_F(HandOff, WaitsForThePackage) {
  run_hand_off();
  EXPECT_TRUE(program().tavrin_updating);
  EXPECT_EQ(launch.calls, 0);
}

TEST_F(HandOff, StartsTheInstalledUpdaterWithTheArgumentBlock) {
  make_release_zip(package(), {{"Tavrin", "new program"}, {"lib/data.bin", "d"}});
  // Given a value here so that its clearing by the hand-off can be seen below.
  c->settings.settingsTosCaptureSignedUtc = "2026-01-01T00:00:00Z";
  // The first run only starts the unpacking: the frames go on meanwhile.
  update_hand_off(*c);
  EXPECT_GE(c->update.unpackJob, 0);
  EXPECT_EQ(launch.calls, 0);
  EXPECT_TRUE(program().tavrin_updating);
  run_hand_off();
  ASSERT_EQ(launch.calls, 1);
  const std::string u = updater_folder();
  // In order: the updater's installed path, the window handle, the unpacked release, the install
  // folder and the program to start again. Both folders end in a slash.
  EXPECT_EQ(launch.args,
            (std::vector<std::string>{u + "TavrinUpdater", rt::window_handle(), u + "Zip/", install.string(), "Tavrin"}));
  // The archive is deleted while its unpacked files stay for the updater to install.
  EXPECT_FALSE(fs::exists(package()));
  EXPECT_TRUE(fs::exists(zip_folder() / "Tavrin"));
  EXPECT_TRUE(fs::exists(zip_folder() / "lib/data.bin"));
  EXPECT_TRUE(fs::exists(zip_folder() / sg::kManifestName));
  EXPECT_TRUE(fs::exists(u + kUpdateSigningKey));
  EXPECT_NE(fs::status(u + kUpdaterProgram).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(program().tavrin_updating);
  EXPECT_TRUE(c->settings.settingsDisplayReleaseNotesOnLoad);
  EXPECT_EQ(c->settings.settingsTosCaptureSignedUtc, "");
  // The first hand-off cleared the updating flag, so this call must not launch a second updater.
  update_hand_off(*c);  // a later view of the same frame
  EXPECT_EQ(launch.calls, 1);
}

// Whatever the cause, the result is the same: one failure message, both waiting flags cleared, an
// empty zip folder and no request to show release notes on the next start.
TEST_F(HandOff, RefusedArchivesAndFailedLaunchesStartNothingAndEmptyTheFolder) {
  struct Case {
    const char* what;
    Files files;  // with a manifest of them unless manifest is given
    bool installUpdater;
    double launchResult;
    // 1 where the archive was accepted and the launcher called but its answer was not 1; 0 where
    // the hand-off stopped before launching.
    int wantLaunches;
    std::string manifest = "";
    // The size the manifest lists for the file "big" (0: its true size) and
    // the size the archive claims for it (0: its true size).
    uint64_t listedBigSize = 0;
    uint32_t claimedBigSize = 0;
  };
  // 1048576 bytes against the 4096 listed below, so the excess is far beyond any rounding.
  const std::string big(1 << 20, 'z');  // deflates to a few KiB
  const Case cases[] = {
      {"escaping path", {{"../outside", "x"}}, true, 1, 0},
      {"no updater to install", {{"Tavrin", "x"}}, false, 1, 0},
      {"launch refused", {{"Tavrin", "x"}}, true, 0, 1},
      {"launch result not exactly 1", {{"Tavrin", "x"}}, true, 2, 1},
      {"no release manifest", {{"Tavrin", "x"}}, true, 1, 0, "none"},
      {"unreadable release manifest", {{"Tavrin", "x"}}, true, 1, 0, "not a manifest\n"},
      // The archive's entries claim more than the manifest lists.
      {"more than the manifest lists", {{"big", big}}, true, 1, 0, "", 4096},
      // The archive claims what the manifest lists, its data inflate past it.
      {"data past the claimed size", {{"big", big}}, true, 1, 0, "", 4096, 4096},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    launch = LaunchRecord{};
    launch.result = k.launchResult;
    if (!k.installUpdater) fs::remove(install / kUpdaterProgram);
    fs::create_directories(zip_folder());
    Files files = k.files;
    // An empty manifest field means one is built from the files, "none" leaves it out of the
    // archive, and other text is stored as it stands.
    if (k.manifest.empty())
      files.emplace_back(sg::kManifestName, k.listedBigSize ? manifest_of(k.files, {{"big", k.listedBigSize}})
                                                            : manifest_of(k.files));
    else if (k.manifest != "none")
      files.emplace_back(sg::kManifestName, k.manifest);
    make_zip(package(), files);
    if (k.claimedBigSize != 0) claim_size(package(), "big", k.claimedBigSize);
    program().tavrin_updating = true;
    c->ui.toggleFadeToBlack = true;
    // Counted afresh for each case, so that the single message expected below belongs to this one.
    messages0 = rt::headless::messages().size();
    run_hand_off();
    EXPECT_EQ(launch.calls, k.wantLaunches);
    EXPECT_FALSE(program().tavrin_updating);
    EXPECT_FALSE(c->ui.toggleFadeToBlack);
    EXPECT_FALSE(c->settings.settingsDisplayReleaseNotesOnLoad);
    EXPECT_TRUE(fs::is_empty(zip_folder()));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "outside"));
    EXPECT_EQ(new_messages(), std::vector<std::string>{kUpdaterLaunchFailed});
    // Puts back the updater that the case without one removed, as the following cases need it.
    std::ofstream(install / kUpdaterProgram) << "#!/bin/sh\n";
  }
}

TEST_F(HandOff, SafeModePatchesTheSettingsAndClearsTheCrashLog) {
  struct Case {
    const char* what;
    std::string settings;  // "" for no file
  };
  // A real save produces the valid file, and its bytes are kept so that each case can start from
  // the same content. The stash entry is there to show that unrelated data survive the patch.
  SettingsState s;
  s.settingsTosCaptureSignedUtc = "2026-01-01T00:00:00Z";
  s.settingsToggleLightMode = true;
  rt::DsMap stash = rt::ds_map_create();
  rt::ds_map_set(stash, "310", 2);
  ASSERT_TRUE(save_settings(s, "rose", 1, stash, false));
  rt::ds_map_destroy(stash);
  const std::string good = TempDir::read(fs::path(dir.path()) / kSettingsFile);
  // A valid file is patched, a missing one is not created, and an unreadable one keeps its bytes.
  // The update goes ahead in all three cases.
  const Case cases[] = {{"settings file", good}, {"no settings file", ""}, {"corrupt settings file", "@@@@"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove(fs::path(dir.path()) / kSettingsFile);
    if (!k.settings.empty()) TempDir::write(fs::path(dir.path()) / kSettingsFile, k.settings);
    TempDir::write(fs::path(dir.path()) / kCrashLogFile, "crash");
    // Set again on each pass, because a finished hand-off clears the updating flag.
    program().tavrin_safe_mode = true;
    program().tavrin_updating = true;
    launch = LaunchRecord{};
    fs::create_directories(zip_folder());
    make_release_zip(package(), {{"Tavrin", "x"}});
    run_hand_off();
    EXPECT_EQ(launch.calls, 1);
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / kCrashLogFile));
    // The case is recognised by its content: equal to the saved bytes, other text, or empty for no
    // file.
    if (k.settings == good) {
      SettingsState back;
      rt::DsMap backStash = rt::ds_map_create();
      load_settings(back, backStash);
      EXPECT_TRUE(back.settingsDisplayReleaseNotesOnLoad);
      EXPECT_EQ(back.settingsTosCaptureSignedUtc, "");
      EXPECT_TRUE(back.settingsToggleLightMode);  // the other keys stay
      // The one stash entry saved above is still there after the patch.
      EXPECT_EQ(rt::ds_map_size(backStash), 1);
      rt::ds_map_destroy(backStash);
    } else if (!k.settings.empty()) {
      EXPECT_EQ(TempDir::read(fs::path(dir.path()) / kSettingsFile), k.settings);  // left alone
    } else {
      EXPECT_FALSE(fs::exists(fs::path(dir.path()) / kSettingsFile));
    }
  }
}

}  // namespace
}  // namespace tavrin
