// The toolbar tables, filled from the command tables.
#include "shell/routes/toolbar_tables.hpp"

#include "rt/ds.hpp"
#include "shell/controller.hpp"
#include "shell/routes/button_frame.hpp"

namespace tavrin {

namespace {

// Turns the command tables into toolbar entries and writes those as maps into the lists from which
// the tabs' buttons are made. Rows marked kOffToolbar are left out, and the order of the table is
// kept.
std::vector<ToolbarEntry> toolbar_of(const CommandTable& commands) {
  std::vector<ToolbarEntry> out;
  for (const Command& k : commands)
    if (k.row != kOffToolbar) out.push_back({k.row, k.id, k.label});
  return out;
}

// Appends without clearing, so filling the same list twice would double its entries; a list that
// does not exist is skipped.
void fill(rt::DsList list, const std::vector<ToolbarEntry>& table) {
  if (!rt::ds_exists(list)) return;
  for (const ToolbarEntry& e : table) set_button_properties(e.y, id_value(e.id), e.text, list);
}

}  // namespace

const std::vector<ToolbarEntry>& image_toolbar_table() {
  static const std::vector<ToolbarEntry> t = toolbar_of(image_commands());
  return t;
}

const std::vector<ToolbarEntry>& build_toolbar_table() {
  static const std::vector<ToolbarEntry> t = toolbar_of(build_commands());
  return t;
}

void set_button_properties(double y, double id, const std::string& text, rt::DsList list) {
  // A new map for each entry, handed to the list by ds_list_add_map; no handle to it is kept here.
  rt::DsMap m = rt::ds_map_create();
  rt::ds_map_set(m, "y", y);
  rt::ds_map_set(m, "ID", id);
  rt::ds_map_set(m, "text", text);
  rt::ds_list_add_map(list, m);
}

void set_image_buttons_config(Controller& c) { fill(c.ui.listImageButtonsCreate, image_toolbar_table()); }
void set_build_buttons_config(Controller& c) { fill(c.ui.listBuildButtonsCreate, build_toolbar_table()); }

}  // namespace tavrin
