// The image tab's keyboard shortcuts: one chain, at most one shortcut per
// frame, the CTRL group taken whenever CTRL is held.
#include "shell/image_keys.hpp"

#include "capture/ui_router_pending.hpp"
#include "colorpicker/open_picker.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/blocks.hpp"
#include "image/tools.hpp"
#include "image/undo_history.hpp"
#include "palette/edit_colors_history.hpp"
#include "shell/project_files.hpp"
#include "rt/game.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "shell/add_text_tool.hpp"
#include "shell/controller.hpp"
#include "ui/button.hpp"
#include "shell/tab_activation.hpp"

namespace tavrin {

namespace {

// The count that imageToggleToolTimer is refilled with when R is released, and so how many frames
// of holding R bring up the magnifying glass.
constexpr int kRHoldFrames = 30;

// Undo and redo act only while their toolbar button shows enabled.
void undo_redo(Controller& c, const FrameInput& in) {
  // Availability is read from the toolbar buttons themselves: an alpha above 0.25 means enabled.
  // If a button does not exist, its flag stays false and the shortcut does nothing.
  bool undoAvailable = false, redoAvailable = false;
  rt::with<o_button>([&](o_button& b) {
    if (rt::eq(b.ID, id_value(ButtonId::Undo)) && b.imageAlpha > 0.25) undoAvailable = true;
    if (rt::eq(b.ID, id_value(ButtonId::Redo)) && b.imageAlpha > 0.25) redoAvailable = true;
  });
  // CTRL+Z undoes and CTRL+SHIFT+Z redoes; only the button for the chosen direction has to be
  // enabled.
  const bool redo = in.keyShift;
  if (redo ? !redoAvailable : !undoAvailable) return;
  const ImageTab& t = c.image[c.projectState.tabIndex];
  // The open mode decides which history moves: capture comes first, then Edit Colors, and the
  // image's own history only when neither is on.
  if (t.imageToggleCapture)
    image_capture_undo_redo_changes({c.image[c.projectState.tabIndex], c.capture[c.projectState.tabIndex], c.lib}, c.ui[c.projectState.tabIndex], redo);
  else if (t.imageToggleEditColors)
    image_edit_colors_undo_redo_changes(c.image[c.projectState.tabIndex], c.palette[c.projectState.tabIndex], redo);
  else
    image_undo_redo_changes(active_image_records(c), redo);
}

void ctrl_group(Controller& c, FrameInput& in) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  // At most one of S, X, C and V acts per frame, in that order, and none while a panel is open. Z
  // is tested apart, so undo and redo also work with a panel open.
  if (!in.panelOpen) {
    if (in.keySPressed)
      save_file(c, true, in.keyShift);
    else if (in.keyXPressed)
      image_selection_cut(active_image_records(c), c.ui, in);
    else if (in.keyCPressed)
      image_selection_copy(active_image_records(c), c.ui, in);
    else if (in.keyVPressed && rt::buffer_exists(t.buffImageCopied[0]))
      image_selection_paste(active_image_records(c), in);
  }
  if (in.keyZPressed) undo_redo(c, in);
}

// A tool key acts only while no panel is open; either way it ends the chain.
bool tool_key(const FrameInput& in, bool key, Controller& c, void (*setter)(Controller&)) {
  // False lets the || chains below try the next key. True stops them, even when an open panel kept
  // the setter from running, so the key is used up.
  if (!key) return false;
  if (!in.panelOpen) setter(c);
  return true;
}

}  // namespace

