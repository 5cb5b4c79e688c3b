#pragma once
// The spinner picture: rotated rectangles, anti-aliased by exact pixel
// coverage, composited source-over into a premultiplied ARGB frame.
#include <atomic>
#include <cstdint>
#include <vector>

namespace tavrin::platform::overlay {

inline constexpr int kFrameSize = 256;

// The spinner's look as configured; bounded when drawn (see draw_spinner).
struct SpinnerLook {
  double spokeCount = 8;
  double spokeWidth = 6;
  double spokeLength = 24;
  double outlineWidth = 2;
  double innerRadius = 0;
};

// The values a frame is drawn with, after bounding.
struct SpokeGeometry {
  int64_t count;  // at least 2
  double width;   // W >= 1
  double length;  // L >= 1
  double outline; // O >= 0
  double inner;   // R >= 0
};

// n = max(2, round(count)), W = max(width, 1), L = max(length, 1),
// O = max(outline, 0), R = max(inner radius, 0). NaN counts as the lower
// bound; lengths are capped at 4096 (any longer shape covers the same part
// of the 256-pixel frame) and the count at 2^31 - 1.
SpokeGeometry bound_look(const SpinnerLook& look);

// A frame of kFrameSize x kFrameSize premultiplied ARGB pixels, rows top to
// bottom, each pixel A << 24 | R << 16 | G << 8 | B.
class SpinnerFrame {
 public:
  SpinnerFrame();
  const uint32_t* pixels() const { return pixels_.data(); }
  uint32_t pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * kFrameSize + x]; }

  // Clears the frame and draws the spokes: spoke i turns by
  // i * 360 / n + angle degrees (clockwise on screen) about the frame centre
  // (128, 128); in its own axes it is the outline rectangle
  // [-(W + 2O)/2, (W + 2O)/2] x [R - O, R + L + O] in opaque black (when
  // O > 0), then [-W/2, W/2] x [R, R + L] in opaque white. Pixel (x, y) is the
  // square [x, x+1] x [y, y+1]; its coverage by a shape is the exact area of
  // their intersection. Drawing ends early, leaving a partial frame, once
  // `cancel` becomes true (checked between spokes).
  void draw(const SpokeGeometry& g, double angleDegrees, const std::atomic<bool>* cancel = nullptr);

 private:
  // Source-over of an opaque grey (0 black, 1 white) with the given coverage.
  void fill_rect(double cx, double cy, double cosA, double sinA, double x0, double y0, double x1, double y1,
                 float grey);
  std::vector<float> alpha_;  // coverage so far, 0..1
  std::vector<float> grey_;   // premultiplied grey, 0..alpha
  std::vector<uint32_t> pixels_;
};

}  // namespace tavrin::platform::overlay
