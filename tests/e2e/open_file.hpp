#pragma once
// Opening a file as a user does, shared by the journeys: New Project (the
// same place on the home screen and on every tab of the 1280 x 720 window),
// its chooser's first choice "Open File" (preselected) and Continue, and the
// program's open dialog answered with the file's path.
#include <filesystem>
#include <string>

#include "support/program_driver.hpp"

namespace tavrin::test {

inline constexpr double kNewProjectX = 253, kNewProjectY = 40;
inline constexpr double kChooserContinueX = 586, kChooserContinueY = 509;

// Clicks through to the open dialog and answers it with path; the file is
// then being read (a picture or project into a new tab, a PDF into the page
// browser).
inline void open_through_chooser(ProgramDriver& p, const std::string& path) {
  p.click(kNewProjectX, kNewProjectY);
  p.frames(30);  // the chooser fades in
  p.answer_file(path);
  p.click(kChooserContinueX, kChooserContinueY);
  p.frames(10);
}

// Opens path and runs frames until the tab's project file (a new tab is
// saved as it opens) is on disk; false when it did not come within the
// budget.
inline bool open_into_tab(ProgramDriver& p, const std::string& path, const std::string& projectFile,
                          int max_frames = 400) {
  open_through_chooser(p, path);
  return p.run_until([&] { return std::filesystem::exists(projectFile); }, max_frames);
}

}  // namespace tavrin::test
