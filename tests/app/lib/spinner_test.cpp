/*
 * Checks the loading wheel and the minimized-window query against a fake of the native extension.
 * The fixture binds plain functions to the extension's entry points, and these record their calls
 * in one shared object. Tests arrange the views, call the library, and then read from that object
 * what reached the extension.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.hpp"
#include "ext/os.hpp"
#include "lib/spinner.hpp"
#include "lib/views.hpp"
#include "lib_test_support.hpp"

using namespace tavrin;

namespace {

// A stand-in for the extension library's spinner.
struct FakeOverlay {
  bool running = false;
  std::vector<std::string> starts;  // "handle x y" of each start that took effect
  int stops = 0;
  double minimized = 0;
  std::string minimized_handle;
};
// The bound functions are plain function pointers and cannot carry state, so the record is global
// and SetUp clears it for each test.
FakeOverlay fake;

double fake_start(const char* handle, double x, double y) {
  // A start while one is running is refused and not recorded, so starts counts only those that
  // took effect.
  if (fake.running) return 0;
  fake.running = true;
  fake.starts.push_back(std::string(handle) + " " + rt::string(x) + " " + rt::string(y));
  return 1;
}
double fake_stop() {
  if (fake.running) ++fake.stops;
  fake.running = false;
  return 1;
}
double fake_is_running() { return fake.running ? 1 : 0; }
double fake_minimized(const char* handle) {
  fake.minimized_handle = handle;
  return fake.minimized;
}

class Spinner : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    fake = FakeOverlay();
    ext_overlay_spinner_start.bind(fake_start);
    ext_overlay_spinner_stop.bind(fake_stop);
    ext_overlay_spinner_is_running.bind(fake_is_running);
    ext_is_window_minimized.bind(fake_minimized);
  }
  void TearDown() override {
    // The extension bindings outlive a single test, so all are cleared to keep the fakes from
    // being called later.
    for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
    HeadlessGame::TearDown();
  }
};

}  // namespace

TEST_F(Spinner, CentredOverTheWorkArea) {
  struct Case {
    int work_w, work_h, pane_w;
    bool pane_visible;
    int top_h;
    std::string centre;
  };
  // The centre is the left pane's width plus half the work area, and the top height plus half the
  // work area: 300 + 800 / 2 = 700 and 40 + 600 / 2 = 340. A hidden pane adds nothing even if it
  // has a width. Fractions are cut off, so 301 + 400.5 gives 701.
  const Case cases[] = {
      {800, 600, 300, true, 40, "700 340"},
      {800, 600, 300, false, 40, "400 340"},
      {801, 601, 0, false, 40, "400 340"},
      {801, 601, 301, true, 0, "701 300"},
  };
  for (const Case& c : cases) {
    place_views({{0, 0, 1200, c.top_h, true},
                 {c.pane_visible ? c.pane_w : 0, c.top_h, c.work_w, c.work_h, true},
                 {0, c.top_h, c.pane_w, c.work_h, c.pane_visible}});
    fake.starts.clear();
    loading_wheel_start(control.lib);
    // Without this stop the next case's start would be refused and leave nothing recorded.
    loading_wheel_stop();
    ASSERT_EQ(fake.starts.size(), 1u);
    EXPECT_EQ(fake.starts[0], rt::window_handle() + " " + c.centre) << c.work_w << "x" << c.work_h;
  }
}

TEST_F(Spinner, ASecondStartLogsButKeepsTheFirstSpinner) {
  DebugCapture out;
  EXPECT_EQ(loading_wheel_running(), 0);
  loading_wheel_start(control.lib);
  EXPECT_EQ(loading_wheel_running(), 1);
  // The views change here, so a second start that did reach the fake would come with a different
  // centre.
  place_views({{0, 0, 1200, 10, true}, {0, 10, 100, 100, true}, {0, 0, 0, 0, false}});
  loading_wheel_start(control.lib);
  EXPECT_EQ(fake.starts.size(), 1u);
  EXPECT_EQ(control.lib.debugVal, 1);  // two call-stack blocks, numbered 0 and 1
  EXPECT_EQ(out.lines.front(), "\n--- 0.) ---");
  loading_wheel_stop();
  EXPECT_EQ(loading_wheel_running(), 0);
  loading_wheel_stop();  // nothing running: no effect
  EXPECT_EQ(fake.stops, 1);
}

TEST_F(Spinner, WindowHandleTextIs16UpperCaseHexDigits) {
  loading_wheel_start(control.lib);
  std::string handle = fake.starts.at(0).substr(0, fake.starts[0].find(' '));
  EXPECT_EQ(handle.size(), 16u);
  EXPECT_EQ(handle.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(Spinner, MinimizedOnlyWhenTheLibrarySaysOne) {
  struct Case {
    double answer;
    bool minimized;
  };
  // The answer must be exactly 1; a test for non-zero would take -1 for minimized.
  for (Case c : {Case{1, true}, Case{0, false}, Case{-1, false}}) {
    fake.minimized = c.answer;
    EXPECT_EQ(is_window_minimized(), c.minimized) << c.answer;
    EXPECT_EQ(fake.minimized_handle, rt::window_handle());
  }
}

TEST_F(Spinner, WithoutTheLibraryNothingFails) {
  // SetUp has already bound the fakes, so they are removed again to get the state without an
  // extension, in which the queries answer 0 and false.
  for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
  EXPECT_NO_THROW(loading_wheel_start(control.lib));
  EXPECT_NO_THROW(loading_wheel_stop());
  EXPECT_EQ(loading_wheel_running(), 0);
  EXPECT_FALSE(is_window_minimized());
}
