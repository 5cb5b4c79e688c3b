#pragma once
// The image tab's tool palette buttons.
#include <array>
#include <string>

namespace tavrin {

struct ImageRecords;

// The sprite of the palette pictures: per tool a "Cream" frame f and a "Teal"
// frame f + 1; the last frame is the highlight.
inline constexpr const char* kToolPaletteSprite = "spr_tool_palette";
// Frames a button rests under the pointer before its tooltip shows.
inline constexpr double kPaintButtonInfoFrames = 20;

struct PaintButtonResult {
  bool hovered = false;
  std::string text;  // the tooltip once the pointer has rested long enough, else ""
  bool chosen = false;  // a click chose the button's tool in this call
};

// Draws one palette button of the active tab (frame of the sheet, top-left at
// (x, y)), dimmed while disabled; a click selects the tool through its setter
// (Add Text's only puts down what floats: the caller opens its dialog).
PaintButtonResult image_draw_paint_button(const ImageRecords& r, int frame, double x, double y, int toolId, bool clicked,
                                          const std::string& tooltip, bool disabled);

// The fourteen buttons in the order they are drawn: tool, frame pair and
// place from the palette origin.
struct PaletteButton {
  int toolId, framePair, dx, dy;
};
inline constexpr int kPaletteButtons = 14;
extern const std::array<PaletteButton, kPaletteButtons> kPaletteLayout;

// Draws the palette of the active tab with its origin at (x0, y0) for the
// scheme (0 "Cream", 1 "Teal"): each button's frame is its pair (the rectangle
// and circle 4 further in mode 1) plus the scheme. Buttons are disabled while
// the main layer is wider or taller than 500 stitches.
std::array<PaintButtonResult, kPaletteButtons> image_draw_tool_palette(
    const ImageRecords& r, double x0, double y0, int scheme, bool clicked,
    const std::array<std::string, kPaletteButtons>& tooltips);

}  // namespace tavrin
