// The update hand-off end to end: a child process runs the program's side in
// a real window (the package where the download puts it, the hand-off through
// the real LaunchUpdater) and ends; the real TavrinUpdater, installed by the
// hand-off into a private XDG_DATA_HOME, checks the release, installs it into
// a copy of the install folder and starts the program there again. An
// unsigned release leaves the copy as it was and starts the old program.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "api/os.h"
#include "dialogs/actions.hpp"
#include "ext/os.hpp"
#include "lib/program_state.hpp"
#include "rt/ds.hpp"
#include "rt/game.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/window.hpp"
#include "runtime/core/temp_dir.hpp"
#include "shell/controller.hpp"
#include "shell/startup_files.hpp"
#include "shell/update_check.hpp"
#include "signing/signing.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include <X11/keysym.h>

#include "support/xvfb.hpp"

namespace tavrin {
namespace {

using test::ignore_x_errors;

namespace fs = std::filesystem;
namespace sg = platform::signing;

void write_file(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below the folder: relative path -> content.
std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = read_file(e.path());
  return out;
}

// Presses and releases Return in every mapped top-level window: once the
// program's side has ended, those are the updater's notices.
void answer_notices(Display* x) {
  XSetErrorHandler(ignore_x_errors);
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(x, children[i], &a) == 0 || a.map_state != IsViewable) continue;
    XSetInputFocus(x, children[i], RevertToParent, CurrentTime);
    XSync(x, False);
    // Key events of the server's test extension (events sent to the window
    // are not taken by the notice).
    using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
    static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    auto fake = xtst != nullptr ? reinterpret_cast<FakeKey>(::dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (fake == nullptr) continue;
    const unsigned code = XKeysymToKeycode(x, XK_Return);
    fake(x, code, True, 0);
    fake(x, code, False, 0);
  }
  if (children != nullptr) XFree(children);
  XSync(x, False);
}

class UpdateHandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<test::Xvfb>("800x600x24");
    if (!server->started()) GTEST_SKIP() << "no usable " << test::Xvfb::kProgram;
    const fs::path root = dir.path();
    install = root / "install";
    release = root / "release";
    marker = root / "started";
    ::setenv("TAVRIN_SAVE_AREA", (root / "area").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("TAVRIN_UPDATER_TEST_TIME_SCALE", "0.01", 1);
    // The install folder: the updater and the build's key, an old program
    // and a library.
    fs::create_directories(install);
    fs::copy_file(fs::path(TAVRIN_BIN_DIR) / kUpdaterProgram, install / kUpdaterProgram);
    write_file(install / kUpdateSigningKey, key.public_hex + "\n");
    write_program(install / kProgramName, "old");
    write_file(install / "lib/keep.so", "old library");
    before = tree(install);
    // The release: a new program and library.
    write_program(release / kProgramName, "new");
    write_file(release / "lib/keep.so", "new library");
  }
  void TearDown() override {
    for (const char* v : {"TAVRIN_SAVE_AREA", "XDG_DATA_HOME", "TAVRIN_UPDATER_TEST_TIME_SCALE"}) ::unsetenv(v);
  }

  // A program that records its version once started.
  void write_program(const fs::path& path, const std::string& version) const {
    write_file(path,
               "#!/bin/sh\necho " + version + " > '" + marker.string() + ".tmp' && mv '" + marker.string() + ".tmp' '" +
                   marker.string() + "'\n",
               fs::perms(0755));
  }
  // Writes the release's manifest and its signature with the key's secret.
  void sign(const sg::KeyPair& with) const {
    sg::Manifest manifest;
    std::string why;
    ASSERT_TRUE(sg::build_manifest(release.string(), manifest, why)) << why;
    const std::string text = sg::manifest_text(manifest);
    write_file(release / sg::kManifestName, text);
    write_file(release / sg::kSignatureName, sg::sign(text, with.secret_hex) + "\n");
  }
  // Zips the release where the package download puts it.
  void place_package() const {
    const fs::path zip = fs::path(updater_folder()) / "Zip" / "Tavrin.zip";
    fs::create_directories(zip.parent_path());
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    std::vector<std::unique_ptr<std::string>> held;
    for (const auto& [name, data] : tree(release)) {
      held.push_back(std::make_unique<std::string>(data));
      zip_source_t* src = zip_source_buffer(za, held.back()->data(), held.back()->size(), 0);
      const zip_int64_t at = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
      ASSERT_GE(at, 0) << name;
      const bool program = name == kProgramName;
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(at), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>((program ? 0100755 : 0100644) << 16));
    }
    ASSERT_EQ(zip_close(za), 0);
  }

  // The program's side, in a child process that ends as the program does.
  // Returns the child's exit status.
  int hand_off() const {
    const pid_t child = ::fork();
    if (child == 0) {
      rt::GameOptions options;
      options.backend = rt::BackendKind::Sdl;
      options.window_width = 320;
      options.window_height = 240;
      rt::game_start(options, {});
      program() = ProgramState{};
      Controller c(install.string() + "/");
      program().control = &c;
      c.projectState.listTabs = rt::ds_list_create();
      c.projectState.listTabIndicesFree = rt::ds_list_create();
      create_save_area_folders();
      ext_launch_updater.bind(&::LaunchUpdater);
      program().tavrin_updating = true;
      // The Draw runs: the first starts the unpacking, later ones wait for it.
      update_hand_off(c);
      for (int i = 0; i < 30000 && c.update.unpackJob >= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        update_hand_off(c);
      }
      // A launched updater clears the wait and leaves no failure notice.
      std::_Exit(!program().tavrin_updating && rt::headless::messages().empty() ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The version the relaunched program recorded ("" when none started).
  // The updater's notices (message boxes on the display) are answered with
  // Return as a user would.
  std::string relaunched() const {
    Display* x = XOpenDisplay(server->display().c_str());
    for (int i = 0; i < 600 && !fs::exists(marker); ++i) {
      if (x != nullptr) answer_notices(x);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (x != nullptr) XCloseDisplay(x);
    std::string text = read_file(marker);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  TempDir dir;
  std::unique_ptr<test::Xvfb> server;
  sg::KeyPair key = sg::make_key_pair();
  fs::path install, release, marker;
  std::map<std::string, std::string> before;
};

TEST_F(UpdateHandOff, SignedReleaseIsInstalledAndStarted) {
  sign(key);
  place_package();
  ASSERT_EQ(hand_off(), 0);
  EXPECT_EQ(relaunched(), "new");
  const auto after = tree(install);
  EXPECT_EQ(after.at("lib/keep.so"), "new library");
  EXPECT_EQ(after.at(kProgramName), read_file(release / kProgramName));
  // The updater the hand-off installed beside its key.
  EXPECT_TRUE(fs::exists(fs::path(updater_folder()) / kUpdaterProgram));
  EXPECT_EQ(read_file(fs::path(updater_folder()) / kUpdateSigningKey), key.public_hex + "\n");
}

TEST_F(UpdateHandOff, UnsignedReleaseLeavesTheInstallAndStartsTheOldProgram) {
  // A manifest signed with another key than the build's: the program hands
  // the release over, the updater refuses it.
  sign(sg::make_key_pair());
  place_package();
  ASSERT_EQ(hand_off(), 0);
  EXPECT_EQ(relaunched(), "old");
  EXPECT_EQ(tree(install), before);
}

}  // namespace
}  // namespace tavrin
