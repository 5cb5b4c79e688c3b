// The canvas toolbar while no panel is open: its fade and input masking, the
// layer bar (layer_bar.cpp) and the tool panel with the recent colours, the
// mouse colours, the draw size slider, the tool buttons and the back-stitch
// mode switch.
#include <cmath>
#include <string>

#include "colorpicker/open_picker.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/blocks.hpp"
#include "image/tool_palette.hpp"
#include "image/tools.hpp"
#include "lib/colour.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/info_box.hpp"
#include "ui/pills.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Draws and runs the toolbar once per call of image_toolbar. A fade level, derived from the toast
// timer and the active selection, decides whether the parts run at all, and button flags are
// blanked while it is below 1. The parts share one FrameInput, where they mark hovering, and one
// Hint, which is painted after them so that it lies on top; a later part overwrites an earlier
// part's hint. The mouse flags are put back before returning, so the caller sees the frame's input
// as it came in.
constexpr double kFadeStep = 0.125;
// Both are counts of drawn frames, not times, so code that counts them down also calls
// frame_keep_drawing; otherwise a still pointer could leave a count stuck.
constexpr double kHintFrames = 20, kDoubleClickFrames = 15;
constexpr double kDrawSizeTrack = 54;
constexpr const char* kTooLargeText = "Decrease image size to 500px x 500px to edit image";

const std::array<std::string, kPaletteButtons> kToolHints{
    "D: Pencil",  "L: Line",          "Y: Rectangle", "U: Circle",
    "W: Magic Wand", "S: Select",     "F: Fill",      "A: Replace Color",
    "R: Dropper", "R (hold): Magnifying Glass", "T: Text", "I: Deconfetti",
    "E: Eraser",  "G: Grab"};

// The frame's one tooltip: starts hidden, is filled by whichever part the pointer rests on, and is
// painted by image_toolbar.
struct Hint {
  bool visible = false;
  double x = 0, y = 0;
  std::string line1, line2;
};

// Colours travel as doubles here because they share lists and maps with other values. The value
// must lie within the 32-bit unsigned range, since converting a double outside it is undefined.
rt::Colour colour_of(double v) { return rt::Colour(static_cast<uint32_t>(v)); }

// The outline comes after the fill so that the fill does not cover it. Callers set the draw alpha
// first.
void swatch(double x1, double y1, double x2, double y2, rt::Colour colour) {
  fill_roundrect(x1, y1, x2, y2, 5, colour);
  rt::draw_roundrect_colour_ext(x1, y1, x2, y2, 5, 5, rt::c_black, rt::c_black, true);
}

// "$RRGGBB" and the thread number of a colour.
void colour_hint(const CatalogueState& catalogue, Hint& h, double colour, double x, double y) {
  // Red sits in the lowest byte of a colour value, so the channels are taken out one by one to get
  // the usual order: the value 255 gives "$FF0000".
  const rt::Colour v = colour_of(colour);
  // Built in locals and moved in: gcc's -O3 restrict check misreads a
  // literal assigned into an existing string.
  std::string hex(1, '$');
  hex += get_hex_string_from_color(rt::colour_get_red(v));
  hex += get_hex_string_from_color(rt::colour_get_green(v));
  hex += get_hex_string_from_color(rt::colour_get_blue(v));
  std::string dmc("DMC: N/A");
  const rt::DsMap info = catalogue.mapAllColorsToInfo;
  // The tests run from the outside in: the catalogue map, the key, then whether its value is
  // itself a map. If one fails, the "N/A" text stays and no lookup is made on a missing map.
  if (rt::ds_exists(info) && rt::ds_map_exists(info, colour) && rt::ds_map_is_map(info, colour))
    dmc = "DMC: " + rt::string(rt::ds_map_find_value(rt::as_map(rt::ds_map_find_value(info, colour)), "DMC"));
  h.line1 = std::move(hex);
  h.line2 = std::move(dmc);
  h.visible = true;
  h.x = x;
  h.y = y;
}

// Looks just at the state belonging to the current tool, so a selection left behind does not hide
// the toolbar under the pencil. The select tool counts from Selected onwards, while grab counts a
// selection in progress too.
bool selection_active(const ImageTab& t) {
  switch (t.imageToolTypeIndex) {
    case kToolSelect: return t.imageSelectState >= SelectState::Selected;
    case kToolMagicWand: return t.imageMagicWandState != MagicWandState::Empty;
    case kToolGrab: return t.imageSelectState != SelectState::Empty || t.imageMagicWandState != MagicWandState::Empty;
    default: return false;
  }
}

