// Reading window handle text, and whether a window is minimised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "api/os.h"
#include "support/xvfb.hpp"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include "os/main_window.hpp"

namespace tavrin::test {
namespace {

// Reading stops at the first character that is not a hex digit, so "0x" still gives 0 from its
// zero, while a text with no digit after the blanks gives no value. The limit is on the value and
// not on the length: twenty digits with leading zeros give 1, but 10000000000000000 is 2^64 and
// does not fit.
TEST(WindowHandleText, ParsesAsTheProgramWritesIt) {
  struct Case {
    const char* text;
    std::optional<uint64_t> want;
  } cases[] = {
      {"0000000001A00005", 0x1A00005},
      {"1a00005", 0x1A00005},
      {"  \t0x1A00005", 0x1A00005},
      {"0X00ff", 0xff},
      {"1A00005 trailing text", 0x1A00005},
      {"ffG", 0xff},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"00000000000000000001", 1},
      {"0", 0},
      {"0x", 0},
      {"0xzz", 0},
      {"", std::nullopt},
      {nullptr, std::nullopt},
      {"zz", std::nullopt},
      {"   ", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"10000000000000000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
    EXPECT_EQ(ext::os::parse_window_handle(c.text), c.want);
  }
}

// Without DISPLAY there is no default X server to ask, so even the well-formed handle at the end
// of the list must give -1.
TEST(WindowMinimized, TextsThatNameNoWindow) {
  ::unsetenv("DISPLAY");
  // The cast gives the null the type of the literals; a bare nullptr would leave the list without
  // one element type.
  for (const char* text : {"", "zz", "0", "0000000000000000", static_cast<const char*>(nullptr), "0000000001A00005"}) {
    SCOPED_TRACE(text == nullptr ? "null" : text);
    EXPECT_EQ(IsWindowMinimized(text), -1);
  }
}

TEST(WindowMinimized, FollowsTheWindowManagerState) {
  TAVRIN_START_XVFB(server);
  TestDisplay test;
  ASSERT_NE(test.dpy(), nullptr);
  Display* dpy = test.dpy();
  const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  const Atom netState = XInternAtom(dpy, "_NET_WM_STATE", False);
  auto set_wm_state = [&](Window w, long state) {
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The second value
    // is the icon window, 0 for none.
    long data[2] = {state, 0};
    XChangeProperty(dpy, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 2);
  };
  auto set_net_state = [&](Window w, std::vector<const char*> names) {
    std::vector<Atom> atoms;
    for (const char* n : names) atoms.push_back(XInternAtom(dpy, n, False));
    XChangeProperty(dpy, w, netState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
  };
  struct Case {
    const char* name;
    std::function<void(Window)> setUp;
    double want;
  } cases[] = {
      {"no state at all", [](Window) {}, 0},
      {"WM_STATE normal", [&](Window w) { set_wm_state(w, NormalState); }, 0},
      {"WM_STATE iconic", [&](Window w) { set_wm_state(w, IconicState); }, 1},
      {"_NET_WM_STATE maximised", [&](Window w) { set_net_state(w, {"_NET_WM_STATE_MAXIMIZED_VERT"}); }, 0},
      {"_NET_WM_STATE hidden", [&](Window w) { set_net_state(w, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN"}); }, 1},
      {"destroyed window", [&](Window w) { XDestroyWindow(dpy, w); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Window w = test.window(0, 0, 50, 50, 0);
    c.setUp(w);
    // Xlib buffers requests, so the change must reach the server before the state is asked for.
    XSync(dpy, False);
    const std::string text = TestDisplay::handle_text(w);
    EXPECT_EQ(IsWindowMinimized(text.c_str()), c.want);
    const std::string prefixed = "  0x" + text + "!";
    EXPECT_EQ(IsWindowMinimized(prefixed.c_str()), c.want);
  }
  EXPECT_EQ(IsWindowMinimized("1FFFFFFF"), -1);
  // This is 2^32: cut to 32 bits it would turn into 0 instead of being refused as too large.
  EXPECT_EQ(IsWindowMinimized("100000000"), -1);
}

}  // namespace
}  // namespace tavrin::test
