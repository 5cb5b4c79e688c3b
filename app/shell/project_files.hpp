#pragma once
// Saving the project files, the entry point for the commands; the
// openers that fill a tab slot are in shell/openers.hpp.
#include <string>

#include "project/build_file.hpp"
#include "project/image_file.hpp"

namespace tavrin {

struct Controller;

// Saves the active tab or every tab, then the settings; with showNotice a
// dialog confirms it. False when some tab could not be written; the user is
// then told which (a notice of kind 8).
bool save_file(Controller& c, bool showNotice, bool allTabs);

}  // namespace tavrin