// The records the toolbar's parts read and the picker they open.
struct Toolbar {
  // Plain references, so a Toolbar must not outlive the image_toolbar call that builds it.
  const ImageRecords& r;
  UiState& ui;
  ColourPickerState& picker;
  const CatalogueState& catalogue;
};

// Draws the twenty squares in one pass and handles the pointer in a second. A first click takes
// the colour for that mouse button; a further click while the double-click timer runs opens the
// picker for the square under the pointer.
void recent_colours(const Toolbar& b, FrameInput& in, Hint& hint, double vx, double vy, double vw,
                    double collapseOffset, bool layersAvailable, double alpha, double enableAlpha) {
  ImageTab& t = b.r.tab;
  ImageState& s = b.r.state;
  // Counted down before the clicks are looked at. Set to 15 by a click, it reads 14 on the next
  // frame and 0 on the fifteenth, so a second click counts up to 14 frames later.
  if (s.imageDropperDoubleClickTimer > 0) {
    s.imageDropperDoubleClickTimer -= 1;
    rt::frame_keep_drawing();
  }
  // The position is taken at the key press and then kept, so the floating panel stays put while
  // the pointer moves over its squares.
  if (in.keyQPressed && layersAvailable) {
    s.dropperColorsMouseX = rt::mouse_x();
    s.dropperColorsMouseY = rt::mouse_y();
  }
  double dx = vx + vw - 70, dy = vy + collapseOffset;
  bool docked = true;
  if (in.keyQ && layersAvailable) {
    dx = s.dropperColorsMouseX;
    dy = s.dropperColorsMouseY;
    fill_roundrect(dx, dy, dx + 71, dy + 307, 10, in.paletteColor1);
    if (pointer_in(dx, dy, dx + 70, dy + 280)) in.mouseOverPanel = true;
    docked = false;
  }
  const rt::DsList list = t.listDropperColors;
  // White stands in for a missing list, an index past its end or a value that is not a number.
  // Multiplying by 1.0 makes the literal a double, so that the lambda's returns have one type.
  auto entry = [&](int k) {
    if (!rt::ds_exists(list) || k >= rt::ds_list_size(list)) return 0xFFFFFF * 1.0;
    const rt::Value v = rt::ds_list_find_value(list, k);
    return rt::is_numeric(v) ? rt::as_number(v) : 0xFFFFFF * 1.0;
  };
  // Squares 0 to 9 form the left column and 10 to 19 the right, 30 pixels apart. Square 13 is row
  // 3 on the right: dx + 40, dy + 8 + 90.
  auto square = [&](int k, double& x1, double& y1) {
    const int i = k % 10;
    x1 = dx + (k < 10 ? 10 : 40);
    y1 = dy + 8 + 30 * i;
  };
  rt::draw_set_alpha(alpha * enableAlpha);
  for (int k = 0; k < 20; ++k) {
    double x1 = 0, y1 = 0;
    square(k, x1, y1);
    swatch(x1, y1, x1 + 21, y1 + 21, colour_of(entry(k)));
  }
  rt::draw_set_alpha(alpha);
  // On an image too large to edit the squares are still drawn, at half strength, but take no
  // input.
  if (program().cursorInWindow != kViewWorkArea || !layersAvailable) return;
  for (int k = 0; k < 20; ++k) {
    double x1 = 0, y1 = 0;
    square(k, x1, y1);
    double& timer = s.imageDropperColInfoTimer[static_cast<size_t>(k)];
    // Leaving a square refills its count, so the hint needs an unbroken rest on that square.
    if (!pointer_in(x1, y1, x1 + 21, y1 + 21)) {
      timer = kHintFrames;
      continue;
    }
    in.widgetHovered = true;
    if (timer > 0) {
      timer -= 1;
      rt::frame_keep_drawing();  // the hint shows when the count ends
    } else {
      // The docked squares lie along the right edge of the view, so their hint is moved 100 pixels
      // left, ending up 80 left of the pointer instead of 20 right of it.
      colour_hint(b.catalogue, hint, entry(k), rt::mouse_x() + 20 - (docked ? 100 : 0), rt::mouse_y() + 20);
    }
    // The right button needs no rectangle of its own, because the pointer test above has already
    // placed the pointer on this square.
    const bool left = released_on(in, kViewWorkArea, x1, y1, x1 + 21, y1 + 21);
    if (left || in.mouseRightReleased) {
      if (s.imageDropperDoubleClickTimer > 0) {
        open_colour_picker(b.picker, b.ui, t.imageToggleColorPickerDMC, k, kColourSourceDropper);
      } else {
        (left ? t.imageColorRectangleLeft : t.imageColorRectangleRight) = entry(k);
        // Started after the colour is taken, so a double click has also set the colour by the time
        // the picker opens.
        s.imageDropperDoubleClickTimer = kDoubleClickFrames;
      }
    }
  }
}

