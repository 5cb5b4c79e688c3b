// The busy overlay through the library's C interface: its flags without a
// display, and its window on a private X server.
#include <gtest/gtest.h>
// Xlib after the test framework: its macros clash with names in it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "api/os.h"
#include "extension/os/helpers.hpp"
#include "support/xvfb.hpp"
#include "overlay/overlay_window.hpp"
#include "overlay/spinner_raster.hpp"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;
namespace overlay = platform::overlay;

class OverlayHeadless : public testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    OverlayConfigure(8, 6, 24, 2, 240, 0);
  }
  void TearDown() override { OverlayStop(); }
};

TEST_F(OverlayHeadless, FlagsFollowStartAndStop) {
  EXPECT_EQ(OverlayIsRunning(), 0);
  EXPECT_EQ(OverlayStop(), 1);  // nothing runs: nothing to do
  EXPECT_EQ(OverlayStart("0000000001A00005", 10, 20), 1);
  EXPECT_EQ(OverlayIsRunning(), 1);
  EXPECT_EQ(OverlayStart("0000000001A00005", 10, 20), 0);
  EXPECT_EQ(OverlaySetRegion(30, 40), 1);
  EXPECT_EQ(OverlayConfigure(1, 0, 0, -3, 240, -5), 1);
  EXPECT_EQ(OverlayIsRunning(), 1);
  EXPECT_EQ(OverlayStop(), 1);
  // The thread ends within the stop wait, so the flag is clear on return.
  EXPECT_EQ(OverlayIsRunning(), 0);
  EXPECT_EQ(OverlayStop(), 1);
  // And it starts again after a stop.
  EXPECT_EQ(OverlayStart("0000000001A00005", 10, 20), 1);
  EXPECT_EQ(OverlayStop(), 1);
  EXPECT_EQ(OverlayIsRunning(), 0);
}

TEST_F(OverlayHeadless, HandlesThatNameNoWindowStillRun) {
  for (const char* handle : {"0", "zz", "", static_cast<const char*>(nullptr), "FFFFFFFFFFFFFFFFFF"}) {
    SCOPED_TRACE(handle == nullptr ? "null" : handle);
    EXPECT_EQ(OverlayStart(handle, 1, 2), 1);
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(OverlayIsRunning(), 1);
    EXPECT_EQ(OverlayStop(), 1);
    EXPECT_EQ(OverlayIsRunning(), 0);
  }
}

// The overlay window on a private server, found by its class name.
Window find_overlay(Display* dpy) {
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy, root, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XClassHint hint{};
      if (XGetClassHint(dpy, children[i], &hint) != 0) {
        if (std::string(hint.res_class) == overlay::kOverlayWindowClass) found = children[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool is_viewable(Display* dpy, Window w) {
  XWindowAttributes a{};
  return w != 0 && XGetWindowAttributes(dpy, w, &a) != 0 && a.map_state == IsViewable;
}

struct Screenshot {
  XImage* image = nullptr;
  explicit Screenshot(Display* dpy) {
    XSync(dpy, False);
    image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, 640, 480, AllPlanes, ZPixmap);
  }
  ~Screenshot() {
    if (image != nullptr) XDestroyImage(image);
  }
  uint32_t rgb(int x, int y) const { return static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff; }
};

constexpr uint32_t kBlue = 0x2040c0;

// What the screen shows of a frame pixel over the blue window without a
// compositing manager: the pixels at least half covered, in their own grey.
uint32_t over_blue(uint32_t p) {
  const uint32_t a = p >> 24, v = p & 0xff;
  auto channel = [&](uint32_t dst) {
    if (a < 128) return dst;
    return std::min<uint32_t>(255, (v * 255 + a / 2) / a);
  };
  return channel(0x20) << 16 | channel(0x40) << 8 | channel(0xc0);
}

bool channels_near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
      return false;
  }
  return true;
}

// True when the 256 x 256 area with top-left (x0, y0) shows the frame over
// the blue window.
bool shows_frame(Display* dpy, const overlay::SpinnerFrame& frame, int x0, int y0, std::string* why) {
  Screenshot shot(dpy);
  if (shot.image == nullptr) return false;
  for (int y = 0; y < overlay::kFrameSize; ++y) {
    for (int x = 0; x < overlay::kFrameSize; ++x) {
      const uint32_t want = over_blue(frame.pixel(x, y));
      const uint32_t got = shot.rgb(x0 + x, y0 + y);
      if (!channels_near(got, want, 2)) {
        if (why != nullptr) {
          char text[128];
          std::snprintf(text, sizeof(text), "screen (%d, %d) is %06x, expected %06x", x0 + x, y0 + y, got, want);
          *why = text;
        }
        return false;
      }
    }
  }
  return true;
}

// Parameter: whether a compositing manager runs (the test owns its
// selection, standing in for one).
class OverlayOnServer : public testing::TestWithParam<bool> {
 protected:
  void TearDown() override { OverlayStop(); }
};

