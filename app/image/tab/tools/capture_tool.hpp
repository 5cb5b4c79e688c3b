#pragma once
// The capture tool (tool 13): the rectangle on the picture (states 0-3) and
// the edits of the captured grid (state 4).
namespace tavrin {

struct CaptureRecords;
struct CatalogueState;
struct ColourPickerState;
struct ColourSchemeState;
struct FrameInput;
struct SettingsState;
struct UiState;

void image_capture_rectangle_tool(const CaptureRecords& r, const ColourSchemeState& schemes,
                                  const SettingsState& settings, FrameInput& in);
// DMC mode opens the colour picker (or My Stash) for the cell under the
// pointer; back-stitch mode asks through the message box.
void image_capture_grid_tool(const CaptureRecords& r, ColourPickerState& picker, UiState& ui,
                             const CatalogueState& catalogue, const ColourSchemeState& schemes,
                             const SettingsState& settings, FrameInput& in);

// Which side of the pointer the size box takes while a corner is dragged:
// left of it (x 1) when the dragged column lies left of the origin, above it
// (y 1) when the row lies above, except within 32 pixels of the view's top
// (then below) and, dragging down, of its bottom (then above).
struct CaptureBoxFlip {
  double x, y;
};
CaptureBoxFlip capture_box_flip(bool leftOfOrigin, bool aboveOrigin, double mouseY, double viewY, double viewH);

// Frames of a still right-button hold before the question to delete every
// highlighted back stitch: it comes on the 31st held frame after the press.
inline constexpr double kCaptureHoldFrames = 30;

}  // namespace tavrin
