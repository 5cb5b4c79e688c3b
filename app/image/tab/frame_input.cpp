// The image tab controller's input snapshot and shared helpers.
#include "image/tab/frame_input.hpp"

#include "dialogs/dialog_state.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "shell/settings_state.hpp"
#include "ui/colour_schemes.hpp"

namespace tavrin {

namespace {

// Collects one frame's mouse and keyboard state, theme colours and open-panel flag into a
// FrameInput, and supplies the modal check, hit tests and rounded fill used beside it.
// image_take_snapshot also stores where the left button went down, per view, in the state held by
// image_tab_control. released_on reads that stored point when the button comes up, so the snapshot
// for a view must be taken before released_on is asked about the same view. Press points and
// rectangles share one coordinate space, that of rt::mouse_x and rt::mouse_y.
constexpr int kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 3;
constexpr int kKeyBackspace = 8, kKeyTab = 9, kKeyShift = 16, kKeyCtrl = 17, kKeyEscape = 27, kKeySpace = 32,
              kKeyF1 = 112, kKeyF2 = 113;

rt::Colour role(const ColourSchemeState& schemes, const SettingsState& settings, int r) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(schemes, settings, r)));
}

}  // namespace

// The state is built on the first call and lives until the program ends. It is handed out by
// reference, so a write by one caller is seen by the next.
ImageTabControlState& image_tab_control() {
  static ImageTabControlState state;
  return state;
}

bool image_modal_state(const SettingsState& settings, const DialogState& dialogs) {
  return program().tavrin_updating || settings.settingsDisplayReleaseNotesOnLoad ||
         settings.settingsDisplayReleaseNotes || dialogs.toggleAsyncDialogue ||
         rt::instance_exists<o_messageBox>();
}

FrameInput image_take_snapshot(const ColourSchemeState& schemes, const SettingsState& settings,
                               const ImageTab& tab, int view) {
  FrameInput in;
  in.mouseLeft = rt::mouse_check_button(kMouseLeft);
  in.mouseRight = rt::mouse_check_button(kMouseRight);
  in.mouseLeftPressed = rt::mouse_check_button_pressed(kMouseLeft);
  in.mouseRightPressed = rt::mouse_check_button_pressed(kMouseRight);
  in.mouseLeftReleased = rt::mouse_check_button_released(kMouseLeft);
  in.mouseRightReleased = rt::mouse_check_button_released(kMouseRight);
  in.wheelUp = rt::mouse_wheel_up();
  in.wheelDown = rt::mouse_wheel_down();
  in.mouseMiddlePressed = rt::mouse_check_button_pressed(kMouseMiddle);
  in.mouseMiddleReleased = rt::mouse_check_button_released(kMouseMiddle);
  in.mouseMiddle = rt::mouse_check_button(kMouseMiddle);
  in.keySpacePressed = rt::keyboard_check_pressed(kKeySpace);
  in.keySpace = rt::keyboard_check(kKeySpace);
  in.keySpaceReleased = rt::keyboard_check_released(kKeySpace);
  in.keyShift = rt::keyboard_check(kKeyShift);
  in.keyCtrl = rt::keyboard_check(kKeyCtrl);
  in.keyCtrlPressed = rt::keyboard_check_pressed(kKeyCtrl);
  in.keyCtrlReleased = rt::keyboard_check_released(kKeyCtrl);
  in.keyEscapePressed = rt::keyboard_check_pressed(kKeyEscape);
  in.keyEscapeReleased = rt::keyboard_check_released(kKeyEscape);
  in.keyBackspacePressed = rt::keyboard_check_pressed(kKeyBackspace);
  in.keyTabPressed = rt::keyboard_check_pressed(kKeyTab);
  in.keyF1Released = rt::keyboard_check_released(kKeyF1);
  in.keyF2Released = rt::keyboard_check_released(kKeyF2);
  // Adding d to the character '1' gives the key code, so entry 0 is the 1 key and entry 3 the 4
  // key.
  for (int d = 0; d < 4; ++d) in.keyDigitReleased[static_cast<size_t>(d)] = rt::keyboard_check_released('1' + d);
  in.keyCPressed = rt::keyboard_check_pressed('C');
  in.keySPressed = rt::keyboard_check_pressed('S');
  in.keyVPressed = rt::keyboard_check_pressed('V');
  in.keyQPressed = rt::keyboard_check_pressed('Q');
  in.keyXPressed = rt::keyboard_check_pressed('X');
  in.keyZPressed = rt::keyboard_check_pressed('Z');
  in.keyC = rt::keyboard_check('C');
  in.keyQ = rt::keyboard_check('Q');
  in.keyR = rt::keyboard_check('R');
  // Entries are indexed from 'A', so 'Y' sets entry 24. A letter left out of this list stays false
  // in released(), so a new letter shortcut has to be added here first.
  for (char k : {'A', 'C', 'D', 'E', 'F', 'G', 'I', 'L', 'Q', 'R', 'S', 'T', 'U', 'W', 'X', 'Y'})
    in.letterReleased[static_cast<size_t>(k - 'A')] = rt::keyboard_check_released(k);

  in.paletteColor14 = role(schemes, settings, 14);
  in.paletteColor2 = role(schemes, settings, 2);
  in.paletteColor3 = role(schemes, settings, 3);
  in.paletteColor7 = role(schemes, settings, 7);
  in.paletteColor1 = role(schemes, settings, 1);
  in.paletteColor0 = role(schemes, settings, 0);
  in.paletteColor15 = role(schemes, settings, 15);

  // Sampled once per snapshot: a panel opened later in the same pass does not change this value by
  // itself.
  in.panelOpen = image_panel_mode_open(tab);

  ImageTabControlState& s = image_tab_control();
  // The point is written only on the frame of the press and is kept through the hold, so it is
  // still there at the release. A view outside 0 to 4 has no slot and is skipped.
  if (in.mouseLeftPressed && view >= 0 && view < static_cast<int>(s.pressX.size())) {
    s.pressX[static_cast<size_t>(view)] = rt::mouse_x();
    s.pressY[static_cast<size_t>(view)] = rt::mouse_y();
  }
  return in;
}

// Both edges count as inside, so two rectangles that share an edge both contain a pointer lying on
// it. The corners must come in order, x1 <= x2 and y1 <= y2, or nothing matches.
bool pointer_in(double x1, double y1, double x2, double y2) {
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  return mx >= x1 && mx <= x2 && my >= y1 && my <= y2;
}

// With x running from 10 to 50, a press at 60 dragged to a release at 30 gives false, while a
// press at 20 released at 30 gives true if y fits too. Before the first press in a view the stored
// point is -1e9, which lies outside any ordinary rectangle. A view without a slot gives false
// before the arrays are indexed.
bool released_on(const FrameInput& in, int view, double x1, double y1, double x2, double y2) {
  if (!in.mouseLeftReleased || !pointer_in(x1, y1, x2, y2)) return false;
  if (view < 0 || view >= static_cast<int>(image_tab_control().pressX.size())) return false;
  const double px = image_tab_control().pressX[static_cast<size_t>(view)];
  const double py = image_tab_control().pressY[static_cast<size_t>(view)];
  return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

// One radius serves both axes and one colour both gradient stops, which gives round corners and a
// flat fill.
void fill_roundrect(double x1, double y1, double x2, double y2, double radius, rt::Colour colour) {
  rt::draw_roundrect_colour_ext(x1, y1, x2, y2, radius, radius, colour, colour, false);
}

}  // namespace tavrin
