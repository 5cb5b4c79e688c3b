// The program itself, run headless for a few frames in a private save area.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "api/colour.h"
#include "api/palette.h"
#include "runtime/core/temp_dir.hpp"
#include "shell/crash_log.hpp"
#include "shell/settings.hpp"

namespace tavrin {
namespace {

// Runs the built program through a shell with its save area in a fresh temporary folder, waits for
// it to end, and judges it by its exit status and the files it leaves. Two of the tests first
// place files in that folder, so what the program finds at start decides how it behaves. Nothing
// inside the program is called directly.
int run_program(const TempDir& area) {
  // Starting from / shows that the program finds its data without help from the working directory.
  // The quotes keep paths with spaces in one piece.
  const std::string cmd = "cd / && TAVRIN_HEADLESS_FRAMES=3 TAVRIN_SAVE_AREA='" + area.path() + "' XDG_DATA_HOME='" +
                          area.path() + "xdg' '" + TAVRIN_BIN_DIR + "/Tavrin' >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  // A program killed by a signal still fails the tests: the shell then reports a nonzero status of
  // its own.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, FirstStartCreatesTheSaveAreaAndEndsCleanly) {
  TempDir area;
  ASSERT_EQ(run_program(area), 0);
  for (const char* f : {"Debugger", "Files/Build", "Files/Edit", "Error", "Settings", "Temp/sRGB"})
    EXPECT_TRUE(std::filesystem::is_directory(area / f)) << f;
  EXPECT_TRUE(std::filesystem::exists(area / kSettingsFile));  // saved on close, on at first start
  EXPECT_FALSE(std::filesystem::exists(area / kCrashLogFile));
  for (const char* f : {TAVRIN_PALETTE_THREAD_COLOURS_FILE, TAVRIN_PALETTE_THREAD_NAMES_FILE, TAVRIN_COLOUR_LAB_TABLE_FILE, TAVRIN_COLOUR_DMC_TABLE_FILE})
    EXPECT_TRUE(std::filesystem::exists(std::string(TAVRIN_BIN_DIR) + "/" + f)) << f;
}

TEST(Program, ClosingWithSaveOnCloseWritesTheSettings) {
  TempDir area;
  std::filesystem::create_directories(area / "Settings");
  const std::string json = R"({"settingsToggleSaveOnClose":true,"settingsToggleLightMode":0,"settingsMyStash":{"310":3}})";
  TempDir::write(area / kSettingsFile, rt::base64_encode(json) + '\0');
  ASSERT_EQ(run_program(area), 0);
  std::string bytes = TempDir::read(area / kSettingsFile);
  ASSERT_FALSE(bytes.empty());
  std::string written = rt::base64_decode(bytes.substr(0, bytes.size() - 1));
  // The file written above has no settingsTabTypeLastViewed, so finding it here proves that the
  // file was rewritten on close.
  for (const char* part : {"\"settingsToggleSaveOnClose\":true", "\"settingsToggleLightMode\":0",
                           "\"settingsTabTypeLastViewed\":0", "\"settingsMyStash\":{\"310\":3}"})
    EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
}

TEST(Program, CrashLogStartsSafeModeAndKeepsEverything) {
  TempDir area;
  std::filesystem::create_directories(area / "Error");
  std::filesystem::create_directories(area / "Settings");
  TempDir::write(area / kCrashLogFile, "QUJD");
  // Saving on close is switched on here, so an unchanged file shows that safe mode itself holds
  // back the save.
  const std::string settings = rt::base64_encode(R"({"settingsToggleSaveOnClose":true})") + '\0';
  TempDir::write(area / kSettingsFile, settings);
  ASSERT_EQ(run_program(area), 0);
  EXPECT_EQ(TempDir::read(area / kCrashLogFile), "QUJD");
  EXPECT_EQ(TempDir::read(area / kSettingsFile), settings);  // nothing saved in safe mode
}

}  // namespace
}  // namespace tavrin