void back_stitch_switch(ImageTab& t, UiTab& tabUi, UiState& ui, int slot, const ColourSchemeState& schemes,
                        const SettingsState& settings, FrameInput& in, double vx, double vy, double vw,
                        double collapseOffset) {
  // -1 in both coordinates means that no back-stitch run is in progress. During a run the switch
  // is hidden, so the mode cannot be changed here halfway through.
  if (t.imageToolTypeIndex != kToolPencil || !t.imageDrawMainPartialBack[3] || t.imagePrevBackStitchX != -1 ||
      t.imagePrevBackStitchY != -1)
    return;
  // The background grows to the left by this amount and the pill moves by the same, which keeps
  // the two aligned in both modes.
  const double e = t.imageToggleBackStitchDrawLinePencil ? 13 : 0;
  fill_roundrect(vx + vw - 204 - e, vy + collapseOffset - 10, vx + vw - 134, vy + collapseOffset + 50, 15,
                 in.paletteColor1);
  // The tab's flag is the source and the pill a copy, refreshed on each draw because the flag also
  // changes elsewhere, as with CTRL. After a click it is copied again so that both agree within
  // the frame.
  auto& pill = tabUi.GMS2ButtonState[0][1];
  pill = t.imageToggleBackStitchDrawLinePencil ? 1 : 0;
  if (!draw_gms2_toggle_button(schemes, settings, pill_tab(ui, slot), 0, 1, vx + vw - 187 - e, vy + 18 + collapseOffset, "Line", "Pencil", 10, false))
    return;
  in.widgetHovered = true;
  if (in.mouseLeftReleased) {
    t.imageToggleBackStitchDrawLinePencil = !t.imageToggleBackStitchDrawLinePencil;
    pill = t.imageToggleBackStitchDrawLinePencil ? 1 : 0;
  }
}

// Index 0 is the left button's colour and 1 the right's; the same index selects the timer and is
// handed to the picker. Unlike the recent colours, a single release opens the picker.
void mouse_colours(const Toolbar& b, FrameInput& in, Hint& hint, double px, double py, bool layersAvailable,
                   double alpha, double enableAlpha) {
  ImageTab& t = b.r.tab;
  for (int k = 0; k < 2; ++k) {
    const double x1 = px + (k == 0 ? 22 : 53), y1 = py - 61;
    const double colour = k == 0 ? t.imageColorRectangleLeft : t.imageColorRectangleRight;
    rt::draw_set_alpha(alpha * enableAlpha);
    swatch(x1, y1, x1 + 21, y1 + 21, colour_of(colour));
    rt::draw_set_alpha(alpha);
    double& timer = t.imageColorRectangleTimer[static_cast<size_t>(k)];
    if (!pointer_in(x1, y1, x1 + 21, y1 + 21) || program().cursorInWindow == kViewTopPanel || !layersAvailable) {
      // The count is refilled just when the pointer is off the square. If input is blocked for
      // another reason while the pointer rests on it, the count keeps its value.
      if (!pointer_in(x1, y1, x1 + 21, y1 + 21)) timer = kHintFrames;
      continue;
    }
    in.widgetHovered = true;
    if (timer > 0) {
      timer -= 1;
      rt::frame_keep_drawing();
    } else {
      colour_hint(b.catalogue, hint, colour, rt::mouse_x() + 20 - 100, rt::mouse_y() + 20);
    }
    if (released_on(in, kViewWorkArea, x1, y1, x1 + 21, y1 + 21) || in.mouseRightReleased)
      open_colour_picker(b.picker, b.ui, t.imageToggleColorPickerDMC, k, kColourSourceDrawing);
  }
}

