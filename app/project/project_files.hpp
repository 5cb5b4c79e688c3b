#pragma once
// Opening and saving project files. Until project files are built, the
// loaders read nothing and saving writes only the settings.
#include <string>

namespace tavrin {

struct Controller;

// Loads the project file at path into the loader's buffers; false when it
// cannot be read.
bool image_load_file(Controller& c, const std::string& path);
bool build_load_file(Controller& c, const std::string& path);
// Fills the tab in the slot from the loaded file.
void image_import_file_from_tavr(Controller& c, int slot);
void build_import_file_from_tavr(Controller& c, int slot);
// Makes a blank image of width x height in the slot; false when it cannot.
bool image_import_blank_canvas(Controller& c, int slot, int width, int height);
// Saves the active tab or every tab, then the settings; with showNotice a
// dialog reports it. False when something could not be written.
bool save_file(Controller& c, bool showNotice, bool allTabs);

}  // namespace tavrin
