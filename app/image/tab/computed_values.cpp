/*
 * Works out display and drag values for the image tab from the arguments alone, keeping no state
 * between calls. The two zoom slider functions are inverses of each other over the same track
 * constants, so a change to the scale in one must be made in the other. The rest pick a value by
 * condition or order the two ends of a drag.
 */
#include "image/tab/computed_values.hpp"

#include <cmath>

#include "rt/math.hpp"

namespace tavrin {

double zoom_for_knob(double knobY, double minZoom) {
  // t runs from 0 at the bottom to 1 at the top: with a minimum of 1, knob 74.5 gives t = 0.5 and
  // zoom 10. The knob is not clamped here.
  const double t = (kZoomTrackBottom - knobY) / kZoomTrackLength;
  return minZoom * std::pow(kZoomSliderMax / minZoom, t);
}

double knob_for_zoom(double zoom, double minZoom) {
  // ln(100 / min) is 0 or undefined for these: there is no scale to place
  // the knob on.
  if (!(minZoom > 0) || minZoom >= kZoomSliderMax || !(zoom > 0)) return kZoomTrackBottom;
  const double t = std::log(zoom / minZoom) / std::log(kZoomSliderMax / minZoom);
  return kZoomTrackBottom - rt::clamp(t, 0, 1) * kZoomTrackLength;
}

double colour_count_shown(bool editColorsOpen, double centroids, double uniqueColours) {
  return editColorsOpen ? centroids : uniqueColours;
}

std::array<double, 2> size_shown(bool capturePreview, double gridColumns, double gridRows, double width,
                                 double height) {
  if (capturePreview) return {gridColumns, gridRows};
  return {width, height};
}

double collapse_button_alpha(bool panelOpen, bool previewOpen) { return panelOpen && !previewOpen ? 0.5 : 1; }

double corner_ornament_offset(bool updating, bool panelOpen, bool dialogOpen, double toastTimer, bool notesShown,
                              double viewHeight) {
  // An idle toast timer is -1 or less; 0 still counts as showing.
  if (updating || panelOpen || dialogOpen || toastTimer > -1) return 15;
  return notesShown ? viewHeight - 15 : 48;
}

double toolbar_right_edge(bool collapsed, double viewX, double viewWidth) {
  return collapsed ? viewX + viewWidth : viewX + 498;
}

double hand_cursor_frame(bool resizeCanvasOpen, bool left, bool middle, bool right, bool allowGrab) {
  if (resizeCanvasOpen) return left || middle || right ? 1 : 0;
  return (left || middle) && allowGrab ? 1 : 0;
}

double zoom_about(double anchor, double origin, double oldZoom, double newZoom) {
  // With anchor 100, origin 40 and zoom going from 2 to 4, the distance 60 becomes 120 and the
  // origin -20. The old zoom must not be 0.
  return anchor - (anchor - origin) / oldZoom * newZoom;
}

std::array<double, 2> crop_drag_edges(double origin, double gridLine) {
  if (gridLine > origin) return {origin, gridLine - 1};
  return {gridLine, origin};
}

std::array<double, 2> capture_drag_edges(double origin, double pointerCell, double fixed) {
  const double corner = rt::eq(fixed, -1) ? pointerCell : fixed;
  return {rt::min(origin, corner), rt::max(origin, corner)};
}

}  // namespace tavrin
