#pragma once
// The command button object o_button of the toolbars and dialogs: its id
// and label; the router of the active tab kind draws it and acts on clicks.
#include <string>

#include "rt/instance.hpp"

namespace tavrin {

class o_button : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_button";
  double ID = -1;
  std::string text;
  double imageAlpha = 1;  // 1 enabled, 0.25 shown dimmed
  double topPanelOpenX = 0;
  bool topPanelCollapsed = false;
};

}  // namespace tavrin
