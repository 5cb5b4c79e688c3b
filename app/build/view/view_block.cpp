// The inspect window's opening and closing and the fabric-thread prompt.
#include "build/build_state.hpp"
#include "build/ui_router_pending.hpp"
#include "build/view/view_state.hpp"
#include "rt/dialogs.hpp"
#include "rt/strings.hpp"
#include "ui/ui_state.hpp"
#include "ui/layout.hpp"

namespace tavrin {

// Flips the window's flag first and then acts on the new state. The slider buttons are reset both
// on opening and on closing.
void build_toggle_display_block(BuildTab& t, UiState& ui, int slot) {
  t.buildDisplayBlock = !t.buildDisplayBlock;
  if (t.buildDisplayBlock) {
    // The choice must be saved before the next line overwrites it, as closing puts it back from
    // here.
    t.buildPrevAllLocalColors = t.buildToggleAllLocalColors;
    t.buildToggleAllLocalColors = true;
    t.buildBlockCols = t.buildBlockRows = 10;
    t.surfBuildBackStitchDisplayBlock.reset();
    // The pills hold the button states for this slot; they are set beside the flags so that the
    // buttons agree with what the window shows.
    auto& pills = ui[slot].GMS2ButtonState[1];
    t.buildToggleDisplayBlockShowSearched = true;
    pills[3] = 1;
    t.buildPreviewColors = false;
    pills[5] = 0;
    t.buildToggleDisplayBlockMainStitches = true;
    pills[6] = 1;
    t.buildToggleDisplayBlockRedBackStitches = false;
    t.buildToggleDisplayBlockBackStitches = true;
    pills[7] = 1;
  } else {
    t.buildToggleAllLocalColors = t.buildPrevAllLocalColors;
  }
  reset_slider_buttons(ui, slot);
}

void build_toggle_all_local_colors(BuildTab& t, UiState& ui, int slot) {
  build_toggle_local_all_colors(t, ui, slot);
}

std::string build_get_string_DMC(const std::string& currentBackground) {
  // string_hash_to_newline turns the # into a line break, which puts the current background on its
  // own line of the prompt.
  return rt::get_string(
      rt::string_hash_to_newline("What DMC thread is the background?#Current background: " + currentBackground),
      "Ex: DMC 3045 (leave blank to remove background)");
}

}  // namespace tavrin