// The knob must be pressed to begin a drag. The latch then keeps the drag going when the pointer
// leaves the knob, until the release is seen.
void draw_size_slider(ImageTab& t, FrameInput& in, double px, double py, bool layersAvailable, double alpha,
                      double enableAlpha) {
  const double sx = px + 21, sy = py - 26;
  rt::draw_set_alpha(alpha * enableAlpha);
  rt::draw_line_width_colour(sx, sy, sx + kDrawSizeTrack, sy + 1, 1, in.paletteColor15, in.paletteColor15);
  rt::draw_circle_colour(sx + t.imageDrawSizeSliderCircleRelativeX, sy + 1, 7, in.paletteColor15, in.paletteColor15,
                         false);
  rt::draw_set_alpha(alpha);
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  if (std::hypot(mx - (sx + t.imageDrawSizeSliderCircleRelativeX), my - sy) < 7 &&
      program().cursorInWindow == kViewWorkArea && layersAvailable) {
    in.widgetHovered = true;
    if (in.mouseLeftPressed) t.imageDrawSizeSliderLatched = true;
  }
  if (t.imageDrawSizeSliderLatched) {
    if (in.mouseLeft) {
      in.widgetHovered = true;
      const int tool = t.imageToolTypeIndex;
      // The line, eraser and deconfetti tools keep their place while the size changes; dragging
      // under another tool switches to the pencil.
      if (tool != kToolLine && tool != kToolEraser && tool != kToolDeconfetti) t.imageToolTypeIndex = kToolPencil;
      t.imageDrawSizeSliderCircleRelativeX = rt::clamp(mx - sx, 0, kDrawSizeTrack);
      // The pointer may be beyond the track during a drag, hence the clamp to 1 .. 54. Halfway, 27
      // pixels along, maps to 1 + 27 * 53 / 54 = 27.5 and gives size 27.
      t.imageDrawSize = static_cast<int>(rt::clamp(std::floor(map_range(mx, sx, sx + kDrawSizeTrack, 1, 54)), 1, 54));
    } else if (in.mouseLeftReleased) {
      t.imageDrawSizeSliderLatched = false;
    }
  }
  // Centres the text both ways on sx + 27, the middle of the 54 pixel track. Alignment is global
  // draw state, so it is set back to 0 afterwards.
  rt::draw_set_halign(1);
  rt::draw_set_valign(1);
  const rt::Colour text = in.paletteColor3;
  rt::draw_text_colour(sx + 27, sy + 30, rt::string(t.imageDrawSize) + "px", text, text, text, text,
                       alpha * enableAlpha);
  rt::draw_set_halign(0);
  rt::draw_set_valign(0);
}

}  // namespace

