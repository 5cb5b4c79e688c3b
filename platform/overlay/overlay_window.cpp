/*
 * Puts spinner frames on screen through a click-through X window. create() opens the connection
 * and settles on one of two ways to draw, recorded in argb_: a 32-bit window that takes the
 * frame's words as they are, or a default-visual window cut to shape. show() follows that choice
 * for each frame, and destroy() needs it to know who owns the image's pixels. X errors arrive
 * late, so the public calls that send requests end in sync(), which reports and clears them.
 */
#include "overlay/overlay_window.hpp"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrin::platform::overlay {
namespace {

// Scales an 8-bit channel into the bits of a TrueColor mask.
unsigned long channel_bits(uint32_t value, unsigned long mask) {
  // A zero mask has no lowest set bit for the loop below to find.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  // Adding 127 rounds to the nearest step. With value 128 and mask 0xf800, shift is 11 and max 31:
  // 4095 / 255 gives 16, and 16 << 11 is 0x8000.
  return ((value * max + 127) / 255) << shift;
}

}  // namespace

bool OverlayWindow::create() {
  destroy();
  if (!conn_.open()) return false;
  Display* dpy = conn_.display();
  const int screen = DefaultScreen(dpy);
  root_ = RootWindow(dpy, screen);

  // Per-pixel alpha shows only through a compositing manager; without one an
  // ARGB window would show black where it is transparent.
  const std::string cmSelection = "_NET_WM_CM_S" + std::to_string(screen);
  const bool composited = XGetSelectionOwner(dpy, conn_.atom(cmSelection.c_str())) != None;
  XVisualInfo info{};
  // The exact masks matter because put_argb() copies the frame's A, R, G, B words without
  // converting them.
  argb_ = composited && XMatchVisualInfo(dpy, screen, 32, TrueColor, &info) != 0 && info.red_mask == 0xff0000 &&
          info.green_mask == 0xff00 && info.blue_mask == 0xff;
  int depth = DefaultDepth(dpy, screen);
  visual_ = DefaultVisual(dpy, screen);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.background_pixel = 0;
  attrs.border_pixel = 0;
  unsigned long mask = CWOverrideRedirect | CWBackPixel | CWBorderPixel;
  // A window whose visual differs from its parent's needs a colormap of that visual and a border
  // pixel of its own; inheriting either makes the server refuse it with BadMatch.
  if (argb_) {
    visual_ = info.visual;
    depth = 32;
    colormap_ = XCreateColormap(dpy, root_, visual_, AllocNone);
    attrs.colormap = colormap_;
    mask |= CWColormap;
  }
  window_ = XCreateWindow(dpy, root_, 0, 0, kFrameSize, kFrameSize, 0, depth, InputOutput, visual_, mask, &attrs);

  XClassHint classHint{};
  char name[] = "overlay_spinner";
  // The array takes its size from this literal, and memcpy copies exactly that many bytes with the
  // terminator, so the literal and kOverlayWindowClass must stay the same text.
  char cls[sizeof("GMOverlaySpinnerWindowClass")];
  std::memcpy(cls, kOverlayWindowClass, sizeof(cls));
  classHint.res_name = name;
  classHint.res_class = cls;
  XSetClassHint(dpy, window_, &classHint);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(dpy, window_, &hints);

  int eventBase = 0, errorBase = 0;
  shape_ = XShapeQueryExtension(dpy, &eventBase, &errorBase) != 0;
  // No input region at all: the pointer sees the windows below.
  if (shape_) XShapeCombineRectangles(dpy, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);

  gc_ = XCreateGC(dpy, window_, 0, nullptr);
  if (argb_) {
    argbPixels_.assign(static_cast<size_t>(kFrameSize) * kFrameSize, 0);
    image_ = XCreateImage(dpy, visual_, 32, ZPixmap, 0, reinterpret_cast<char*>(argbPixels_.data()), kFrameSize,
                          kFrameSize, 32, kFrameSize * 4);
    // The pixel words are in this machine's order; Xlib converts if needed.
    if (image_ != nullptr) image_->byte_order = LSBFirst;
  } else {
    image_ = XCreateImage(dpy, visual_, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, kFrameSize, kFrameSize,
                          32, 0);
    if (image_ != nullptr) {
      // The image was made without data so that Xlib could work out bytes_per_line first. The
      // buffer comes from calloc because XDestroyImage releases it with free.
      image_->data = static_cast<char*>(std::calloc(static_cast<size_t>(image_->bytes_per_line), kFrameSize));
      if (image_->data == nullptr) {
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
    maskBits_.assign(static_cast<size_t>((kFrameSize + 7) / 8) * kFrameSize, 0);
    greys_.resize(256);
    for (uint32_t g = 0; g < 256; ++g) greys_[g] = grey_pixel(g);
  }
  // XCreateWindow returns an id even if the server will refuse the request; the failure only shows
  // here, after the round trip.
  if (conn_.sync() != 0 || image_ == nullptr) {
    destroy();
    return false;
  }
  return true;
}

bool OverlayWindow::client_origin(uint64_t target, int& x, int& y) {
  const Window w = x11::window_from_handle(target);
  if (!conn_.alive() || w == 0) return false;
  Window child = 0;
  const Bool same = XTranslateCoordinates(conn_.display(), w, root_, 0, 0, &x, &y, &child);
  // A target that no longer exists shows up as an X error in sync(); same is False when it lies on
  // another screen than root_.
  return conn_.sync() == 0 && same;
}

unsigned long OverlayWindow::grey_pixel(uint32_t grey) const {
  // Visuals without channel masks get only black and white, split at 128.
  if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    Display* dpy = conn_.display();
    return grey >= 128 ? WhitePixel(dpy, DefaultScreen(dpy)) : BlackPixel(dpy, DefaultScreen(dpy));
  }
  return channel_bits(grey, visual_->red_mask) | channel_bits(grey, visual_->green_mask) |
         channel_bits(grey, visual_->blue_mask);
}

void OverlayWindow::put_argb(const SpinnerFrame& frame) {
  // image_ points into argbPixels_, so the vector is overwritten in place and must not be
  // reallocated while the image exists.
  std::copy_n(frame.pixels(), argbPixels_.size(), argbPixels_.begin());
  XPutImage(conn_.display(), window_, gc_, image_, 0, 0, 0, 0, kFrameSize, kFrameSize);
}

void OverlayWindow::put_shaped(const SpinnerFrame& frame) {
  // Without per-pixel alpha the window shows the pixels that are at least
  // half covered, in their own colour.
  std::fill(maskBits_.begin(), maskBits_.end(), 0);
  const int rowBytes = (kFrameSize + 7) / 8;
  // 32-bit pixels in this machine's order are written straight into the
  // rows; any other layout goes through Xlib's pixel writer.
  const bool words = image_->bits_per_pixel == 32 &&
                     image_->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
  for (int y = 0; y < kFrameSize; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image_->data + static_cast<ptrdiff_t>(y) * image_->bytes_per_line);
    for (int x = 0; x < kFrameSize; ++x) {
      const uint32_t p = frame.pixel(x, y);
      const uint32_t a = p >> 24;
      // Undoes the premultiplication, rounding to nearest: alpha 128 with stored grey 64 gives
      // (16320 + 64) / 128 = 128. The low byte is enough because draw() writes the same value to
      // R, G and B; alpha 0 must not reach the division.
      const uint32_t grey = a == 0 ? 0 : std::min<uint32_t>(255, ((p & 0xff) * 255 + a / 2) / a);
      if (words)
        row[x] = static_cast<uint32_t>(greys_[grey]);
      else
        XPutPixel(image_, x, y, greys_[grey]);
      // XCreateBitmapFromData expects the leftmost pixel in the lowest bit: x = 10 is bit 2 of
      // byte 1.
      if (a >= 128) maskBits_[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<unsigned char>(1u << (x % 8));
    }
  }
  Display* dpy = conn_.display();
  // The shape goes first because the server clips drawing to it; pixels sent before it grew would
  // be lost.
  if (shape_) {
    Pixmap bits = XCreateBitmapFromData(dpy, window_, reinterpret_cast<const char*>(maskBits_.data()), kFrameSize,
                                        kFrameSize);
    XShapeCombineMask(dpy, window_, ShapeBounding, 0, 0, bits, ShapeSet);
    XFreePixmap(dpy, bits);
  }
  XPutImage(dpy, window_, gc_, image_, 0, 0, 0, 0, kFrameSize, kFrameSize);
}

void OverlayWindow::show(const SpinnerFrame& frame, int x, int y) {
  if (window_ == 0 || !conn_.alive()) return;
  Display* dpy = conn_.display();
  // An unmapped window is moved in any case, since lastX_ and lastY_ may stem from an earlier
  // window. The move precedes mapping so that it appears in place, and drawing follows, as an
  // unmapped window keeps no pixels.
  if (!mapped_ || x != lastX_ || y != lastY_) {
    XMoveWindow(dpy, window_, x, y);
    lastX_ = x;
    lastY_ = y;
  }
  if (!mapped_) {
    XMapRaised(dpy, window_);
    mapped_ = true;
  } else {
    XRaiseWindow(dpy, window_);
  }
  if (argb_) {
    put_argb(frame);
  } else {
    put_shaped(frame);
  }
  conn_.sync();
}

// Works after a half-finished create() and when called twice, as each resource is tested first and
// reset at the end.
void OverlayWindow::destroy() {
  if (conn_.is_open()) {
    Display* dpy = conn_.display();
    if (image_ != nullptr) {
      if (argb_) image_->data = nullptr;  // the pixels belong to argbPixels_
      XDestroyImage(image_);
    }
    if (gc_ != nullptr) XFreeGC(dpy, gc_);
    if (window_ != 0) XDestroyWindow(dpy, window_);
    if (colormap_ != 0) XFreeColormap(dpy, colormap_);
    conn_.sync();
  }
  conn_.close();
  image_ = nullptr;
  gc_ = nullptr;
  window_ = 0;
  colormap_ = 0;
  mapped_ = false;
  argb_ = false;
}

}  // namespace tavrin::platform::overlay
