#pragma once
// The files and folders start-up prepares before the controller's state.
#include <string>
#include <vector>

namespace tavrin {

// The save-area folders, in the order they are created.
const std::vector<std::string>& save_area_folders();
// Creates them, checks that each is a real folder of this user and removes
// the temporaries that interrupted writes of earlier runs left in them and in
// the install folder, and empties the PDF import's folder of page images.
void create_save_area_folders();

// Writes the release-notes file into `folder` (created when missing) unless
// it already exists.
void write_release_notes_if_missing(const std::string& folder, const std::string& version);

// Deletes every "Debugger/<name>.txt" whose base name (up to the first ".")
// names a file: log.txt goes, a.b.txt stays. Nothing goes when Debugger is a
// link or not this user's folder, and a link named so stays.
void delete_debug_files();

// Why a typed project name cannot be used ("" when it can): it names a file
// in the project folders, so it may not hold "/", "\" or a NUL, be "." or
// "..", begin with ".", or be longer than 100 characters.
std::string project_name_problem(const std::string& name);

}  // namespace tavrin
