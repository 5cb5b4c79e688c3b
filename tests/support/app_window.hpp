#pragma once
// The program in a real window for the window tests: a private X server, the
// game in an SDL window with the program's game data, a fresh program state
// with its controller as program().control, and the test's own connection to
// the window for grabs and pointer moves. Also the instance that draws the
// controller's pass and the toolbar set-up a tab needs. Include after the
// project's headers (X11's macros).
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "lib/program_state.hpp"
#include "rt/ds.hpp"
#include "rt/extension.hpp"
#include "rt/game.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/loop.hpp"
#include "rt/window.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"
#include "support/sdl_game.hpp"
#include "support/window_image.hpp"
#include "support/xvfb.hpp"

namespace tavrin::test {

// Starts, in this order, the X server with one screen ("WxHxDepth"), the game
// in a w x h window (with the room's instances), a fresh program state and
// controller, and a connection to the server. On destruction it ends the
// game, releases the controller, unbinds every extension function, resets
// the graphics state and kills the server.
class ProgramWindow {
 public:
  ProgramWindow(const std::string& screen, int w, int h, const rt::RoomSetup& room = {})
      : server_(screen), w_(w), h_(h) {
    if (!server_.started()) return;
    game_ = start_sdl_game(w, h, room);
    if (!game_) return;
    program() = ProgramState{};
    ctl_ = std::make_unique<Controller>();
    program().control = ctl_.get();
    x_ = XOpenDisplay(server_.display().c_str());
    if (x_ == nullptr) return;
    XSetErrorHandler(ignore_x_errors);
    win_ = static_cast<Window>(std::stoul(rt::window_handle(), nullptr, 16));
  }

  ~ProgramWindow() {
    if (x_ != nullptr) XCloseDisplay(x_);
    if (!server_.started()) return;
    rt::game_shutdown();
    ctl_.reset();
    program().control = nullptr;
    for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
    reset_sdl_graphics();
  }

  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  bool server_started() const { return server_.started(); }
  // The game data loaded.
  bool game_started() const { return game_; }
  const Xvfb& server() const { return server_; }

  Controller& c() const { return *ctl_; }
  Display* x() const { return x_; }
  Window win() const { return win_; }
  int w() const { return w_; }
  int h() const { return h_; }

  // The whole window as shown now (nullptr when it cannot be read).
  XImage* grab() const { return XGetImage(x_, win_, 0, 0, w_, h_, AllPlanes, ZPixmap); }
  // The same, also saved under the file name (see save).
  XImage* grab(const char* file) const {
    XImage* image = grab();
    if (image != nullptr) save(image, file);
    return image;
  }
  // Steps frames until a grab satisfies ready (see grab_when_true).
  template <class Ready>
  XImage* grab_when_true(Ready ready) const {
    return test::grab_when_true(x_, win_, w_, h_, ready);
  }
  // Steps frames until the window shows the wanted pixel at (px, py).
  XImage* grab_when(double px, double py, unsigned long want) const {
    return test::grab_when(x_, win_, w_, h_, px, py, want);
  }
  // Saves the grab as a PNG of the name in the temporary folder, for a look.
  void save(XImage* image, const char* file) const {
    save_window_image(image, w_, h_, (std::filesystem::temp_directory_path() / file).string());
  }

 private:
  Xvfb server_;
  int w_, h_;
  bool game_ = false;
  std::unique_ptr<Controller> ctl_;
  Display* x_ = nullptr;
  Window win_ = 0;
};

// In a test body or a fixture's SetUp: skips without an X server, fails
// when the game data or the connection is missing.
#define TAVRIN_REQUIRE_PROGRAM_WINDOW(window)                                                   \
  if (!(window).server_started()) GTEST_SKIP() << "no usable " << ::tavrin::test::Xvfb::kProgram; \
  ASSERT_TRUE((window).game_started());                                                         \
  ASSERT_NE((window).x(), nullptr)
// Declares the window (screen, width, height[, room]) and requires it.
#define TAVRIN_START_PROGRAM_WINDOW(window, ...)  \
  ::tavrin::test::ProgramWindow window{__VA_ARGS__}; \
  TAVRIN_REQUIRE_PROGRAM_WINDOW(window)

// Draws the controller's pass in every view, as o_control's Draw event does.
class o_frame_driver : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_frame_driver";
  void on_draw() override { program().control->draw(); }
};

// What a tab needs of the program's start-up in a window test: the colour
// schemes (Teal), both toolbar tables, and views 0 to 2 with cameras, shown.
inline void prepare_tab_window(Controller& c) {
  set_colour_palette(c.schemes);
  c.settings.settingsToggleLightMode = 1;
  c.ui.listImageButtonsCreate = rt::ds_list_create();
  c.ui.listBuildButtonsCreate = rt::ds_list_create();
  set_image_buttons_config(c);
  set_build_buttons_config(c);
  for (int v : {kViewTopPanel, kViewWorkArea, kViewLeftPane}) {
    rt::view_set_camera(v, rt::camera_create());
    rt::view_set_visible(v, true);
  }
}

// Warps the pointer to the window point and runs frames until the game reads
// it there (at most 40), then one more.
inline void pointer_to(Display* x, Window win, int wx, int wy) {
  XWarpPointer(x, 0, win, 0, 0, 0, 0, wx, wy);
  XSync(x, False);
  for (int i = 0; i < 40 && rt::window_mouse_get_x() != wx; ++i) {
    rt::game_step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  rt::game_step(1);
}

}  // namespace tavrin::test
