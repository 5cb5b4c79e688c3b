#pragma once
// Reading a real window's pixels in X tests: a pixel as 0xRRGGBB, a colour
// of the program (0xBBGGRR) in that form, and the image saved as a PNG for a
// person to look at. Include after the project's headers (X11's macros).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/loop.hpp"

namespace tavrin::test {

inline unsigned long rgb(XImage* image, double x, double y) {
  return XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF;
}

inline unsigned long as_rgb(double bgr) {
  const auto v = static_cast<unsigned long>(bgr);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

inline void save_window_image(XImage* image, int w, int h, const std::string& path) {
  rt::Buffer b = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = rgb(image, x, y);
      const uint32_t rgba = static_cast<uint32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)) | 0xFF000000u;
      rt::buffer_poke_integer(b, (int64_t{y} * w + x) * 4, rt::buffer_u32, rgba);
    }
  rt::Surface s = rt::surface_create(w, h);
  rt::buffer_set_surface(b, s, 0);
  rt::surface_save(s, path);
  rt::surface_free(s);
  rt::buffer_delete(b);
}

// Steps frames until a grab of the whole window satisfies ready, then returns
// it; after about two seconds it returns whatever is shown.
template <class Ready>
XImage* grab_when_true(Display* x, Window win, int w, int h, Ready ready) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    rt::game_step(1);
    XImage* image = XGetImage(x, win, 0, 0, w, h, AllPlanes, ZPixmap);
    if (image != nullptr && ready(image)) return image;
    if (image != nullptr) XDestroyImage(image);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return XGetImage(x, win, 0, 0, w, h, AllPlanes, ZPixmap);
}

// The same, until the window shows the wanted pixel at (px, py).
inline XImage* grab_when(Display* x, Window win, int w, int h, double px, double py, unsigned long want) {
  return grab_when_true(x, win, w, h, [&](XImage* image) { return rgb(image, px, py) == want; });
}

}  // namespace tavrin::test
