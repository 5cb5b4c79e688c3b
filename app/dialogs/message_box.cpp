// The dialog object: opening, closing, and the per-frame draw handler that
// runs the steps of dialog_parts.hpp in order.
#include "dialogs/message_box.hpp"

#include "dialogs/catalogue.hpp"
#include "dialogs/dialog_parts.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/game.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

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

void o_messageBox::on_draw() {
  Controller* cp = program().control;
  if (cp == nullptr || rt::view_current() != kViewWorkArea || alarm[0] != -1) return;
  Controller& c = *cp;
  const DialogMouse mouse{rt::mouse_check_button_pressed(1), rt::mouse_check_button(1),
                          rt::mouse_check_button_released(1)};
  lightMode = static_cast<int>(c.settings.settingsToggleLightMode) == 1 ? 1 : 0;
  select_font(messageBoxIndex == messageBoxCaptureTerms ? kFontTermsBody : kFontText);
  dialog_place(*this);
  dialog_button_anchors(*this);
  dialog_draw_frame(*this, c);
  if (help_page_arrow(*this, c, mouse)) return;
  // Buttons five drawn frames after the frame, the set-up with them, the
  // body from the frame after.
  if (createChildButtonsTimer > 0) {
    createChildButtonsTimer -= 1;
    rt::frame_keep_drawing();
    return;
  }
  if (createChildButtonsTimer == 0) {
    dialog_create_buttons(*this, c);
    dialog_setup(*this, c);
    createChildButtonsTimer = -1;
    return;
  }
  dialog_body(*this, c, mouse);
}

}  // namespace tavrin
