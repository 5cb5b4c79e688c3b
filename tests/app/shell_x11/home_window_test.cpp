// The home screen in a real window under a private X server, drawn by the
// controller's Draw event each frame as in the program: both colour schemes
// (work area, top panel, the welcome line in the centre band, the corner
// ornaments), the PDF page browser with a one-colour page, and the settings
// page a frame after a click on the colour scheme.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ext/pdf_extract.hpp"
#include "lib/program_state.hpp"
#include "project/open_file.hpp"
#include "project/tab_kinds.hpp"
#include "rt/ds.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "rt/window.hpp"
#include "runtime/core/temp_dir.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "shell/settings_page.hpp"
#include "shell/startup_files.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "shell/layout.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"
// X11 last: its macros (None, Status) clash with names above.
#include "support/app_window.hpp"

namespace tavrin {
namespace {

using test::as_rgb;
using test::rgb;

double g_progress = 0.5;
double fake_poll() { return g_progress; }

class HomeWindow : public ::testing::Test {
 protected:
  static constexpr int W = 1200, H = 640;
  static constexpr int kTop = 124;  // the top panel's height with no tab

  void SetUp() override {
    ::setenv("TAVRIN_SAVE_AREA", area.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (area / "xdg").c_str(), 1);
    create_save_area_folders();
    window = std::make_unique<test::ProgramWindow>("1280x720x24", W, H);
    TAVRIN_REQUIRE_PROGRAM_WINDOW(*window);
    ctl = &window->c();
    x = window->x();
    win = window->win();
    Controller& c = *ctl;
    set_colour_palette(c.schemes);
    c.projectState.tabIndex = -1;
    c.projectState.listTabs = rt::ds_list_create();
    c.projectState.listTabIndicesFree = rt::ds_list_create();
    c.home.listExtractPdfImages = rt::ds_list_create();
    c.ui.listImageButtonsCreate = rt::ds_list_create();
    c.ui.listBuildButtonsCreate = rt::ds_list_create();
    set_image_buttons_config(c);
    set_build_buttons_config(c);
    set_ui_buttons(c.ui, kTabNone);
    adjust_screen_size_for_clarity(c);
    rt::instance_create_depth<test::o_frame_driver>(0, 0, 0);
  }
  void TearDown() override {
    window.reset();
    for (const char* v : {"TAVRIN_SAVE_AREA", "XDG_DATA_HOME"}) ::unsetenv(v);
  }

  void scheme(double s) {
    ctl->settings.settingsToggleLightMode = s;
    mirror_global_button_states(ctl->schemes, ctl->settings);
    window_set_colour(role(1));
  }
  double role(int k) const { return palette_colour(ctl->schemes, ctl->settings, k); }

