#pragma once
// A software-rendered game at 1920 x 1080 with the work-area view over the
// whole window and a controller with its colour schemes, for benchmarks of
// dialogs; a dialog still open at the end is closed.
#include <memory>

#include "dialogs/message_box.hpp"
#include "lib/program_state.hpp"
#include "rt/files.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/controller.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

struct DialogScene {
  std::unique_ptr<Controller> ctl = std::make_unique<Controller>();
  rt::Camera camera;
  // The game data beside the benchmarks' folder.
  std::string gameData = rt::working_directory() + "../bin/";
  DialogScene() {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = 1920;
    options.window_height = 1080;
    rt::game_start(options, {});
    rt::gfx::load_game_data(gameData);
    camera = rt::camera_create();
    rt::view_set_camera(kViewWorkArea, camera);
    rt::view_set_visible(kViewWorkArea, true);
    rt::view_set_wport(kViewWorkArea, 1920);
    rt::view_set_hport(kViewWorkArea, 1080);
    rt::camera_set_view_size(camera, 1920, 1080);
    program().control = ctl.get();
    set_colour_palette(ctl->schemes);
  }
  ~DialogScene() {
    message_box_destroy(ctl->ui);
    rt::game_shutdown();
    program().control = nullptr;
    rt::set_graphics_hooks({});
    rt::gfx::reset();
  }
};

}  // namespace tavrin
