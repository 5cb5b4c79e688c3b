#pragma once
// The per-frame procedure every command router runs for the button being
// drawn: visibility, pages, placement, hit test, hover highlight, click,
// enable state and label. A router supplies its own steps.
#include <functional>
#include <map>

#include "ui/button.hpp"

namespace tavrin {

struct Controller;
class o_messageBox;

using ButtonCommand = std::function<void(Controller&, o_button&)>;

struct ButtonRouter {
  // Step 1: the ids it draws (and labels, step 10).
  std::function<bool(int id)> draws;
  std::function<bool(int id)> labels;
  // Step 3: whether the button belongs to the view; sets whether the pointer
  // is in the view's band.
  std::function<bool(Controller&, const o_button&, int view, bool& in_band)> placement;
  // Step 8.4: the commands by id.
  const std::map<int, ButtonCommand>* dispatch = nullptr;
  // Runs before the command (the image tab stamps a floating selection).
  std::function<void(Controller&, int id)> before_command;
  // Step 9: the alpha (kButtonEnabled or kButtonDisabled).
  std::function<double(Controller&, const o_button&)> enable;
  // Before step 10: rewrites state-driven labels.
  std::function<void(Controller&, o_button&)> relabel;
};

void run_button_frame(Controller& c, o_button& b, const ButtonRouter& r);

// The common placement: dialog buttons in view 1 (band below the top strip),
// the My Stash buttons there only while the dialog shows its grid, every
// other id in view 0 (band inside the strip).
bool common_button_placement(const o_button& b, int view, bool& in_band);
// Whether the pointer's window y lies in the top strip.
bool pointer_in_top_strip();
bool is_dialog_button(int id);   // 42, 43, 44
bool is_my_stash_button(int id);  // 57, 58
// The My Stash rule: Remove All needs a non-empty working stash, Add Thread a
// selected cell whose thread the stash lacks.
bool my_stash_button_enabled(const Controller& c, const o_messageBox& d, int id);
int button_id(const o_button& b);
inline double button_alpha(bool enabled) { return enabled ? kButtonEnabled : kButtonDisabled; }
template <class Ids>
bool id_in(const Ids& ids, int id) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}
// The commands every router gives the dialog buttons: Okay and Continue
// confirm, Cancel cancels, Remove All and Add Thread act on My Stash.
std::map<int, ButtonCommand> with_dialog_commands(std::map<int, ButtonCommand> table);

// The routers: home screen, image tab, build tab.
void main_button_none(Controller& c, o_button& b);
void main_button_image(Controller& c, o_button& b);
void main_button_build(Controller& c, o_button& b);

// The routers' tables, for the keyboard shortcuts' and the tests' use.
const std::map<int, ButtonCommand>& home_dispatch();
const std::map<int, ButtonCommand>& image_dispatch();
const std::map<int, ButtonCommand>& build_dispatch();
double home_button_alpha(Controller& c, int id);
double image_button_alpha(Controller& c, int id);
double build_button_alpha(Controller& c, int id);
// The ids the home and image routers draw.
bool home_draws(int id);
bool image_draws(int id);

}  // namespace tavrin
