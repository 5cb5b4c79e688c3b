// The toolbar tables and set_ui_buttons.
#include "ui/toolbar_tables.hpp"

#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"

namespace tavrin {

namespace {

// Turns two constant tables into runtime lists, and a list into buttons. The config calls run a
// table through fill, which appends one map per entry to a list in the UI state; set_ui_buttons
// reads those maps back for a tab kind. The lists must exist before the config calls, since a
// missing one is skipped silently. Nothing is cleared first, so a second call on the same list
// would take it from 29 entries to 58.
void fill(rt::DsList list, const std::array<ToolbarEntry, kToolbarEntries>& table) {
  if (!rt::ds_exists(list)) return;
  for (const ToolbarEntry& e : table) set_button_properties(e.y, e.id, e.text, list);
}

}  // namespace

const std::array<ToolbarEntry, kToolbarEntries>& image_toolbar_table() {
  // Both tables have kToolbarEntries slots, so a new entry means raising that count and extending
  // the other table too: a slot left without values has a null text, from which fill cannot build
  // a std::string.
  static const std::array<ToolbarEntry, kToolbarEntries> t = {{
      {31, 56, "New Project"}, {54, 49, "Capture Chart"}, {77, 3, "Save All"},      {100, 2, "Save"},
      {31, 15, "Settings"},    {54, 4, "Help"},           {77, 48, "Rename"},       {31, 53, "Export File"},
      {54, 7, "Export Image"}, {77, 6, "Export Chart"},   {100, 5, "Build"},        {31, 22, "Edit Colors"},
      {54, 33, "Background Color"}, {31, 27, "Brightness"}, {54, 23, "Sharpen"},   {77, 50, "Saturation"},
      {31, 47, "Resize Canvas"}, {54, 46, "Resize Image"}, {77, 34, "Resample"},   {100, 25, "Crop"},
      {31, 54, "Preview"},     {54, 41, "Reset View"},    {77, 18, "Zoom In"},      {100, 19, "Zoom Out"},
      {31, 16, "Set Grid"},    {54, 24, "Rotate"},        {77, 26, "Flip"},         {31, 20, "Undo"},
      {54, 21, "Redo"},
  }};
  return t;
}

const std::array<ToolbarEntry, kToolbarEntries>& build_toolbar_table() {
  // A command found in both tables keeps its ID but may change row: Save All is ID 3 in both, at
  // 77 there and 54 here. The last entry gets a button too, only far below; it shares its text
  // with ID 10, so the ID tells them apart.
  static const std::array<ToolbarEntry, kToolbarEntries> t = {{
      {100, 13, ""},          {31, 56, "New Project"},   {54, 3, "Save All"},   {77, 2, "Save"},
      {31, 53, "Export File"}, {54, 15, "Settings"},     {77, 4, "Help"},       {100, 48, "Rename"},
      {31, 10, "Pencil"},     {54, 8, "Add Block"},      {77, 9, "Remove Block"}, {31, 11, "Search"},
      {54, 29, ""},           {77, 31, "Clear"},         {100, 30, ""},         {31, 45, ""},
      {77, 55, "Find Incomplete"}, {31, 41, "Reset View"}, {54, 18, "Zoom In"}, {77, 19, "Zoom Out"},
      {31, 14, ""},           {54, 52, ""},              {77, 17, "Show Ledger"}, {31, 35, ""},
      {54, 51, ""},           {77, 16, ""},              {31, 20, "Undo"},      {54, 21, "Redo"},
      {9999999, 12, "Pencil"},
  }};
  return t;
}

void set_button_properties(double y, double id, const std::string& text, rt::DsList list) {
  rt::DsMap m = rt::ds_map_create();
  // These three keys must match the ones set_ui_buttons looks up.
  rt::ds_map_set(m, "y", y);
  rt::ds_map_set(m, "ID", id);
  rt::ds_map_set(m, "text", text);
  rt::ds_list_add_map(list, m);
}

void set_image_buttons_config(Controller& c) { fill(c.ui.listImageButtonsCreate, image_toolbar_table()); }
void set_build_buttons_config(Controller& c) { fill(c.ui.listBuildButtonsCreate, build_toolbar_table()); }

void set_ui_buttons(Controller& c, int kind) {
  rt::instance_destroy(rt::object_index<o_button>());
  rt::DsList list;
  if (kind == kTabNone || kind == kTabImage)
    list = c.ui.listImageButtonsCreate;
  else if (kind == kTabBuild)
    list = c.ui.listBuildButtonsCreate;
  else
    return;
  if (!rt::ds_exists(list)) return;
  for (int64_t i = 0; i < rt::ds_list_size(list); ++i) {
    rt::DsMap e = rt::as_map(rt::ds_list_find_value(list, i));
    // The tables hold no column, so each button starts at x 0.
    auto* b = instance_create<o_button>(0, rt::as_number(rt::ds_map_find_value(e, "y")));
    b->ID = rt::as_number(rt::ds_map_find_value(e, "ID"));
    b->text = rt::as_string(rt::ds_map_find_value(e, "text"));
  }
}

}  // namespace tavrin
