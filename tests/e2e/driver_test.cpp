// The program driven through its command socket: the stream itself, before
// any journey relies on it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

TEST(ProgramDriver, StartsShowsTheHomeScreenAndEndsCleanlyOnQuit) {
  TempDir area;
  ProgramDriver p(area.file("area"));
  EXPECT_EQ(p.frames(10), "ok");
  WindowShot s = p.shot(area.file("home.png"));
  ASSERT_EQ(s.w, 1280);
  ASSERT_EQ(s.h, 720);
  // The home screen is drawn: the image holds more than one colour.
  uint32_t first = s.rgb(0, 0);
  bool varied = false;
  for (int y = 0; y < s.h && !varied; y += 7)
    for (int x = 0; x < s.w && !varied; x += 7) varied = s.rgb(x, y) != first;
  EXPECT_TRUE(varied);
  EXPECT_EQ(p.caption().empty(), false);
  EXPECT_EQ(p.command("nonsense"), "error unknown command nonsense");
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  EXPECT_EQ(p.frames(1), "ended 0");
  // The save area was made where the driver asked.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(area.file("area")) / "Files"));
}

TEST(ProgramDriver, ClosingTheStreamEndsTheProgramAsClosingTheWindow) {
  TempDir area;
  ProgramDriver p(area.file("area"));
  p.frames(3);
  EXPECT_EQ(p.close_and_wait(), 0) << p.stderr_text();
}

TEST(ProgramDriver, TextsKeepTheirEscapesBothWays) {
  for (const char* s : {"", "plain", "a\\b", "two\nlines", "tab\there", "\\n literal"})
    EXPECT_EQ(ProgramDriver::unescape(ProgramDriver::escape(s)), s);
}

}  // namespace
}  // namespace tavrin::test
