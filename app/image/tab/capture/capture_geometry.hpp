#pragma once
// Where the capture rectangle lies on screen.
namespace tavrin {

struct ImageTab;

// Corners of the capture rectangle's outline, its end pixel included.
struct CaptureFrame {
  double x1, y1, x2, y2;
};
CaptureFrame capture_rectangle_on_screen(const ImageTab& t);

}  // namespace tavrin
