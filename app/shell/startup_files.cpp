// Folders, release notes, debug files and project-name checks of start-up.
#include "shell/startup_files.hpp"

#include "lib/text.hpp"
#include "project/open_file.hpp"
#include "rt/core.hpp"

namespace tavrin {

const std::vector<std::string>& save_area_folders() {
  static const std::vector<std::string> folders{
      "Debugger", "Files",           "Files/Build",             "Files/Edit",    "Error",
      "Settings", "Temp/Create Pdf", "Temp/Extract Pdf Images", "Temp/Resample", "Temp/sRGB"};
  return folders;
}

void create_save_area_folders() {
  for (const std::string& f : save_area_folders()) rt::directory_create(rt::game_save_id() + f);
  // A folder that is a link (or not this user's) is named once here and
  // left out of every clean-up; the leftovers of interrupted writes go.
  for (const std::string& f : save_area_folders())
    if (rt::directory_is_own(rt::game_save_id() + f)) rt::remove_leftover_temporaries(rt::game_save_id() + f);
  rt::remove_leftover_temporaries(rt::working_directory());
  // The page images of an earlier PDF import (gigabytes, for a large PDF)
  // are of no use once the program starts again.
  const std::string pages = rt::game_save_id() + kPdfWorkFolder;
  if (rt::directory_is_own(pages)) clear_subfolder(pages);
}

void write_release_notes_if_missing(const std::string& folder, const std::string& version) {
  const std::string file = rt::path_join(folder, "release_notes.txt");
  if (rt::file_exists(file)) return;
  if (!rt::directory_exists(folder)) rt::directory_create(folder);
  rt::TextFile f = rt::file_text_open_write(file);
  if (f.is_none()) return;  // skipped without a message
  rt::file_text_write_string(f, "Release notes for " + version +
                                    ":##- Added PDF import##- Added Capture Chart tool##- Added PDF export");
  rt::file_text_close(f);
}

void delete_debug_files() {
  const std::string dir = rt::game_save_id() + "Debugger/";
  if (!rt::directory_is_own(dir)) return;
  std::vector<std::string> doomed;
  for (std::string name = rt::file_find_first(dir + "*.txt"); !name.empty(); name = rt::file_find_next()) {
    std::string base = name.substr(0, name.find('.'));
    if (!rt::file_exists(dir + base + ".txt")) continue;
    if (rt::path_is_link(dir + base + ".txt"))
      rt::show_debug_message("Left alone (a link): " + dir + base + ".txt");
    else
      doomed.push_back(dir + base + ".txt");
  }
  rt::file_find_close();
  for (const std::string& f : doomed) rt::file_delete(f);
}

std::string project_name_problem(const std::string& name) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return "A project name cannot hold \"/\", \"\\\" or a NUL character.";
  if (!name.empty() && name[0] == '.') return "A project name cannot begin with \".\".";
  if (rt::string_length(name) > 100) return "A project name cannot be longer than 100 characters.";
  return "";
}

}  // namespace tavrin
