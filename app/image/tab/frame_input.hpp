#pragma once
// The image tab controller's per-call values: the input snapshot every block
// reads (a block may mask an input for the blocks after it), the theme
// colours, the pointer over the chart and what the widgets drawn so far
// report. Also the controller's program-wide state.
#include <array>
#include <cstdint>

#include "image/image_state.hpp"
#include "image/layer_mapping.hpp"
#include "image/tool_palette.hpp"
#include "rt/gfx_colour.hpp"

namespace tavrin {

struct ColourSchemeState;
struct DialogState;
struct SettingsState;

struct FrameInput {
  bool mouseLeft = false, mouseRight = false;
  bool mouseLeftPressed = false, mouseRightPressed = false;
  bool mouseLeftReleased = false, mouseRightReleased = false;
  bool wheelUp = false, wheelDown = false;
  bool mouseMiddlePressed = false, mouseMiddleReleased = false, mouseMiddle = false;
  bool keySpacePressed = false, keySpace = false, keySpaceReleased = false;
  bool keyShift = false;
  bool keyCtrl = false, keyCtrlPressed = false, keyCtrlReleased = false;
  bool keyEscapePressed = false, keyEscapeReleased = false;
  bool keyBackspacePressed = false, keyTabPressed = false;
  bool keyF1Released = false, keyF2Released = false;
  std::array<bool, 4> keyDigitReleased{};  // 1 to 4
  bool keyCPressed = false, keySPressed = false, keyVPressed = false, keyQPressed = false, keyXPressed = false,
       keyZPressed = false;
  bool keyC = false, keyQ = false, keyR = false;
  std::array<bool, 26> letterReleased{};  // A to Z went up; only the sampled letters are set
  bool released(char letter) const { return letterReleased[static_cast<size_t>(letter - 'A')]; }

  // Theme colours by role.
  rt::Colour paletteColor14, paletteColor2, paletteColor3, paletteColor7, paletteColor1, paletteColor0,
      paletteColor15;

  bool widgetHovered = false;   // a widget lies under the pointer
  bool mouseOverPanel = false;  // the pointer lies over a panel card or the toolbar
  bool panelOpen = false;       // one of the twelve panels is open
  LayerBuffers currentBuffers{};
  LayerPoint mouseStitch{};  // set in the canvas view only
};

// How a block leaves the pass: go on, or end the controller's call for this
// view (a tab switch).
enum class Pass { Continue, EndPass };

// The controller's program-wide state.
struct ImageTabControlState {
  // Where the left button went down, per view, in that view's room
  // coordinates: a click acts only on the widget it was pressed on.
  std::array<double, 5> pressX{-1e9, -1e9, -1e9, -1e9, -1e9}, pressY{-1e9, -1e9, -1e9, -1e9, -1e9};
  bool releaseNotesRead = false;       // the notes file was read this run
  std::array<PaintButtonResult, kPaletteButtons> imagePaintButtonInfo{};
};
ImageTabControlState& image_tab_control();

// The modal state: an update, the release notes, a text prompt or a dialog.
bool image_modal_state(const SettingsState& settings, const DialogState& dialogs);
// The input snapshot and the per-call values of the call for the view.
FrameInput image_take_snapshot(const ColourSchemeState& schemes, const SettingsState& settings,
                               const ImageTab& tab, int view);
// A release of the left button inside the rectangle (corners included) that
// was also pressed inside it.
bool released_on(const FrameInput& in, int view, double x1, double y1, double x2, double y2);
// The pointer lies inside the rectangle (corners included).
bool pointer_in(double x1, double y1, double x2, double y2);
// A filled rounded rectangle in one colour.
void fill_roundrect(double x1, double y1, double x2, double y2, double radius, rt::Colour colour);

}  // namespace tavrin
