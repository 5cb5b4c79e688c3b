#pragma once
// The two toolbars (image tabs and the home screen; build tabs), taken in
// order from the command tables, and the replacement of every button by the
// toolbar of a tab kind.
#include <string>
#include <vector>

#include "rt/handles.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

struct Controller;

struct ToolbarEntry {
  double y;  // the row: 31, 54, 77 or 100 (9999999: never seen)
  ButtonId id;
  const char* text;
};

const std::vector<ToolbarEntry>& image_toolbar_table();
const std::vector<ToolbarEntry>& build_toolbar_table();

// Fill the toolbar lists of the image and build tabs from their tables.
void set_image_buttons_config(Controller& c);
void set_build_buttons_config(Controller& c);

// Appends the entry {"y", "ID", "text"} to the list.
void set_button_properties(double y, double id, const std::string& text, rt::DsList list);

}  // namespace tavrin
