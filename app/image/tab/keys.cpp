// The image tab's keyboard shortcuts: one chain, at most one shortcut per
// frame, the CTRL group taken whenever CTRL is held.
#include "capture/ui_router_pending.hpp"
#include "colorpicker/open_picker.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/blocks.hpp"
#include "image/tools.hpp"
#include "image/undo_history.hpp"
#include "palette/edit_colors_history.hpp"
#include "project/project_files.hpp"
#include "rt/game.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "ui/tab_activation.hpp"

namespace tavrin {

namespace {

// Turns the frame's input into tool changes, edits, saves, undo or a tab switch.
// image_keyboard_shortcuts tests the keys in a fixed order and returns at the first match, so the
// order decides which key wins when several change in one frame. Plain tool keys pass through
// tool_key, which checks for an open panel, while CTRL combinations go to ctrl_group and from
// there to undo_redo. The R key also relies on a countdown kept in the tab between frames.
constexpr int kRHoldFrames = 30;

// Undo and redo act only while their toolbar button shows enabled.
void undo_redo(Controller& c, const FrameInput& in) {
  // A button counts as enabled when its alpha is above 0.25. If no such button exists, the flag
  // stays false and the shortcut does nothing.
  bool undoAvailable = false, redoAvailable = false;
  rt::with<o_button>([&](o_button& b) {
    if (rt::eq(b.ID, id_value(ButtonId::Undo)) && b.imageAlpha > 0.25) undoAvailable = true;
    if (rt::eq(b.ID, id_value(ButtonId::Redo)) && b.imageAlpha > 0.25) redoAvailable = true;
  });
  const bool redo = in.keyShift;
  if (redo ? !redoAvailable : !undoAvailable) return;
  const ImageTab& t = c.image[c.projectState.tabIndex];
  // Capture is tested before colour editing, so it wins if both flags are set. Each mode steps
  // through its own history.
  if (t.imageToggleCapture)
    image_capture_undo_redo_changes({c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib}, c.ui[c.projectState.tabIndex], redo);
  else if (t.imageToggleEditColors)
    image_edit_colors_undo_redo_changes(c.image[c.projectState.tabIndex], c.palette[c.projectState.tabIndex], redo);
  else
    image_undo_redo_changes(c, redo);
}

void ctrl_group(Controller& c, FrameInput& in) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  // S, X, C and V exclude one another in that order and need all panels closed. Z is tested apart,
  // so it also works with a panel open.
  if (!in.panelOpen) {
    if (in.keySPressed)
      save_file(c, true, in.keyShift);
    else if (in.keyXPressed)
      image_selection_cut(c, in);
    else if (in.keyCPressed)
      image_selection_copy(c, in);
    else if (in.keyVPressed && rt::buffer_exists(t.buffImageCopied[0]))
      image_selection_paste(c, in);
  }
  if (in.keyZPressed) undo_redo(c, in);
}

// A tool key acts only while no panel is open; either way it ends the chain.
bool tool_key(const FrameInput& in, bool key, Controller& c, void (*setter)(Controller&)) {
  if (!key) return false;
  if (!in.panelOpen) setter(c);
  return true;
}

}  // namespace

Pass image_keyboard_shortcuts(Controller& c, FrameInput& in) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  // Returns even when no combination matched, so letting go of L while CTRL is held does not pick
  // the line tool.
  if (in.keyCtrl) {
    ctrl_group(c, in);
    return Pass::Continue;
  }
  if (in.keyBackspacePressed) {
    if (!in.panelOpen) image_selection_delete(c, in);
    return Pass::Continue;
  }
  // The digits do not check for an open panel, unlike the tool keys.
  if (in.keyDigitReleased[0]) {
    show_message_box_create_color_picker(c, 0, 0);
    return Pass::Continue;
  }
  if (in.keyDigitReleased[1]) {
    show_message_box_create_color_picker(c, 1, 0);
    return Pass::Continue;
  }
  // The || chain stops at the first key that matches: if A and D go up in one frame, only A takes
  // effect.
  if (tool_key(in, in.released('A'), c, set_image_tool_type_replace) ||
      tool_key(in, in.released('D'), c, set_image_tool_type_pencil) ||
      tool_key(in, in.released('E'), c, set_image_tool_type_eraser) ||
      tool_key(in, in.released('F'), c, set_image_tool_type_bucket) ||
      tool_key(in, in.released('G'), c, set_image_tool_type_grab) ||
      tool_key(in, in.released('I'), c, set_image_tool_type_deconfetti) ||
      tool_key(in, in.released('L'), c, set_image_tool_type_line))
    return Pass::Continue;
  if (in.keyR) {
    if (!in.panelOpen) {
      // Counts one down per frame from 30. The test for exactly 0 fires once, on the 30th frame;
      // later frames go negative and do not pick the magnifying glass again.
      t.imageToggleToolTimer -= 1;
      rt::frame_keep_drawing();
      if (t.imageToggleToolTimer == 0) set_image_tool_type_magnifying_glass(c);
    }
    return Pass::Continue;
  }
  if (in.released('R')) {
    if (!in.panelOpen) {
      // A tap of 12 frames leaves 18, so the dropper is chosen; after a full hold the timer is 0
      // or less and the magnifying glass stays. The reset readies the next press.
      if (t.imageToggleToolTimer > 0) set_image_tool_type_dropper(c);
      t.imageToggleToolTimer = kRHoldFrames;
    }
    return Pass::Continue;
  }
  if (tool_key(in, in.released('S'), c, set_image_tool_type_select) ||
      tool_key(in, in.released('T'), c, set_image_tool_type_add_text) ||
      tool_key(in, in.released('U'), c, set_image_tool_type_circle) ||
      tool_key(in, in.released('W'), c, set_image_tool_type_magic_wand))
    return Pass::Continue;
  if (in.keySpacePressed || in.mouseMiddlePressed) {
    // The current tool has to be read before the setter below changes it. The flag is set only
    // when another tool was active.
    if (t.imageToolTypeIndex != kToolGrab) t.imageTemporaryGrab = true;
    set_image_tool_type_grab(c);
    return Pass::Continue;
  }
  if (tool_key(in, in.released('Y'), c, set_image_tool_type_rectangle)) return Pass::Continue;
  // F1 and F2 differ only in the flag passed on. EndPass tells the caller to stop this view's call
  // after the switch.
  if (in.keyF1Released) {
    swap_to_tab(c, false);
    return Pass::EndPass;
  }
  if (in.keyF2Released) {
    swap_to_tab(c, true);
    return Pass::EndPass;
  }
  return Pass::Continue;
}

}  // namespace tavrin
