#pragma once
// The command button object o_button of the toolbars and dialogs: its id and
// label; the router of the active tab kind draws it and acts on clicks.
#include <string>

#include "rt/instance.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

class o_button : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_button";
  double ID = id_value(ButtonId::Unset);
  std::string text;
  bool clicked = false;   // a left press started while the button was active
  double imageAlpha = 1;  // 1 enabled, 0.25 shown dimmed; above 0.5 counts as enabled
  double topPanelOpenX = 0;        // x in the open top panel while moved into the collapsed one
  bool topPanelCollapsed = false;  // the button sits at its collapsed-panel place

  void on_create() override;
  // Hands the frame's work to the router of the active tab kind.
  void on_draw() override;
};

// The button sprite: 0 the dialog button body, 5 and 6 the end caps of a
// one-line highlight, 7-10 those of a two-line one.
inline constexpr const char* kButtonSprite = "spr_button";
inline constexpr double kButtonEnabled = 1;
inline constexpr double kButtonDisabled = 0.25;

// The button's id: its `ID` rounded.
ButtonId button_id(const o_button& b);

}  // namespace tavrin
