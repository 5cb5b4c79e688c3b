#pragma once
// The busy overlay's window: a 256 x 256 override-redirect window on a
// display connection of its own, with an empty input shape so that every
// click goes through to the window below, never focused, raised above the
// other windows with every frame. Used from one thread only.
//
// The window has a 32-bit ARGB visual when the server offers one and a
// compositing manager runs (it owns _NET_WM_CM_S<screen>); otherwise it is a
// window of the default visual whose bounding shape is the set of pixels at
// least half covered, drawn in their own colour.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "overlay/spinner_raster.hpp"
#include "overlay/x11_connection.hpp"

namespace tavrin::platform::overlay {

// The WM_CLASS class name of the overlay window.
inline constexpr const char* kOverlayWindowClass = "GMOverlaySpinnerWindowClass";

class OverlayWindow {
 public:
  OverlayWindow() = default;
  ~OverlayWindow() { destroy(); }
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  // Connects to $DISPLAY and creates the window, not yet mapped. False when
  // there is no display or the window cannot be made.
  bool create();
  bool created() const { return window_ != 0; }
  bool uses_argb_visual() const { return argb_; }

  // Screen position of the top-left corner of the target window's client
  // area (the X window itself). False when the handle names no window.
  bool client_origin(uint64_t target, int& x, int& y);

  // Puts the frame on screen with its top-left corner at (x, y).
  void show(const SpinnerFrame& frame, int x, int y);

  void destroy();

 private:
  void put_argb(const SpinnerFrame& frame);
  void put_shaped(const SpinnerFrame& frame);
  unsigned long grey_pixel(uint32_t grey) const;

  x11::Connection conn_;
  Window window_ = 0;
  Window root_ = 0;
  Colormap colormap_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  Visual* visual_ = nullptr;
  bool argb_ = false;
  bool shape_ = false;
  bool mapped_ = false;
  int lastX_ = 0, lastY_ = 0;
  std::vector<uint32_t> argbPixels_;
  std::vector<unsigned char> maskBits_;
  // The shaped window's pixel value for each grey level.
  std::vector<unsigned long> greys_;
};

}  // namespace tavrin::platform::overlay