  // The pointer at a window point, delivered to the program.
  void point_at(int px, int py) {
    XWarpPointer(x, 0, win, 0, 0, 0, 0, px, py);
    XSync(x, False);
    for (int i = 0; i < 200 && (rt::window_mouse_get_x() != px || rt::window_mouse_get_y() != py); ++i) {
      rt::game_step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // A left click at the pointer, sent to the window as the server would.
  void click(int px, int py) {
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.display = x;
      e.xbutton.window = win;
      e.xbutton.root = DefaultRootWindow(x);
      e.xbutton.x = px;
      e.xbutton.y = py;
      e.xbutton.button = Button1;
      e.xbutton.same_screen = True;
      if (type == ButtonRelease) e.xbutton.state = Button1Mask;
      XSendEvent(x, win, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
      XSync(x, False);
      bool seen = false;
      for (int i = 0; i < 200 && !seen; ++i) {
        rt::game_step(1);
        seen = type == ButtonPress ? rt::mouse_check_button(rt::mb_left) : !rt::mouse_check_button(rt::mb_left);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(seen) << "the window did not get the " << (type == ButtonPress ? "press" : "release");
    }
  }

  // The window's picture now, also saved for a person to look at.
  XImage* look(const char* file) { return window->grab(file); }
  // Pixels of the rectangle that differ from the colour.
  static int differing(XImage* image, int x1, int y1, int x2, int y2, unsigned long colour) {
    int n = 0;
    for (int yy = y1; yy < y2; ++yy)
      for (int xx = x1; xx < x2; ++xx)
        if (rgb(image, xx, yy) != colour) ++n;
    return n;
  }

  TempDir area;
  std::unique_ptr<test::ProgramWindow> window;
  Controller* ctl = nullptr;
  Display* x = nullptr;
  Window win = 0;
};

TEST_F(HomeWindow, HomeScreenInBothSchemes) {
  // The work area fills the window below the top panel with no left pane.
  const int midY = kTop + (H - kTop) / 2;
  for (double s : {0.0, 1.0}) {
    SCOPED_TRACE(s == 0 ? "Cream" : "Teal");
    scheme(s);
    point_at(W / 2, 10);  // over the top panel, away from the pictures checked
    rt::game_step(3);
    XImage* image = look(s == 0 ? "tavrin_home_cream.png" : "tavrin_home_teal.png");
    ASSERT_NE(image, nullptr);
    const unsigned long work = as_rgb(role(0)), panel = as_rgb(role(1));
    EXPECT_EQ(rgb(image, W / 4, kTop + 60), work) << std::hex << rgb(image, W / 4, kTop + 60);
    EXPECT_EQ(rgb(image, W - 4, kTop - 4), panel) << std::hex << rgb(image, W - 4, kTop - 4);
    // The welcome line's two lines in the centre band, and nothing of it
    // far above or below.
    EXPECT_GT(differing(image, W / 2 - 250, midY - 20, W / 2 + 250, midY + 20, work), 200);
    EXPECT_EQ(differing(image, W / 2 - 250, midY - 120, W / 2 + 250, midY - 60, work), 0);
    // The two corner ornaments, a quarter of 128 pixels each.
    EXPECT_GT(differing(image, 15, kTop + 15, 15 + 32, kTop + 15 + 32, work), 50);
    EXPECT_GT(differing(image, W - 15 - 32, H - 15 - 32, W - 15, H - 15, work), 50);
    EXPECT_EQ(differing(image, 60, kTop + 60, 100, kTop + 100, work), 0);
    XDestroyImage(image);
  }
}

TEST_F(HomeWindow, BrowserShowsAOneColourPageAndItsControlPanel) {
  scheme(1);
  // A 300 x 200 page of one colour where the library writes its pages.
  const std::string folder = rt::game_save_id() + kPdfWorkFolder;
  std::filesystem::create_directories(folder);
  {
    std::ofstream f(folder + "PDF0000.bin", std::ios::binary);
    const uint32_t header[3] = {300, 200, 4};
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    const unsigned char pixel[4] = {0xC8, 0x1E, 0x5A, 0xFF};
    for (int i = 0; i < 300 * 200; ++i) f.write(reinterpret_cast<const char*>(pixel), 4);
  }
  ext_extract_pdf_images_poll.bind(&fake_poll);
  g_progress = 1;
  ProjectState& p = ctl->projectState;
  p.prevTargetFileTypeIndex = kTabNone;
  p.nonePdfFileName = "rose";
  p.noneDrawInfoPanel = false;
  ctl->home.toggleExtractPdfImages = true;
  ctl->imageState.toggleDLLProcessing = true;
  point_at(W / 2, 10);
  rt::game_step(24);  // the pages arrive, the surface is built and fades in
  XImage* image = look("tavrin_pdf_browser.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(rgb(image, W / 2, kTop + (H - kTop) / 2), 0xC81E5Au) << std::hex << rgb(image, W / 2, kTop + (H - kTop) / 2);
  EXPECT_EQ(rgb(image, W - 160, kTop + 30), as_rgb(role(1))) << std::hex << rgb(image, W - 160, kTop + 30);
  EXPECT_EQ(rgb(image, 100, kTop + 60), as_rgb(role(0)));  // beside the fitted page
  XDestroyImage(image);
}

TEST_F(HomeWindow, SettingsPageRecolouredAFrameAfterASchemeClick) {
  scheme(1);
  rt::view_set_visible(kViewSettingsPage, true);
  const int px = 125 + 8, py = 69 + 6;  // inside the scheme pill's label
  point_at(px, py);
  rt::game_step(2);
  XImage* before = look("tavrin_settings_teal.png");
  ASSERT_NE(before, nullptr);
  const unsigned long teal = rgb(before, W / 2, H - 20);
  XDestroyImage(before);
  click(px, py);
  EXPECT_EQ(ctl->settings.settingsToggleLightMode, 0);
  rt::game_step(1);
  XImage* after = look("tavrin_settings_cream.png");
  ASSERT_NE(after, nullptr);
  EXPECT_NE(rgb(after, W / 2, H - 20), teal);
  EXPECT_EQ(rgb(after, W / 2, H - 20), as_rgb(role(1))) << std::hex << rgb(after, W / 2, H - 20);
  XDestroyImage(after);
}

}  // namespace
}  // namespace tavrin
