// The dialog's own command buttons: which ones a kind gets, where they sit on
// the bottom edge, and the My Stash anchors.
#include <cmath>

#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "lib/views.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "shell/settings_state.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

namespace {

// Width of the button art when the game data has none.
constexpr double kButtonArtWidth = 84;

// The bottom row is laid out around the dialog's middle. With edges at 100 and 500 and a button 84
// wide, the middle is 300 and the centred start 258, so the left button goes to 207, the right to
// 317 and a single one to 262. The pair is 110 apart, which leaves a gap of 26 at that width.
double centre(const o_messageBox& d) { return (d.topLeftX + d.bottomRightX) / 2; }
double left_x(const o_messageBox& d) { return std::floor(centre(d) - dialog_button_width() / 2) - 51; }
double right_x(const o_messageBox& d) { return std::floor(centre(d) - dialog_button_width() / 2) + 59; }
double single_x(const o_messageBox& d) { return std::floor(centre(d) - dialog_button_width() / 2 + 4); }

// Takes the bottom edge as it is now, so the dialog must have its final size before buttons are
// made.
void make(const o_messageBox& d, ButtonId id, const char* label, double x) {
  auto* b = instance_create<o_button>(x, d.bottomRightY - 25);
  b->ID = id_value(id);
  b->text = label;
}

}  // namespace

double dialog_button_width() {
  rt::Sprite s = rt::sprite_find(kSpriteButton);
  return rt::sprite_exists(s) ? rt::sprite_get_width(s) : kButtonArtWidth;
}

// Returns the first button found with the id, or null when there is none. IDs are compared as
// integers because the button stores its ID as a number.
o_button* dialog_button(ButtonId id) {
  o_button* found = nullptr;
  rt::with<o_button>([&](o_button& b) {
    if (found == nullptr && static_cast<int>(b.ID) == static_cast<int>(id)) found = &b;
  });
  return found;
}

// Moves existing buttons and creates none. Buttons with ids outside the list stay put, and a
// listed id without an x rule here changes only its height.
void dialog_place_pair(o_messageBox& d, std::initializer_list<ButtonId> ids) {
  rt::with<o_button>([&](o_button& b) {
    const auto id = static_cast<ButtonId>(static_cast<int>(b.ID));
    for (ButtonId want : ids) {
      if (id != want) continue;
      if (id == ButtonId::Okay) b.x = left_x(d);
      if (id == ButtonId::Cancel) b.x = right_x(d);
      if (id == ButtonId::RemoveAll) b.x = d.myStashRemoveAllX;
      if (id == ButtonId::AddThread) b.x = d.myStashAddThreadX;
      b.y = d.bottomRightY - 25;
    }
  });
}

// Must run before My Stash's buttons are made or re-placed, since both read the two anchors
// computed here.
void dialog_button_anchors(o_messageBox& d) {
  if (d.messageBoxIndex == messageBoxMyStash) {
    // string_width measures in the selected font, so the label font has to be set first.
    select_font(kFontText);
    const double L = d.myStashDrawGrid ? d.myStashListWidth : d.myStashSlimListWidth;
    // Centres the button under the list, counting 12 pixels of padding around the label. With a
    // list 300 wide and a label of 88, the offset is 150 - 50 = 100.
    d.myStashRemoveAllX = d.topLeftX + std::floor(L / 2) - std::floor((rt::string_width("Remove All") + 12) / 2);
    const double A = right_x(d) + dialog_button_width();
    const double B = d.topLeftX + L + d.myStashGap + d.myStashCardWidth;
    // Centres Add Thread between Cancel's right edge (A) and the card's right edge (B); the 6 is
    // half of the same padding.
    d.myStashAddThreadX = std::floor((A + B) / 2) - std::floor(rt::string_width("Add Thread") / 2) - 6;
  }
  // At -1 no button creation is pending, so the existing buttons can follow the dialog each time
  // this runs.
  if (d.createChildButtonsTimer == -1 &&
      (d.messageBoxIndex == messageBoxMyStash || d.messageBoxIndex == messageBoxAddText))
    dialog_place_pair(d, {ButtonId::Okay, ButtonId::Cancel, ButtonId::RemoveAll, ButtonId::AddThread});
}

void dialog_create_buttons(o_messageBox& d, const SettingsState& settings) {
  DialogButtons set = dialog_row(d.messageBoxIndex).buttons;
  // Terms is settled into a real set before the switch: unsigned terms offer Continue and Cancel,
  // signed ones a lone Okay.
  if (set == DialogButtons::Terms)
    set = settings.settingsTosCaptureSignedUtc.empty() ? DialogButtons::ContinueCancel : DialogButtons::Okay;
  switch (set) {
    case DialogButtons::ContinueCancel:
      make(d, ButtonId::Continue, "Continue", left_x(d));
      make(d, ButtonId::Cancel, "Cancel", right_x(d));
      break;
    case DialogButtons::OkayCancel:
      make(d, ButtonId::Okay, "Okay", left_x(d));
      make(d, ButtonId::Cancel, "Cancel", right_x(d));
      break;
    case DialogButtons::MyStash:
      make(d, ButtonId::Okay, "Okay", left_x(d));
      make(d, ButtonId::Cancel, "Cancel", right_x(d));
      // These two positions are read from the dialog, not computed here, so dialog_button_anchors
      // has to have filled them.
      make(d, ButtonId::RemoveAll, "Remove All", d.myStashRemoveAllX);
      make(d, ButtonId::AddThread, "Add Thread", d.myStashAddThreadX);
      break;
    case DialogButtons::Okay:
      make(d, ButtonId::Okay, "Okay", single_x(d));
      break;
    case DialogButtons::Terms:
    case DialogButtons::None:
      break;
  }
}

}  // namespace tavrin
