#pragma once
// Pieces the program's window tests share: the instance that draws the
// controller's pass, and moving the X pointer and waiting for the game to see it.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "lib/program_state.hpp"
#include "rt/ds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "shell/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/layout.hpp"
#include "ui/view_ids.hpp"

namespace tavrin::test {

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
