// The stitch view's pointer: the cell and block under it, the block symbol
// preview (Shift), the last chosen block's outline, and the navigation
// gestures: Space or middle-button pan, and the right click that centres a
// block and, on a centred one, opens the inspect window.
#include <cmath>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/sections.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/view_state.hpp"
#include "dialogs/dialog_state.hpp"
#include "dialogs/message_box.hpp"
#include "export/symbols.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr int kCursorGrab = 5;

void block_symbol_preview(const BuildTab& t, const BuildInput& in, const StitchPointer& p) {
  const double cs = t.buildCellSize;
  const double scale = cs == 32 ? 2 : 1;
  // These are the 4 and 3 pixel offsets of build_hover_symbol_offset, doubled at 32-pixel cells,
  // so a preview glyph lands exactly where the hover symbol of the same cell would.
  const double offX = cs == 32 ? 8 : 4, offY = cs == 32 ? 6 : 3;
  const rt::Sprite symbols = chart_symbol_sprite(static_cast<int>(in.cellSizeValCapped));
  const int bx = static_cast<int>(t.buildRecTopLeftXArray), by = static_cast<int>(t.buildRecTopLeftYArray);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const int cx = bx + i, cy = by + j;
      // A block at the right or bottom edge can reach past the chart. In a chart 25 cells wide,
      // the block starting at 20 draws columns 20 to 24 and skips 25 to 29.
      if (cx < 0 || cy < 0 || cx >= t.buildMainStitchWidth || cy >= t.buildMainStitchHeight) continue;
      const int symbol = build_cell_symbol(t, cx, cy);
      if (symbol == t.buildPaddingStitchIndex || symbol < 0) continue;
      // Completed cells get no glyph, so the preview shows what is left to stitch in the block.
      if (cell_completed(t, cx, cy) != 0 || build_is_main_stitch_transparent(t, cx, cy)) continue;
      rt::draw_sprite_ext(symbols, symbol, p.hoverBlockLeft + i * cs + offX, p.hoverBlockTop + j * cs + offY, scale,
                          scale, 0, rt::c_white, 1);
    }
}

}  // namespace

// Three one-pixel outlines, black, red and black, insets 2, 3 and 4 (one
// pixel further out at cells of 8 pixels and less).
void draw_block_outline(double left, double top, double cellSize) {
  const double s = cellSize <= 8 ? 1 : 0;
  const rt::Colour colours[3] = {rt::c_black, rt::c_red, rt::c_black};
  for (int k = 2; k <= 4; ++k) {
    const rt::Colour col = colours[k - 2];
    // With 16-pixel cells the first outline runs from left + 2 to left + 158; with 8-pixel cells s
    // is 1 and it runs from left + 1 to left + 79.
    rt::draw_rectangle_colour(left + k - s, top + k - s, left + 10 * cellSize - k + s, top + 10 * cellSize - k + s,
                              col, col, col, col, true);
  }
}

int build_cell_symbol(const BuildTab& t, int x, int y) {
  // The range test must come before the cast below, since a negative y would turn into a huge
  // unsigned index.
  if (x < 0 || y < 0 || x >= t.buildMainStitchWidth || y >= t.buildMainStitchHeight) return -1;
  const size_t i = static_cast<size_t>(y) * t.buildMainStitchWidth + x;
  // The table may be shorter than width times height, so the index is checked against its real
  // size too.
  return i < t.buildSymbols.size() ? t.buildSymbols[i] : -1;
}

bool build_overlay_allowed(const SettingsState& settings, const DialogState& dialogs) {
  return !program().tavrin_updating && !settings.settingsDisplayReleaseNotesOnLoad &&
         !settings.settingsDisplayReleaseNotes && !rt::instance_exists<o_messageBox>() &&
         !dialogs.toggleAsyncDialogue;
}

namespace {

// floor(v) as a cell number; a pointer absurdly far off (or a cell size of
// 0) gives a number outside every chart, never an overflow.
int cell_number(double v) {
  // The comparison is negated so that a NaN, as from 0 / 0 with a cell size of 0, also ends here.
  // Casting a NaN or an out-of-range double to int is undefined.
  if (!(v > -1e9)) return -1000000000;
  if (!(v < 1e9)) return 1000000000;
  // Rounding down matters left of and above the chart: -0.5 gives -1, which is outside, where a
  // bare cast would give cell 0.
  return static_cast<int>(std::floor(v));
}

}  // namespace

// Nothing is clamped to the chart, so users of the result must check the cell range themselves.
StitchPointer stitch_pointer(const BuildTab& t, double mouseX, double mouseY) {
  StitchPointer p;
  const double ox = t.buildMainStitchTopLeftX, oy = t.buildMainStitchTopLeftY, cs = t.buildCellSize;
  p.mouseX = mouseX;
  p.mouseY = mouseY;
  p.hoverStitchX = cell_number((mouseX - ox) / cs);
  p.hoverStitchY = cell_number((mouseY - oy) / cs);
  // The division by 10 is done before rounding, so position 23.7 falls in block 2 and -3 in block
  // -1.
  p.hoverBlockX = cell_number((mouseX - ox) / cs / 10);
  p.hoverBlockY = cell_number((mouseY - oy) / cs / 10);
  p.hoverStitchLeft = ox + p.hoverStitchX * cs + 1;
  p.hoverStitchTop = oy + p.hoverStitchY * cs;
  p.hoverBlockLeft = ox + p.hoverBlockX * cs * 10;
  p.hoverBlockTop = oy + p.hoverBlockY * cs * 10;
  p.smallCells = cs <= 8;
  p.hoverScale = cs == 32 ? 2 : 1;
  return p;
}

