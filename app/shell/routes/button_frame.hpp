#pragma once
// The per-frame procedure every command router runs for the button being
// drawn: visibility, pages, placement, hit test, hover highlight, click,
// enable state and label. A router supplies its command table and its own
// placement.
#include <functional>
#include <optional>
#include <vector>

#include "ui/button.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

struct Controller;
class o_messageBox;

// Toolbar rows of a command: the y of the row the button is created in.
// Not created from the table's toolbar: a dialog's button, which its dialog
// creates, or one of the home screen's, which shows the image toolbar.
inline constexpr double kOffToolbar = -1;
inline constexpr double kNeverSeen = 9999999;  // in the toolbar list, below the strip

// One command button of a tab kind: its place in the toolbar, its label, the
// rule that enables it outside the blocking states, and its action.
struct Command {
  ButtonId id;
  double row;         // 31, 54, 77 or 100; kNeverSeen or kOffToolbar
  const char* label;  // the toolbar label; empty when the state gives it
  bool (*enabled)(Controller&);
  void (*action)(Controller&, o_button&);  // nullptr: the button does nothing
  // The label the tab's state gives the button, or nullptr to keep it.
  const char* (*state_label)(Controller&) = nullptr;
};
using CommandTable = std::vector<Command>;

// The row of the id, or nullptr.
const Command* find_command(const CommandTable& table, ButtonId id);
bool has_command(const CommandTable& table, ButtonId id);

// The rows with those of the dialogs' buttons appended, which every tab kind
// has: Okay and Continue confirm, Cancel cancels, Remove All and Add Thread
// act on My Stash. `confirm` and `stash` are their rules outside a dialog
// (nullptr: disabled).
CommandTable with_dialog_commands(CommandTable rows, bool (*confirm)(Controller&), bool (*stash)(Controller&));
inline bool always_enabled(Controller&) { return true; }
// "Grid On" or "Grid Off", by the active tab's grid switch.
const char* grid_state_label(Controller& c);

struct ButtonRouter {
  // The ids it draws, and those it labels.
  std::function<bool(ButtonId)> draws;
  std::function<bool(ButtonId)> labels;
  // Whether the button belongs to the view; sets whether the pointer is in
  // the view's band.
  std::function<bool(Controller&, const o_button&, int view, bool& in_band)> placement;
  const CommandTable* commands = nullptr;
  // Runs before the command (the image tab stamps a floating selection).
  std::function<void(Controller&, ButtonId)> before_command;
  // The alpha (kButtonEnabled or kButtonDisabled).
  std::function<double(Controller&, ButtonId)> enable;
};

void run_button_frame(Controller& c, o_button& b, const ButtonRouter& r);

// The blocking states every router shares: the update, the release notes or
// the router's own running job disable the whole toolbar; a text prompt or a
// dialog leave only their own buttons to the router's dialog rule.
enum class Blocking { None, All, Prompt, Dialog };
Blocking blocking_state(const Controller& c, bool job_running);
// The guard's answer: whether the id is enabled, or nullopt when no blocking
// state holds and the row's own rule decides.
using GuardResult = std::optional<bool>;
// The guard of the build tab and the home screen: a blocking state disables
// the toolbar; a prompt or a dialog leaves the dialog's buttons enabled, the
// My Stash ones by their rule.
GuardResult dialog_buttons_guard(Controller& c, bool job_running, ButtonId id);
// The alpha: the guard's answer, else the row's rule; an id without a row
// takes `other`.
double command_alpha(Controller& c, const CommandTable& table, const GuardResult& guard, ButtonId id,
                     bool (*other)(Controller&));

// The common placement: dialog buttons in view 1 (band below the top strip),
// the My Stash buttons there only while the dialog shows its grid, every
// other id in view 0 (band inside the strip).
bool common_button_placement(const o_button& b, int view, bool& in_band);
// Whether the pointer's window y lies in the top strip.
bool pointer_in_top_strip();
bool is_dialog_button(ButtonId id);    // Okay, Cancel, Continue
bool is_my_stash_button(ButtonId id);  // Remove All, Add Thread
// The My Stash rule: Remove All needs a non-empty working stash, Add Thread a
// selected cell whose thread the stash lacks.
bool my_stash_button_enabled(const Controller& c, const o_messageBox& d, ButtonId id);
inline double button_alpha(bool enabled) { return enabled ? kButtonEnabled : kButtonDisabled; }
template <class Ids>
bool id_in(const Ids& ids, ButtonId id) {
  for (ButtonId i : ids)
    if (i == id) return true;
  return false;
}

// The routers: home screen, image tab, build tab.
void main_button_none(Controller& c, o_button& b);
void main_button_image(Controller& c, o_button& b);
void main_button_build(Controller& c, o_button& b);

// The routers' command tables and enable rules, for the tests' use.
const CommandTable& home_commands();
const CommandTable& image_commands();
const CommandTable& build_commands();
double home_button_alpha(Controller& c, ButtonId id);
double image_button_alpha(Controller& c, ButtonId id);
double build_button_alpha(Controller& c, ButtonId id);
// The ids the home and image routers draw.
bool home_draws(ButtonId id);
bool image_draws(ButtonId id);

}  // namespace tavrin
