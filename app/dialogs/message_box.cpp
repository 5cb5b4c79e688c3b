// The dialog object: opening and closing. Its draw handler, which hands each
// step the records it works on, is at the top level (shell/dialog_draw.cpp).
#include "dialogs/message_box.hpp"

#include "lib/views.hpp"
#include "rt/game.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/ui_state.hpp"

namespace tavrin {

void o_messageBox::on_create() { alarm[0] = kDialogStartDelay; }

void o_messageBox::on_destroy() {
  surfColorPicker.reset();
  surfColorPickerDMC.reset();
  surfMyStashList.reset();
  addTextMaskSurf.reset();
  addTextPreviewSurf.reset();
  addTextTextSurf.reset();
  addTextFontListSurf.reset();
  addTextOutBuff.reset();
  addTextSettingsBuff.reset();
  mapMyStashWorking.reset();
  boxes.listX.clear();
}

o_messageBox* message_box_current() {
  rt::InstanceId id = rt::instance_find(rt::object_index<o_messageBox>(), 0);
  return rt::instance_get<o_messageBox>(id);
}

o_messageBox* show_message_box(UiState& ui, const std::string& text, DialogKind kind) {
  // One dialog at a time: a new one replaces the open one.
  if (rt::instance_exists<o_messageBox>()) message_box_destroy(ui);
  auto* d = instance_create<o_messageBox>(0, 0);
  ui.toggleFadeToBlack = true;
  d->displayedText = text;
  d->messageBoxIndex = kind;
  return d;
}

void message_box_destroy(UiState& ui) noexcept {
  ui.toggleFadeToBlack = false;
  try {
    rt::instance_destroy(rt::object_index<o_messageBox>());
    rt::with<o_button>([](o_button& b) {
      const auto id = static_cast<ButtonId>(static_cast<int>(b.ID));
      if (id == ButtonId::Okay || id == ButtonId::Cancel || id == ButtonId::Continue || id == ButtonId::RemoveAll ||
          id == ButtonId::AddThread)
        rt::instance_destroy(&b);
    });
  } catch (...) {
    // Closing must not fail: the crash handler closes dialogs while
    // recording an error.
  }
}

bool message_box_exists(DialogKind kind) {
  bool found = false;
  rt::with<o_messageBox>([&](o_messageBox& d) { found = found || d.messageBoxIndex == kind; });
  return found;
}

}  // namespace tavrin
