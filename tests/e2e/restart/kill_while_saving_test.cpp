// A kill in the middle of saving all tabs leaves each project file whole,
// either as it was or as saved, and the next start is a normal one.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/restart/restart_fixture.hpp"

namespace tavrin::test {
namespace {

using namespace journey;

// An image tab shows its tool panel's colour boxes at the right; a build tab
// has none.
bool shows_build_tab(const WindowShot& s) { return s.rgb(1158, 143) != 0xFFFFFFu; }

// The marks and pixels a second session adds to each tab before Save All,
// the build tab being the one at place build in the strip (-1: found by its
// look). Returns that place; the build tab is left in view.
int change_every_tab(ProgramDriver& p, int build = -1) {
  p.frames(15);
  const bool find = build < 0;
  for (int k = 0; k < 3; ++k) {
    click_tab(p, k);
    const bool is_build = find ? shows_build_tab(settled_shot(p)) : k == build;
    // The build tab marks stitches; the picture tabs take a pen dot.
    click_at(p, is_build ? stitch(10, 10) : kImagePixel);
    if (is_build) {
      click_at(p, stitch(11, 10));
      build = k;
    }
  }
  EXPECT_GE(build, 0) << "no build tab";
  click_tab(p, std::max(build, 0));
  return build;
}

TEST_F(Restart, AKillWhileSavingAllLeavesEachProjectFileOldOrNewAndTheNextStartNormal) {
  {
    ProgramDriver p(area);
    open_three_tabs(p, area, in);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.quit(), 0) << p.stderr_text();
  }
  const auto old_files = files_below(project_files(area));
  ASSERT_EQ(old_files.size(), 3u);

  // The files as a clean Save All writes them, from a copy of the area.
  const std::string saved_area = dir.file("saved");
  fs::copy(area, saved_area, fs::copy_options::recursive);
  std::map<std::string, std::string> new_files;
  WindowShot old_build, new_build;  // the chart in view, before and after the changes
  int build_place = -1;
  long save_frames_us = 0;
  {
    ProgramDriver p(saved_area);
    p.frames(15);
    p.move(kRestingPointer.x, kRestingPointer.y);
    old_build = settled_shot(p);
    build_place = change_every_tab(p);
    new_build = settled_shot(p);
    ASSERT_NE(differing_below_strip(old_build, new_build), 0);
    // Save All, and how long the two frames after the button's release take:
    // the save runs within them (this machine's speed, for the kills below).
    p.move(kBuildSaveAll.x, kBuildSaveAll.y);
    p.press();
    p.command("up 1");
    const auto start = std::chrono::steady_clock::now();
    p.frames(2);
    save_frames_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(p.run_until([&] { return files_below(project_files(saved_area)) != old_files; }, 300));
    p.frames(10);
    new_files = files_below(project_files(saved_area));
    p.kill_with(SIGKILL);
  }
  for (const auto& [name, bytes] : new_files) EXPECT_NE(bytes, old_files.at(name)) << name << " was not saved anew";

  // Killed at a share of the time the saving frames took, so during the
  // save whatever this machine's speed: early, some files are written and
  // others not yet.
  for (const long tenths : {1, 3, 6}) {
    const long delay_us = save_frames_us * tenths / 10;
    SCOPED_TRACE("killed " + std::to_string(delay_us) + " us into the save");
    const std::string run = dir.file("kill-" + std::to_string(tenths));
    fs::copy(area, run, fs::copy_options::recursive);
    {
      ProgramDriver p(run);
      change_every_tab(p, build_place);
      p.move(kBuildSaveAll.x, kBuildSaveAll.y);
      p.press();
      p.command("up 1");
      std::thread killer([pid = p.pid(), delay_us] {
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        ::kill(pid, SIGKILL);
      });
      p.frames(5);
      killer.join();
      EXPECT_EQ(p.kill_with(SIGKILL), 128 + SIGKILL);
    }
    const auto files = files_below(project_files(run));
    std::string found;  // which version each file is, for the test's record
    for (const char* f : kProjectFiles) {
      ASSERT_TRUE(files.count(f)) << f << " is missing";
      const std::string& bytes = files.at(f);
      EXPECT_TRUE(bytes == old_files.at(f) || bytes == new_files.at(f)) << f << " is damaged";
      found += std::string(found.empty() ? "" : ", ") + f + (bytes == new_files.at(f) ? " new" : " old");
    }
    RecordProperty("kill_at_" + std::to_string(tenths) + "_tenths", found);
    std::printf("killed %ld us into the save (of %ld): %s\n", delay_us, save_frames_us, found.c_str());
    // A kill leaves no crash log: the next start is a normal one and brings
    // the three tabs back.
    EXPECT_FALSE(fs::exists(fs::path(run) / "Error/error_log.json"));
    ProgramDriver again(run);
    again.frames(15);
    again.move(kRestingPointer.x, kRestingPointer.y);
    const WindowShot first = settled_shot(again);
    EXPECT_TRUE(same_tab(first, old_build) || same_tab(first, new_build))
        << "not the chart in view before";
    EXPECT_EQ(again.quit(), 0) << again.stderr_text();
  }
}

}  // namespace
}  // namespace tavrin::test