// The overlay window's own pixels (premultiplied ARGB) equal the frame.
bool window_holds_frame(Display* dpy, Window win, const overlay::SpinnerFrame& frame, std::string* why) {
  XSync(dpy, False);
  XImage* image = XGetImage(dpy, win, 0, 0, overlay::kFrameSize, overlay::kFrameSize, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool same = true;
  for (int y = 0; y < overlay::kFrameSize && same; ++y) {
    for (int x = 0; x < overlay::kFrameSize && same; ++x) {
      const auto got = static_cast<uint32_t>(XGetPixel(image, x, y));
      if (got != frame.pixel(x, y)) {
        char text[128];
        std::snprintf(text, sizeof(text), "window pixel (%d, %d) is %08x, expected %08x", x, y, got, frame.pixel(x, y));
        *why = text;
        same = false;
      }
    }
  }
  XDestroyImage(image);
  return same;
}

TEST_P(OverlayOnServer, DrawsTheSpinnerOverTheWindowAtItsCentre) {
  TAVRIN_START_XVFB(server);
  TestDisplay test;
  ASSERT_NE(test.dpy(), nullptr);
  const bool composited = GetParam();
  if (composited) {
    const Window owner = XCreateSimpleWindow(test.dpy(), test.root(), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(test.dpy(), XInternAtom(test.dpy(), "_NET_WM_CM_S0", False), owner, CurrentTime);
  }
  const Window main = test.window(50, 60, 500, 400, kBlue);
  const std::string handle = TestDisplay::handle_text(main);
  // A still spinner: 0 degrees per second keeps every frame at angle 0.
  OverlayConfigure(8, 6, 24, 2, 0, 0);
  ASSERT_EQ(OverlayStart(handle.c_str(), 200.4, 149.5), 1);
  // Second start: refused, the spinner keeps its first centre.
  EXPECT_EQ(OverlayStart(handle.c_str(), 10, 10), 0);

  overlay::SpinnerFrame frame;
  frame.draw(overlay::bound_look({8, 6, 24, 2, 0}), 0);
  Window win = 0;
  ASSERT_TRUE(eventually([&] { return is_viewable(test.dpy(), win = find_overlay(test.dpy())); }));
  XWindowAttributes attrs{};
  ASSERT_NE(XGetWindowAttributes(test.dpy(), win, &attrs), 0);
  EXPECT_EQ(attrs.depth, composited ? 32 : 24);

  // Centre = client origin (50, 60) + (round(200.4), round(149.5)) = (250, 210).
  std::string why;
  auto placed = [&](const overlay::SpinnerFrame& f, int cx, int cy) {
    return eventually([&] {
      XWindowAttributes a{};
      if (XGetWindowAttributes(test.dpy(), win, &a) == 0 || a.x != cx - 128 || a.y != cy - 128) {
        why = "window at " + std::to_string(a.x) + ", " + std::to_string(a.y);
        return false;
      }
      return composited ? window_holds_frame(test.dpy(), win, f, &why)
                        : shows_frame(test.dpy(), f, cx - 128, cy - 128, &why);
    });
  };
  EXPECT_TRUE(placed(frame, 250, 210)) << why;

  // The window is override-redirect, takes no input and stays above the
  // main window even after that is raised.
  EXPECT_TRUE(attrs.override_redirect);
  int count = -1, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(test.dpy(), win, ShapeInput, &count, &ordering);
  EXPECT_EQ(count, 0);
  if (rects != nullptr) XFree(rects);
  XRaiseWindow(test.dpy(), main);
  XSync(test.dpy(), False);
  EXPECT_TRUE(eventually([&] {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(test.dpy(), test.root(), &root, &parent, &children, &n);
    const bool top = n > 0 && children[n - 1] == win;
    if (children != nullptr) XFree(children);
    return top;
  }));

  // A new centre and a new look apply from the next frame.
  EXPECT_EQ(OverlaySetRegion(200, 200), 1);
  EXPECT_EQ(OverlayConfigure(2, 10, 50, 0, 0, 20), 1);
  overlay::SpinnerFrame second;
  second.draw(overlay::bound_look({2, 10, 50, 0, 20}), 0);
  EXPECT_TRUE(placed(second, 250, 260)) << why;

  // The spinner follows the main window when that moves.
  XMoveWindow(test.dpy(), main, 80, 70);
  XSync(test.dpy(), False);
  EXPECT_TRUE(placed(second, 280, 270)) << why;

  EXPECT_EQ(OverlayStop(), 1);
  EXPECT_EQ(OverlayIsRunning(), 0);
  EXPECT_EQ(find_overlay(test.dpy()), 0u);
}

TEST_F(OverlayHeadless, ClosedMainWindowOnAServerSkipsFrames) {
  TAVRIN_START_XVFB(server);
  TestDisplay test;
  ASSERT_NE(test.dpy(), nullptr);
  const Window main = test.window(0, 0, 300, 300, kBlue);
  const std::string handle = TestDisplay::handle_text(main);
  XDestroyWindow(test.dpy(), main);
  XSync(test.dpy(), False);
  ASSERT_EQ(OverlayStart(handle.c_str(), 100, 100), 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(OverlayIsRunning(), 1);
  const Window win = find_overlay(test.dpy());
  EXPECT_FALSE(is_viewable(test.dpy(), win));
  EXPECT_EQ(OverlayStop(), 1);
  EXPECT_EQ(OverlayIsRunning(), 0);
}

TEST_F(OverlayHeadless, LostServerEndsNothing) {
  TAVRIN_START_XVFB(server);
  std::string handle;
  {
    TestDisplay test;
    ASSERT_NE(test.dpy(), nullptr);
    handle = TestDisplay::handle_text(test.window(0, 0, 300, 300, kBlue));
    ASSERT_EQ(OverlayStart(handle.c_str(), 100, 100), 1);
    EXPECT_EQ(IsWindowMinimized(handle.c_str()), 0);  // opens the shared connection
    ASSERT_TRUE(eventually([&] { return is_viewable(test.dpy(), find_overlay(test.dpy())); }));
  }
  server.kill_server();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(IsWindowMinimized(handle.c_str()), -1);
  EXPECT_EQ(OverlayIsRunning(), 1);
  EXPECT_EQ(OverlayStop(), 1);
  EXPECT_EQ(OverlayIsRunning(), 0);
}

INSTANTIATE_TEST_SUITE_P(Compositing, OverlayOnServer, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Composited") : std::string("Plain");
                         });

}  // namespace
}  // namespace tavrin::test
