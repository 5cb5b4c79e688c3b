#pragma once
// The project tabs of the tab strip: one o_tab per open project, showing its
// kind and name, activating it on a click, asking before it is closed, and
// dragged, snapped and packed as a strip.
#include <string>

#include "rt/gfx_colour.hpp"
#include "rt/instance.hpp"

namespace tavrin {

class o_tab : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_tab";
  std::string tabFileName;
  // The project's earlier name while its old file is still on disk; saving
  // deletes that file and empties it.
  std::string tabPrevFileName;
  double tabFileTypeIndex = 0;
  double tabSlot = -1;
  double xOffset = -1;
  double infoTimer = -1;
  double infoTimerInitial = 60;
  bool latched = false;
  bool clicked = false;
  double initialLatchTimer = 10;
  double latchTimer = 10;
  rt::Colour image_blend{0xFFFFFF};

  void on_create() override;
  // All of the tab's work, in the top panel's pass (a top-level entry:
  // shell/routes/tab_strip.cpp).
  void on_draw() override;
};

// The tab of the slot, or null.
o_tab* tab_for_slot(double slot);
// Creates a tab at (x, 1) for the project.
o_tab* tab_create(double x, double slot, const std::string& name, double kind);
// A project opened after start-up: every tab moves right by one pitch more
// than the tabs left of the anchor, and the new tab takes the anchor.
o_tab* tab_add(double slot, const std::string& name, double kind);
// The name as the tab shows it: whole when at most kTabNameWidth wide in the
// current font, else its longest prefix (whole UTF-8 characters) that fits,
// followed by "...".
std::string tab_shown_name(const std::string& name);

inline constexpr const char* kTabSprite = "spr_tab";
inline constexpr const char* kTabKindFont = "fnt_tab_tag";
inline constexpr const char* kTabNameFont = "fnt_tab_name";
inline constexpr double kTabNameWidth = 74;
inline constexpr double kTabDepth = -10000;
inline constexpr double kTabFadeStep = 0.0625;
inline constexpr double kTabPackStep = 20;
inline constexpr const char* kTabCloseQuestion = "Are you sure you would like to delete?#####";

}  // namespace tavrin
