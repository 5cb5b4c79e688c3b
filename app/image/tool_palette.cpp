/*
 * Draws the image tab's tool buttons and passes a click on one to that tool's setter. The palette
 * function walks a fixed layout, works out each button's frame and leaves drawing, pointer test
 * and click to the single-button function. What lasts between calls lives in the tab: the current
 * and previous tool, and a tooltip countdown per sheet frame. The countdowns move only when a
 * button is drawn, so tooltips depend on repeated drawing.
 */
#include "image/tool_palette.hpp"

#include "image/edit/image_tools.hpp"
#include "image/image_records.hpp"
#include "image/image_state.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "rt/game.hpp"
#include "rt/gfx_colour.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/input.hpp"
#include "ui/cursor.hpp"

namespace tavrin {

namespace {

// A new palette button needs a case here; without one a click would record the previous tool but
// select nothing.
void select_tool(const ImageRecords& r, int toolId) {
  switch (toolId) {
    case kToolReplaceColour: return set_image_tool_type_replace(r);
    case kToolLine: return set_image_tool_type_line(r);
    case kToolPencil: return set_image_tool_type_pencil(r);
    case kToolMagnifier: return set_image_tool_type_magnifying_glass(r);
    case kToolDeconfetti: return set_image_tool_type_deconfetti(r);
    case kToolSelect: return set_image_tool_type_select(r);
    case kToolMagicWand: return set_image_tool_type_magic_wand(r);
    case kToolFill: return set_image_tool_type_bucket(r);
    case kToolDropper: return set_image_tool_type_dropper(r);
    case kToolGrab: return set_image_tool_type_grab(r);
    case kToolEraser: return set_image_tool_type_eraser(r);
    case kToolRectangle: return set_image_tool_type_rectangle(r);
    case kToolCircle: return set_image_tool_type_circle(r);
    case kToolAddText: return set_image_tool_type_add_text(r);
    default: return;
  }
}

}  // namespace

// Pairs are even, as the scheme adds 0 or 1. Frames 30 to 33 must stay free for the rectangle and
// circle in mode 1.
const std::array<PaletteButton, kPaletteButtons> kPaletteLayout{{
    {kToolPencil, 6, 16, 31},    {kToolLine, 2, 50, 31},         {kToolRectangle, 26, 16, 65},
    {kToolCircle, 28, 50, 65},   {kToolMagicWand, 16, 16, 99},   {kToolSelect, 14, 50, 99},
    {kToolFill, 8, 16, 133},     {kToolReplaceColour, 0, 50, 133}, {kToolDropper, 4, 16, 167},
    {kToolMagnifier, 24, 50, 167}, {kToolAddText, 34, 16, 201},  {kToolDeconfetti, 36, 50, 201},
    {kToolEraser, 22, 50, 235},  {kToolGrab, 10, 16, 235},
}};

std::array<PaintButtonResult, kPaletteButtons> image_draw_tool_palette(
    const ImageRecords& r, double x0, double y0, int scheme, bool clicked,
    const std::array<std::string, kPaletteButtons>& tooltips) {
  const ImageTab& tab = r.tab;
  const bool disabled =
      tab.imageMainStitchWidth > kMaxSubLayerStitches || tab.imageMainStitchHeight > kMaxSubLayerStitches;
  std::array<PaintButtonResult, kPaletteButtons> results;
  for (size_t i = 0; i < kPaletteLayout.size(); ++i) {
    const PaletteButton& b = kPaletteLayout[i];
    int pair = b.framePair;
    // The circle in mode 1 with scheme 1 gets 28 + 4 + 1 = 33.
    if (b.toolId == kToolRectangle) pair += 4 * static_cast<int>(tab.imageToolTypeRectangleMode);
    if (b.toolId == kToolCircle) pair += 4 * static_cast<int>(tab.imageToolTypeCircleMode);
    results[i] = image_draw_paint_button(r, pair + scheme, x0 + b.dx, y0 + b.dy, b.toolId, clicked, tooltips[i], disabled);
  }
  return results;
}

PaintButtonResult image_draw_paint_button(const ImageRecords& r, int frame, double x, double y, int toolId,
                                          bool clicked, const std::string& tooltip, bool disabled) {
  ImageTab& tab = r.tab;
  const rt::Sprite sheet = rt::sprite_find(kToolPaletteSprite);
  const double alpha = rt::draw_get_alpha();
  rt::draw_sprite_ext(sheet, frame, x, y, 1, 1, 0, rt::c_white, (disabled ? 0.5 : 1) * alpha);
  // Without its game data the sheet's own size and layout stand in.
  const bool loaded = rt::sprite_exists(sheet);
  const double w = loaded ? rt::sprite_get_width(sheet) : 32, h = loaded ? rt::sprite_get_height(sheet) : 32;
  const int highlight = loaded ? rt::sprite_get_number(sheet) - 1 : 38;
  // A negative frame would turn into a huge index once cast to size_t.
  if (frame < 0) frame = 0;
  auto& timers = tab.imagePaintButtonInfoTimer;
  if (static_cast<size_t>(frame) >= timers.size()) timers.resize(static_cast<size_t>(frame) + 1, kPaintButtonInfoFrames);
  // Taken after the resize, which may move the elements. The timers must not grow while this
  // reference is in use, and that includes the setter run by a click.
  double& countdown = timers[static_cast<size_t>(frame)];

  const double mx = rt::mouse_x(), my = rt::mouse_y();
  const bool hovered =
      mx >= x && mx <= x + w && my >= y && my <= y + h && program().cursorInWindow == 1 && !disabled;
  if (hovered) {
    change_cursor(kCursorHand);
    if (clicked) {
      // Stored before the setter runs, since that may change the current tool.
      tab.imagePrevToolTypeIndex = tab.imageToolTypeIndex;
      select_tool(r, toolId);
      countdown = kPaintButtonInfoFrames;
    }
    rt::draw_sprite_ext(sheet, highlight, x, y, 1, 1, 0, rt::c_white, 0.25 * alpha);
    // With a count of 20, twenty hovered calls return no text and the next one returns the
    // tooltip. A click starts the count again.
    if (countdown > 0) {
      countdown -= 1;
      rt::frame_keep_drawing();  // the tooltip shows when the count ends
      return {true, "", clicked};
    }
    return {true, tooltip, clicked};
  }
  // Leaving an enabled button refills its count; a disabled one keeps its count and shows no
  // highlight, even for the current tool.
  if (!disabled) {
    if (tab.imageToolTypeIndex == toolId) rt::draw_sprite_ext(sheet, highlight, x, y, 1, 1, 0, rt::c_white, 0.25 * alpha);
    countdown = kPaintButtonInfoFrames;
  }
  return {false, "", false};
}

}  // namespace tavrin