// Returns true when the Add Text button was chosen in this call; opening the dialog is left to the
// caller.
bool image_toolbar(const ImageRecords& r, UiState& uiState, int slot, ColourPickerState& picker,
                   const CatalogueState& catalogue, const ColourSchemeState& schemes, const SettingsState& settings,
                   FrameInput& in) {
  ImageTab& t = r.tab;
  UiTab& ui = r.ui;
  const Toolbar bar{r, uiState, picker, catalogue};
  const double target = uiState.toastTimer == -1 && !selection_active(t) ? 1 : 0;
  // Moves one step towards the target and rests there, since the sign of 0 is 0. From 0.5 towards
  // 0 it takes four frames: 0.375, 0.25, 0.125, 0. An eighth is exact in binary, so the ends are
  // met exactly.
  ui.transitionAlpha = rt::clamp(ui.transitionAlpha + rt::sign(target - ui.transitionAlpha) * kFadeStep, 0, 1);
  // Fully faded, the toolbar leaves before touching the input, so there is nothing to restore.
  if (!(ui.transitionAlpha > 0)) return false;
  const double alpha = ui.transitionAlpha;

  // A fading toolbar neither reacts nor marks the pointer as over it.
  const FrameInput saved = in;
  if (alpha < 1) {
    in.mouseLeft = in.mouseLeftPressed = in.mouseLeftReleased = false;
    in.mouseRightPressed = in.mouseRightReleased = false;
    in.keyTabPressed = false;
  }
  const bool layersAvailable =
      t.imageMainStitchWidth <= kMaxSubLayerStitches && t.imageMainStitchHeight <= kMaxSubLayerStitches;
  // Repeated on each frame that draws the toolbar, so another tool picked on a too large image
  // does not last.
  if (!layersAvailable && t.imageToolTypeIndex != kToolGrab) t.imageToolTypeIndex = kToolGrab;
  const double enableAlpha = layersAvailable ? 1 : 0.5;
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea), vw = view_get(2, kViewWorkArea);
  const double collapseOffset = ui.collapseTopPanel ? 30 : 0;
  // While Q is held the recent colours leave the dock and the panel narrows by 67 pixels: its left
  // edge goes from 146 to 79 pixels inside the view's right edge, and the palette moves along.
  const double q = in.keyQ ? 1 : 0;
  const double px = vx + vw - 154 + 67 * q, py = vy + 70 + collapseOffset;

  rt::draw_set_alpha(alpha);
  // The layer bar is drawn before the panel's background, which therefore covers it where they
  // overlap; its input is handled afterwards.
  image_layer_bar_draw(t, ui, settings, in, layersAvailable);
  fill_roundrect(vx + vw - 146 + 67 * q, vy - 11, vx + vw + 10, vy + 340 + collapseOffset, 15, in.paletteColor1);
  image_layer_bar_input(t, ui, r.state, schemes, settings, in, layersAvailable);

  Hint hint;
  recent_colours(bar, in, hint, vx, vy, vw, collapseOffset, layersAvailable, alpha, enableAlpha);

  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  rt::draw_set_alpha(alpha);
  auto& info = image_tab_control().imagePaintButtonInfo;
  // Gets the masked release flag, so a click during a fade does not reach the palette. The results
  // share their index with kPaletteLayout, which the loop below relies on.
  info = image_draw_tool_palette(r, px, py, scheme, in.mouseLeftReleased, kToolHints);
  bool addText = false;
  for (size_t i = 0; i < info.size(); ++i) {
    const PaintButtonResult& b = info[i];
    if (b.chosen && kPaletteLayout[i].toolId == kToolAddText) addText = true;
    if (b.hovered) in.widgetHovered = true;
    if (b.text.empty()) continue;
    hint.visible = true;
    hint.line1 = b.text;
    // A colour hint may have filled the second line earlier in this frame.
    hint.line2.clear();
    hint.x = rt::mouse_x() - rt::string_width(b.text) - 10;
    hint.y = rt::mouse_y() + 10;
  }
  back_stitch_switch(t, ui, uiState, slot, schemes, settings, in, vx, vy, vw, collapseOffset);

  // The Add Text dialog the caller opens counts as open already.
  if (!addText && !rt::instance_exists<o_messageBox>()) {
    mouse_colours(bar, in, hint, px, py, layersAvailable, alpha, enableAlpha);
    draw_size_slider(t, in, px, py, layersAvailable, alpha, enableAlpha);
    if (hint.visible) draw_info_box(schemes, settings, hint.x, hint.y, hint.line1, hint.line2);
    // This marking is what tells later users of the input that the pointer is on the panel and not
    // on the canvas.
    if (pointer_in(vx + vw - 148 + 67 * q, vy - 1, vx + vw + 10, vy + 342 + collapseOffset) &&
        program().cursorInWindow == kViewWorkArea) {
      in.mouseOverPanel = true;
      if (!layersAvailable) draw_info_box(schemes, settings, rt::mouse_x() - 380, rt::mouse_y() + 22, kTooLargeText, "");
    }
  }
  rt::draw_set_alpha(1);

  // Hover marks made by a fading toolbar are undone; at full strength they stay for the caller.
  if (alpha < 1) {
    in.mouseOverPanel = saved.mouseOverPanel;
    in.widgetHovered = saved.widgetHovered;
  }
  // Restored at full strength too, so a change that a part makes to these flags does not outlast
  // the toolbar.
  in.mouseLeft = saved.mouseLeft;
  in.mouseLeftPressed = saved.mouseLeftPressed;
  in.mouseLeftReleased = saved.mouseLeftReleased;
  in.mouseRightPressed = saved.mouseRightPressed;
  in.mouseRightReleased = saved.mouseRightReleased;
  in.keyTabPressed = saved.keyTabPressed;
  return addText;
}

}  // namespace tavrin
