#pragma once
// The two toolbar tables (image tabs and the home screen; build tabs) and
// the replacement of every button by the toolbar of a tab kind.
#include <array>
#include <string>

#include "rt/handles.hpp"

namespace tavrin {

struct Controller;

struct ToolbarEntry {
  double y;  // the row: 31, 54, 77 or 100 (9999999: never seen)
  int id;
  const char* text;
};

inline constexpr int kToolbarEntries = 29;
const std::array<ToolbarEntry, kToolbarEntries>& image_toolbar_table();
const std::array<ToolbarEntry, kToolbarEntries>& build_toolbar_table();

// Appends the entry {"y", "ID", "text"} to the list.
void set_button_properties(double y, double id, const std::string& text, rt::DsList list);

}  // namespace tavrin