bool build_stitch_pointer(BuildTab& t, BuildState& state, UiState& ui, int slot, const SettingsState& settings,
                          const DialogState& dialogs, BuildInput& in, StitchPointer& p) {
  // The pointer is filled in before the first return, so the caller gets valid positions even when
  // the result is false.
  p = stitch_pointer(t, rt::mouse_x(), rt::mouse_y());
  if (!build_overlay_allowed(settings, dialogs) || t.buildViewTypeIndex == 2 || t.buildViewTypeIndex == 3) return false;
  // Space and the middle button start a pan, so the preview stays away while either is held.
  if (!t.buildDisplayBlock && !in.mouseMiddleHeld && !in.keyCtrl && !in.keySpace && in.keyShift &&
      (t.buildDisplaySymbolsType == 0 || t.buildDisplaySymbolsType == 1))
    block_symbol_preview(t, in, p);
  // A -1 in either coordinate means that no block has been chosen. The stored values are cells,
  // not pixels, so the outline follows pan and zoom. Being drawn before the over-chart test, it
  // shows wherever the pointer is.
  if (t.buildLastRecTopLeftXArray != -1 && t.buildLastRecTopLeftYArray != -1)
    draw_block_outline(t.buildMainStitchTopLeftX + t.buildLastRecTopLeftXArray * t.buildCellSize,
                       t.buildMainStitchTopLeftY + t.buildLastRecTopLeftYArray * t.buildCellSize, t.buildCellSize);

  const double ox = t.buildMainStitchTopLeftX, oy = t.buildMainStitchTopLeftY;
  // The strict pixel limits come on top of the cell range and leave out the chart's outermost
  // pixels.
  const bool overChart = p.hoverStitchX >= 0 && p.hoverStitchX < t.buildMainStitchWidth && p.hoverStitchY >= 0 &&
                         p.hoverStitchY < t.buildMainStitchHeight && ox < p.mouseX &&
                         p.mouseX < ox + t.buildMainStitchTotalWidth - 1 && oy < p.mouseY &&
                         p.mouseY < oy + t.buildMainStitchTotalHeight - 1;
  if (t.buildDisplayBlock || state.buildAdjustingLeftWindowX || !overChart ||
      rt::view_get_visible(kViewInfoPage) || rt::view_get_visible(kViewSettingsPage) ||
      program().cursorInWindow != kViewWorkArea)
    return false;

  if (in.keySpace) {
    if (in.mouseLeftPressed) {
      // The press stores where in the chart it was grabbed, and the held frames put that point
      // back under the pointer. With the origin at 100 and a press at 300 the offset is 200;
      // moving to 340 sets the origin to 140.
      t.buildTopLeftXOffset = p.mouseX - ox;
      t.buildTopLeftYOffset = p.mouseY - oy;
    } else if (in.mouseLeftHeld) {
      t.buildMainStitchTopLeftX = p.mouseX - t.buildTopLeftXOffset;
      t.buildMainStitchTopLeftY = p.mouseY - t.buildTopLeftYOffset;
    }
    program().cursorHandFrame = in.mouseLeftHeld ? 1 : 0;
    change_cursor(kCursorGrab);
    // Returning false while Space is down, even with no button pressed, keeps a pan from marking
    // stitches.
    return false;
  }
  if (in.mouseMiddleHeld) {
    // The pressed frame only records the offset, in the same two fields as the Space pan; moving
    // starts on the next held frame.
    if (in.mouseMiddlePressed) {
      t.buildTopLeftXOffset = p.mouseX - ox;
      t.buildTopLeftYOffset = p.mouseY - oy;
    } else {
      t.buildMainStitchTopLeftX = p.mouseX - t.buildTopLeftXOffset;
      t.buildMainStitchTopLeftY = p.mouseY - t.buildTopLeftYOffset;
    }
    program().cursorHandFrame = 1;
    change_cursor(kCursorGrab);
    return false;
  }
  if (in.mouseRightReleased) {
    const double cs = t.buildCellSize;
    // The block's middle is 5 cells in, and half the view is taken off to centre it. With the
    // origin at 0, block column 40, 16-pixel cells and a view 800 wide, this is 640 + 80 - 400 =
    // 320. Rounding down gives whole pixels for the exact comparison below.
    const double jumpX = std::floor(ox + t.buildRecTopLeftXArray * cs + 5 * cs - view_get(2, kViewWorkArea) / 2);
    const double jumpY = std::floor(oy + t.buildRecTopLeftYArray * cs + 5 * cs - view_get(3, kViewWorkArea) / 2);
    if (view_get(0, kViewWorkArea) != jumpX || view_get(1, kViewWorkArea) != jumpY) {
      // Only the target and the request are stored; the view is not moved here. The block is
      // remembered so that its outline is drawn on later calls.
      t.buildLastRecTopLeftXArray = t.buildRecTopLeftXArray;
      t.buildLastRecTopLeftYArray = t.buildRecTopLeftYArray;
      state.buildViewTargetX = jumpX;
      state.buildViewTargetY = jumpY;
      state.buildJumpView = true;
    } else {
      // The view already stands exactly on the block, so this click toggles the block display
      // instead of jumping.
      build_toggle_display_block(t, ui, slot);
    }
    return false;
  }
  // Reached only with the pointer over the chart and no pan or right click in this frame.
  return true;
}

}  // namespace tavrin
