// The inspect window's side panel (reset, help, close, the four pills and
// the red back-stitch check box) and the coordinate labels that end its
// drawing.
#include <cmath>
#include <string>

#include "build/build_state.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/art.hpp"
#include "build/tab/inspect/draw.hpp"
#include "build/view/view_state.hpp"
#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/cursor.hpp"
#include "ui/pills.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// Draws the side panel against the work area's top right corner and acts on its clicks, then
// writes the coordinate labels. Each control is drawn at rest and drawn over again when the
// pointer is on it. Clicks change the tab's block and display flags after this frame's cells and
// grid are painted, so those follow on the next frame. The labels come last because they also put
// the drawing state back.
const char kInspectHelpText[] =
    "In the inspect view you can add / remove stitches, identify searched stitches and even toggle main / back "
    "stitches on and off.##Clicking the checkbox next to the back stitches button highlights all back stitches in "
    "red, making them easier to see.##You can right click and hold to drag over a highlighted area. This will allow "
    "you to inspect ONLY those stitches.##Click the reset button to start over.";

namespace {

constexpr rt::Colour kWhite{0xFFFFFF};

// Tests the sprite's full rectangle, edges included, so its transparent pixels count too. It holds
// only for a sprite drawn unscaled with its origin at the top left.
bool over_sprite(rt::Sprite s, double x, double y) {
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  return mx >= x && my >= y && mx <= x + rt::sprite_get_width(s) && my <= y + rt::sprite_get_height(s);
}

// True while the pointer is in view 1, the work area; coordinates alone don't tell which view it
// is in.
bool live() { return rt::eq(program().cursorInWindow, 1); }

// a is the distance in from the view's right edge and dy the distance down from its top. id is
// also the pill's index in the stored button states. The member pointer lets one loop serve four
// different flags.
struct Pill {
  int id;
  double a, dy;
  const char *off, *on;
  bool BuildTab::*state;
};

}  // namespace

