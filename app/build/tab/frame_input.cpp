// The build tab controller's input snapshot.
#include "build/tab/frame_input.hpp"

#include "build/build_state.hpp"
#include "build/tab/symbol_rules.hpp"
#include "rt/input.hpp"
#include "shell/settings_state.hpp"
#include "ui/colour_schemes.hpp"

namespace tavrin {

namespace {

// Reads the keyboard, mouse and theme once and packs them, with values worked out from the tab's
// chart and cell size, into one BuildInput for a single call of the controller. Keys and buttons
// come from rt as held, pressed or released states, colours from the palette by role number.
// Taking a snapshot is more than a read: it passes the searched marks' alpha on to be updated and
// stores where a left press landed for the shared click test.
constexpr int kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 3;
constexpr int kKeyEnter = 13, kKeyShift = 16, kKeyCtrl = 17, kKeySpace = 32, kKeyF1 = 112, kKeyF2 = 113;

rt::Colour role(const ColourSchemeState& schemes, const SettingsState& settings, int r) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(schemes, settings, r)));
}

}  // namespace

ChartCentre chart_centre(int stitches) {
  const int half = stitches / 2;
  // Integer arithmetic rounds down twice: 137 stitches give half 68, and 68 - 8 puts the centre
  // line at 60.
  return {half, half - half % 10};
}

CappedCell capped_cell(double cellSize, double cellSizeVal) {
  // Only a size of exactly 32 is changed: it becomes 16 with the step one lower, so size and step
  // still move together. Other sizes pass through.
  if (cellSize == 32) return {16, cellSizeVal - 1};
  return {cellSize, cellSizeVal};
}

// The state is built on the first call and shared by every caller, so a change made through the
// reference is seen program-wide.
BuildTabControlState& build_tab_control() {
  static BuildTabControlState state;
  return state;
}

BuildInput build_take_snapshot(const BuildTab& t, BuildState& state, const ColourSchemeState& schemes,
                               const SettingsState& settings, int view) {
  BuildInput in;
  in.keyCtrl = rt::keyboard_check(kKeyCtrl);
  in.keyShift = rt::keyboard_check(kKeyShift);
  in.keySpace = rt::keyboard_check(kKeySpace);
  in.keyEnterPressed = rt::keyboard_check_pressed(kKeyEnter);
  in.keyAPressed = rt::keyboard_check_pressed('A');
  in.keyDPressed = rt::keyboard_check_pressed('D');
  in.keyEPressed = rt::keyboard_check_pressed('E');
  in.keyFPressed = rt::keyboard_check_pressed('F');
  in.keyGPressed = rt::keyboard_check_pressed('G');
  in.keyRPressed = rt::keyboard_check_pressed('R');
  in.keyVPressed = rt::keyboard_check_pressed('V');
  in.keyZPressed = rt::keyboard_check_pressed('Z');
  in.keyF1Released = rt::keyboard_check_released(kKeyF1);
  in.keyF2Released = rt::keyboard_check_released(kKeyF2);
  in.wheelUp = rt::mouse_wheel_up();
  in.wheelDown = rt::mouse_wheel_down();
  in.mouseMiddlePressed = rt::mouse_check_button_pressed(kMouseMiddle);
  in.mouseMiddleHeld = rt::mouse_check_button(kMouseMiddle);
  in.mouseLeftHeld = rt::mouse_check_button(kMouseLeft);
  in.mouseLeftPressed = rt::mouse_check_button_pressed(kMouseLeft);
  in.mouseLeftReleased = rt::mouse_check_button_released(kMouseLeft);
  in.mouseRightHeld = rt::mouse_check_button(kMouseRight);
  in.mouseRightPressed = rt::mouse_check_button_pressed(kMouseRight);
  in.mouseRightReleased = rt::mouse_check_button_released(kMouseRight);
  in.paletteColor14 = role(schemes, settings, 14);
  in.paletteColor3 = role(schemes, settings, 3);
  in.paletteColor7 = role(schemes, settings, 7);
  in.paletteColor1 = role(schemes, settings, 1);
  in.paletteColor0 = role(schemes, settings, 0);

  const ChartCentre cw = chart_centre(t.buildMainStitchWidth), ch = chart_centre(t.buildMainStitchHeight);
  in.halfChartWidth = cw.half;
  in.centreColumn = cw.centre;
  in.halfChartHeight = ch.half;
  in.centreRow = ch.centre;
  const CappedCell cap = capped_cell(t.buildCellSize, t.buildCellSizeVal);
  in.cellSizeCapped = cap.size;
  in.cellSizeValCapped = cap.step;
  // Works on the alpha held in BuildState, not in the snapshot, so the flash carries on from one
  // call to the next. An extra snapshot in the same frame would move it on once more.
  in.searchedAlpha = build_searched_alpha(t.buildToggleSearchedStitchesFlash, state.searchedStitchAlpha);
  // The press places of the shared click test (a click acts only on the
  // control it was pressed on).
  ImageTabControlState& s = image_tab_control();
  // The sign is tested before the size, so a negative view never becomes an index. Only pressX is
  // measured, so pressY must have the same length.
  if (in.mouseLeftPressed && view >= 0 && view < static_cast<int>(s.pressX.size())) {
    s.pressX[static_cast<size_t>(view)] = rt::mouse_x();
    s.pressY[static_cast<size_t>(view)] = rt::mouse_y();
  }
  return in;
}

}  // namespace tavrin
