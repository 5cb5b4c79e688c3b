// The command buttons of a tab kind's toolbar, made from its toolbar list.
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "ui/button.hpp"
#include "ui/layout.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

// Replaces the o_button instances with one new button per map in the tab kind's list, in list
// order, taking row, ID and text from the map.
void set_ui_buttons(const UiState& u, int kind) {
  // Done before the kind is looked at, so a kind without a toolbar ends up with no buttons.
  rt::instance_destroy(rt::object_index<o_button>());
  rt::DsList list;
  if (kind == kTabNone || kind == kTabImage)
    list = u.listImageButtonsCreate;
  else if (kind == kTabBuild)
    list = u.listBuildButtonsCreate;
  else
    return;
  if (!rt::ds_exists(list)) return;
  for (int64_t i = 0; i < rt::ds_list_size(list); ++i) {
    rt::DsMap e = rt::as_map(rt::ds_list_find_value(list, i));
    auto* b = instance_create<o_button>(0, rt::as_number(rt::ds_map_find_value(e, "y")));
    b->ID = rt::as_number(rt::ds_map_find_value(e, "ID"));
    b->text = rt::as_string(rt::ds_map_find_value(e, "text"));
  }
}

}  // namespace tavrin