void inspect_panel(const InspectRecords& r, int slot, BuildTab& t, const InspectLayout& l, BuildInput& in) {
  const double T = view_get(1, kViewWorkArea), R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea);
  const double light = r.settings.settingsToggleLightMode;
  const bool dialog = rt::instance_exists<o_messageBox>();
  // Reaches 20 above the view and 10 past its right edge, so the panel seems to grow out of the
  // corner.
  rt::draw_roundrect_colour_ext(R - 206, T - 20, R + 10, T + 227, 30, 30, in.paletteColor1, in.paletteColor1,
                                false);

  const rt::Sprite reset = rt::sprite_find(kInspectResetSprite);
  // Size alone decides: a 10 by 10 block shows the button dimmed and inactive, wherever its origin
  // is.
  const bool fullBlock = rt::eq(t.buildBlockRows, 10) && rt::eq(t.buildBlockCols, 10);
  rt::draw_sprite_ext(reset, 0, R - 150, T, 1, 1, 0, kWhite, fullBlock ? 0.5 : 1);
  if (!fullBlock && over_sprite(reset, R - 150, T) && live()) {
    rt::draw_sprite_ext(reset, 1, R - 150, T, 1, 1, 0, kWhite, 1);
    // Only the cursor needs this test. While a dialog is open the frame has already cleared the
    // mouse buttons, so the release below can't fire.
    if (!l.messageBoxOpen) change_cursor(kCursorHand);
    if (in.mouseLeftReleased) {
      // Back to the last block chosen on the stitch view; without one the
      // block keeps its origin and only its size is reset.
      if (t.buildLastRecTopLeftXArray >= 0 && t.buildLastRecTopLeftYArray >= 0) {
        t.buildRecTopLeftXArray = t.buildLastRecTopLeftXArray;
        t.buildRecTopLeftYArray = t.buildLastRecTopLeftYArray;
      }
      t.buildBlockRows = t.buildBlockCols = 10;
    }
  }

  const rt::Sprite close = rt::sprite_find(kInspectCloseSprite);
  const double closeX = R - rt::sprite_get_width(close);
  rt::draw_sprite_ext(close, 0, closeX, T, 1, 1, 0, kWhite, 1);
  if (over_sprite(close, closeX, T) && live() && !dialog) {
    rt::draw_sprite_ext(close, 1, closeX, T, 1, 1, 0, kWhite, 1);
    change_cursor(kCursorHand);
    // There is no return here, so the rest of the panel, the pointer step and the labels still run
    // once after closing.
    if (in.mouseLeftReleased) build_toggle_display_block(t, r.ui, slot);
  }

  const rt::Sprite help = rt::sprite_find(kInspectHelpSprite);
  rt::draw_sprite_ext(help, light, R - 97, T, 1, 1, 0, kWhite, 1);
  if (over_sprite(help, R - 97, T) && live() && !dialog) {
    change_cursor(kCursorHand);
    rt::draw_sprite_ext(help, 2, R - 97, T, 1, 1, 0, kWhite, 1);
    // Opens on the press, while the other controls act on the release. Once the dialog is up the
    // buttons are masked, so that same click's release does nothing here.
    if (in.mouseLeftPressed) show_message_box(r.ui, kInspectHelpText, messageBoxHelpInfo);
  }

  static constexpr Pill kPills[] = {
      {5, 115, 62, "Hide Preview", "Show Preview", &BuildTab::buildPreviewColors},
      {3, 185, 106, "Hide Searched Stitches", "Show Searched Stitches", &BuildTab::buildToggleDisplayBlockShowSearched},
      {6, 138, 150, "Hide Main Stitch", "Show Main Stitch", &BuildTab::buildToggleDisplayBlockMainStitches},
      {7, 135, 194, "Hide Back Stitch", "Show Back Stitch", &BuildTab::buildToggleDisplayBlockBackStitches},
  };
  // Row 1 is shared: the ledger view keeps its page pill at index 4, so a new pill here must not
  // take that id.
  auto& pillStates = r.ui[slot].GMS2ButtonState[1];
  for (const Pill& p : kPills) {
    if (p.id == 7) {
      // The red back-stitch check box, left of the back-stitch pill.
      const rt::Sprite box = rt::sprite_find(kInspectCheckboxSprite);
      // Two frames for each look: light mode adds 2 and a tick adds 1, so ticked in light mode is
      // frame 3.
      rt::draw_sprite_ext(box, 2 * light + (t.buildToggleDisplayBlockRedBackStitches ? 1 : 0), R - 179, T + 194, 1, 1,
                          0, kWhite, 1);
      if (over_sprite(box, R - 179, T + 194) && live()) {
        if (!l.messageBoxOpen) change_cursor(kCursorHand);
        if (in.mouseLeftReleased) t.buildToggleDisplayBlockRedBackStitches = !t.buildToggleDisplayBlockRedBackStitches;
      }
    }
    bool& state = t.*p.state;
    // A pill that is on sits 5 pixels further left: the preview pill moves from R - 115 to R -
    // 120.
    if (draw_gms2_toggle_button(r.schemes, r.settings, pill_tab(r.ui, slot), 1, p.id, R - p.a - 5 * (state ? 1 : 0), T + p.dy, p.off, p.on, 10,
                                l.messageBoxOpen)) {
      if (!l.messageBoxOpen) change_cursor(kCursorHand);
      if (in.mouseLeftReleased && live()) {
        // The flag steers the drawing and the stored state belongs to the pill, so both must
        // change together or they drift apart.
        state = !state;
        pillStates[static_cast<std::size_t>(p.id)] = state ? 1 : 0;
      }
    }
  }
}

// Numbers are zero-based chart coordinates: with ox 20 the fourth column reads 23. The origin is
// cast to an integer first, since std::to_string on a double would print decimals.
void inspect_draw_labels(const BuildTab& t, const InspectLayout& l) {
  rt::draw_set_font(rt::font_find(kInspectLabelFont));
  rt::draw_set_valign(rt::fa_middle);
  rt::draw_set_halign(rt::fa_center);
  const double ox = t.buildRecTopLeftXArray, oy = t.buildRecTopLeftYArray;
  for (int i = 0; i < l.colsShown; ++i)
    rt::draw_text_transformed_colour(l.gridLeft + i * l.pitch + l.pitch / 2,
                                     l.gridTop - std::floor(l.labelBandHeight / 2),
                                     std::to_string(static_cast<int64_t>(ox) + i), l.scale, l.scale, 0, kWhite, kWhite,
                                     kWhite, kWhite, 1);
  rt::draw_set_halign(rt::fa_right);
  for (int j = 0; j < l.rowsShown; ++j)
    rt::draw_text_transformed_colour(l.gridLeft - l.scaled4, l.y + l.scaled13 + j * l.pitch + l.pitch / 2,
                                     std::to_string(static_cast<int64_t>(oy) + j), l.scale, l.scale, 0, kWhite, kWhite,
                                     kWhite, kWhite, 1);
  // Undoes the alignment set above and the texture filter that build_inspect_window turned on, so
  // later drawing doesn't inherit them.
  rt::draw_set_valign(rt::fa_top);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_font(rt::font_find(kBuildUiFont));
  rt::gpu_set_texfilter(false);
}

}  // namespace tavrin
