// The dialog's own command buttons: which ones a kind gets, where they sit on
// the bottom edge, and the My Stash anchors.
#include <cmath>

#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "lib/views.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"

namespace tavrin {

namespace {

// Width of the button art when the game data has none.
constexpr double kButtonArtWidth = 84;

double centre(const o_messageBox& d) { return (d.topLeftX + d.bottomRightX) / 2; }
double left_x(const o_messageBox& d) { return std::floor(centre(d) - dialog_button_width() / 2) - 51; }
double right_x(const o_messageBox& d) { return std::floor(centre(d) - dialog_button_width() / 2) + 59; }
double single_x(const o_messageBox& d) { return std::floor(centre(d) - dialog_button_width() / 2 + 4); }

void make(const o_messageBox& d, int id, const char* label, double x) {
  auto* b = instance_create<o_button>(x, d.bottomRightY - 25);
  b->ID = id;
  b->text = label;
}

}  // namespace

double dialog_button_width() {
  rt::Sprite s = rt::sprite_find(kSpriteButton);
  return rt::sprite_exists(s) ? rt::sprite_get_width(s) : kButtonArtWidth;
}

o_button* dialog_button(int id) {
  o_button* found = nullptr;
  rt::with<o_button>([&](o_button& b) {
    if (found == nullptr && static_cast<int>(b.ID) == id) found = &b;
  });
  return found;
}

void dialog_place_pair(o_messageBox& d, std::initializer_list<int> ids) {
  rt::with<o_button>([&](o_button& b) {
    int id = static_cast<int>(b.ID);
    for (int want : ids) {
      if (id != want) continue;
      if (id == kButtonOkay) b.x = left_x(d);
      if (id == kButtonCancel) b.x = right_x(d);
      if (id == kButtonRemoveAll) b.x = d.myStashRemoveAllX;
      if (id == kButtonAddThread) b.x = d.myStashAddThreadX;
      b.y = d.bottomRightY - 25;
    }
  });
}

void dialog_button_anchors(o_messageBox& d) {
  if (d.messageBoxIndex == messageBoxMyStash) {
    select_font(kFontText);
    const double L = d.myStashDrawGrid ? d.myStashListWidth : d.myStashSlimListWidth;
    d.myStashRemoveAllX = d.topLeftX + std::floor(L / 2) - std::floor((rt::string_width("Remove All") + 12) / 2);
    const double A = right_x(d) + dialog_button_width();
    const double B = d.topLeftX + L + d.myStashGap + d.myStashCardWidth;
    d.myStashAddThreadX = std::floor((A + B) / 2) - std::floor(rt::string_width("Add Thread") / 2) - 6;
  }
  if (d.createChildButtonsTimer == -1 &&
      (d.messageBoxIndex == messageBoxMyStash || d.messageBoxIndex == messageBoxAddText))
    dialog_place_pair(d, {kButtonOkay, kButtonCancel, kButtonRemoveAll, kButtonAddThread});
}

void dialog_create_buttons(o_messageBox& d, const Controller& c) {
  DialogButtons set = dialog_row(d.messageBoxIndex).buttons;
  if (set == DialogButtons::Terms)
    set = c.settings.settingsTosCaptureSignedUtc.empty() ? DialogButtons::ContinueCancel : DialogButtons::Okay;
  switch (set) {
    case DialogButtons::ContinueCancel:
      make(d, kButtonContinue, "Continue", left_x(d));
      make(d, kButtonCancel, "Cancel", right_x(d));
      break;
    case DialogButtons::OkayCancel:
      make(d, kButtonOkay, "Okay", left_x(d));
      make(d, kButtonCancel, "Cancel", right_x(d));
      break;
    case DialogButtons::MyStash:
      make(d, kButtonOkay, "Okay", left_x(d));
      make(d, kButtonCancel, "Cancel", right_x(d));
      make(d, kButtonRemoveAll, "Remove All", d.myStashRemoveAllX);
      make(d, kButtonAddThread, "Add Thread", d.myStashAddThreadX);
      break;
    case DialogButtons::Okay:
      make(d, kButtonOkay, "Okay", single_x(d));
      break;
    case DialogButtons::Terms:
    case DialogButtons::None:
      break;
  }
}

}  // namespace tavrin