Pass image_keyboard_shortcuts(Controller& c, FrameInput& in) {
  ImageTab& t = c.image[c.projectState.tabIndex];
  // Returning here whatever was pressed keeps letters from reaching the tool keys while CTRL is
  // held: letting go of S during CTRL+S does not pick the select tool.
  if (in.keyCtrl) {
    ctrl_group(c, in);
    return Pass::Continue;
  }
  if (in.keyBackspacePressed) {
    if (!in.panelOpen) image_selection_delete(c.image[c.projectState.tabIndex], in);
    return Pass::Continue;
  }
  // The digit keys do not test panelOpen, so they open the picker with a panel open too. Keys 0
  // and 1 differ only in the index they pass.
  if (in.keyDigitReleased[0]) {
    open_colour_picker(c.colorPicker, c.ui, t.imageToggleColorPickerDMC, 0, 0);
    return Pass::Continue;
  }
  if (in.keyDigitReleased[1]) {
    open_colour_picker(c.colorPicker, c.ui, t.imageToggleColorPickerDMC, 1, 0);
    return Pass::Continue;
  }
  // The || stops at the first released key, so if A and D come up in the same frame only the
  // replace tool is set.
  if (tool_key(in, in.released('A'), c, [](Controller& k) { set_image_tool_type_replace(active_image_records(k)); }) ||
      tool_key(in, in.released('D'), c, [](Controller& k) { set_image_tool_type_pencil(active_image_records(k)); }) ||
      tool_key(in, in.released('E'), c, [](Controller& k) { set_image_tool_type_eraser(active_image_records(k)); }) ||
      tool_key(in, in.released('F'), c, [](Controller& k) { set_image_tool_type_bucket(active_image_records(k)); }) ||
      tool_key(in, in.released('G'), c, [](Controller& k) { set_image_tool_type_grab(active_image_records(k)); }) ||
      tool_key(in, in.released('I'), c, [](Controller& k) { set_image_tool_type_deconfetti(active_image_records(k)); }) ||
      tool_key(in, in.released('L'), c, [](Controller& k) { set_image_tool_type_line(active_image_records(k)); }))
    return Pass::Continue;
  if (in.keyR) {
    if (!in.panelOpen) {
      // Counts down one per frame while R is held: from 30, the 30th frame reaches 0 and picks the
      // magnifying glass. The test is for exactly 0, so further holding goes negative and does not
      // pick it again.
      t.imageToggleToolTimer -= 1;
      // Asks for further frames, since the countdown advances only when this code runs.
      rt::frame_keep_drawing();
      if (t.imageToggleToolTimer == 0) set_image_tool_type_magnifying_glass(active_image_records(c));
    }
    return Pass::Continue;
  }
  if (in.released('R')) {
    if (!in.panelOpen) {
      // A timer still above 0 means a short press: 10 frames leave 20, and the dropper is chosen.
      // At 0 or below the magnifying glass was already picked and stays. The refill readies the
      // timer for the next press.
      if (t.imageToggleToolTimer > 0) set_image_tool_type_dropper(active_image_records(c));
      t.imageToggleToolTimer = kRHoldFrames;
    }
    return Pass::Continue;
  }
  if (tool_key(in, in.released('S'), c, [](Controller& k) { set_image_tool_type_select(active_image_records(k)); }) ||
      tool_key(in, in.released('T'), c, image_choose_add_text) ||
      tool_key(in, in.released('U'), c, [](Controller& k) { set_image_tool_type_circle(active_image_records(k)); }) ||
      tool_key(in, in.released('W'), c, [](Controller& k) { set_image_tool_type_magic_wand(active_image_records(k)); }))
    return Pass::Continue;
  if (in.keySpacePressed || in.mouseMiddlePressed) {
    // The tool is compared before the grab is set, because afterwards it could no longer be told
    // whether grab was already in use. If it was, the grab is not marked temporary.
    if (t.imageToolTypeIndex != kToolGrab) t.imageTemporaryGrab = true;
    set_image_tool_type_grab(active_image_records(c));
    return Pass::Continue;
  }
  if (tool_key(in, in.released('Y'), c, [](Controller& k) { set_image_tool_type_rectangle(active_image_records(k)); })) return Pass::Continue;
  // Tab switching comes last, so any shortcut above takes precedence. A swap changes the active
  // slot, and EndPass tells the caller so that it does not carry on with the old tab.
  return swap_tab_on_keys(c, in.keyF1Released, in.keyF2Released) ? Pass::EndPass : Pass::Continue;
}

}  // namespace tavrin
