#pragma once
// Opening files from outside into tabs, the one registration of a new tab
// that every opener shares, and the openers that fill a tab slot from a
// loaded project file or a new canvas. They register the tab across the
// subsystems, so they live at the top.
#include <functional>
#include <string>

#include "project/build_file.hpp"
#include "project/image_file.hpp"

namespace tavrin {

struct Controller;

// The name itself, or its first " (k)" variant, that no open tab has and
// whose project file of that kind does not exist in the save area.
std::string unique_project_name(Controller& c, const std::string& name, int kind);

// The tab-adding rule: takes the first free slot (else the next one), makes
// it active under the name, runs fill, then resets the slot's slider handles,
// sets the kind, appends the tab record, moves the strip's buttons right to
// free the front place and puts the new button at the tab anchor. With
// saveAndShow, saves the tab into the save area and shows it. When fill gives
// false nothing is taken: the slot, the active tab and its name stay.
bool register_new_tab(Controller& c, int kind, const std::string& name, const std::function<bool()>& fill,
                      bool saveAndShow = true);

// Asks for a file and opens it; open_file_path opens a chosen path.
void open_file(Controller& c);
void open_file_path(Controller& c, const std::string& path);

// Fill the active slot (`tabIndex`) from a loaded record, which they take
// over. They never touch listTabs, the free slots or the active name and kind.
void image_import_file_from_tavr(Controller& c, ImageFileContents&& contents);
void build_import_file_from_tavr(Controller& c, BuildFileContents&& contents);
// Makes a blank, transparent image of width x height in the slot; false
// (the slot untouched) when it cannot.
bool image_import_blank_canvas(Controller& c, int slot, int width, int height);

}  // namespace tavrin
