#pragma once
// The project files' entry points for the rest of the program: the openers
// that fill a tab slot from a loaded file or a new canvas, and saving.
#include <string>

#include "project/build_file.hpp"
#include "project/image_file.hpp"

namespace tavrin {

struct Controller;

// Fill the active slot (`tabIndex`) from a loaded record, which they take
// over. They never touch listTabs, the free slots or the active name and kind.
void image_import_file_from_tavr(Controller& c, ImageFileContents&& contents);
void build_import_file_from_tavr(Controller& c, BuildFileContents&& contents);
// Makes a blank, transparent image of width x height in the slot; false
// (the slot untouched) when it cannot.
bool image_import_blank_canvas(Controller& c, int slot, int width, int height);
// Saves the active tab or every tab, then the settings; with showNotice a
// dialog confirms it. False when some tab could not be written; the user is
// then told which (a notice of kind 8).
bool save_file(Controller& c, bool showNotice, bool allTabs);

}  // namespace tavrin
