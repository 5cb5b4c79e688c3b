#pragma once
// Values the image tab controller chooses between by a condition: the zoom
// slider's scale, the colour count and size shown, the corner ornament's
// place, the collapse button's alpha, the toolbar's right edge, the hand
// cursor's frame and the crop and capture drag rectangles. Pure functions.
#include <array>

namespace tavrin {

// The zoom slider's track in view 0: knob y 37 is the zoom maximum, 112 the
// minimum.
inline constexpr double kZoomTrackTop = 37, kZoomTrackBottom = 112, kZoomTrackLength = 75;
inline constexpr double kZoomSliderMax = 100;

// The zoom at knob y on the exponential scale min .. 100.
double zoom_for_knob(double knobY, double minZoom);
// The knob y that shows the zoom; a zoom outside the range puts it at the
// track's end, and a minimum at or outside 0 .. 100 (no scale) at the bottom.
double knob_for_zoom(double zoom, double minZoom);

// The count in "Colors detected: ": the Edit Colors palette's size while
// that panel is open, else the picture's distinct colours.
double colour_count_shown(bool editColorsOpen, double centroids, double uniqueColours);
// Width and height shown: the capture grid while its preview is on, else the
// chart.
std::array<double, 2> size_shown(bool capturePreview, double gridColumns, double gridRows, double width,
                                 double height);
// The collapse button's alpha: half while a panel other than Preview is open.
double collapse_button_alpha(bool panelOpen, bool previewOpen);
// The corner ornament's offset below the work area's top: tight (15) while an
// update, panel, dialog or toast shows, at the bottom while the release notes
// show, else below the toolbar (48).
double corner_ornament_offset(bool updating, bool panelOpen, bool dialogOpen, double toastTimer, bool notesShown,
                              double viewHeight);
// The toolbar's right edge: the work area's while the top strip is collapsed.
double toolbar_right_edge(bool collapsed, double viewX, double viewWidth);
// The hand cursor's frame: 1 closed, 0 open.
double hand_cursor_frame(bool resizeCanvasOpen, bool left, bool middle, bool right, bool allowGrab);
// A preview zoom's new origin keeping the anchor in place.
double zoom_about(double anchor, double origin, double oldZoom, double newZoom);

// The crop rectangle dragged from the origin cell with the pointer nearest
// grid line g: [start, end], inclusive cells.
std::array<double, 2> crop_drag_edges(double origin, double gridLine);
// The capture rectangle's edges along one axis: the fixed edge (-1 none)
// overrides the pointer's cell.
std::array<double, 2> capture_drag_edges(double origin, double pointerCell, double fixed);

}  // namespace tavrin
