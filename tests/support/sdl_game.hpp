#pragma once
// A game in a real SDL window for the X tests: started at a size with the
// program's game data loaded; after shutting it down the graphics state is reset.
// Needs a display (start the private Xvfb server first).
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"

namespace tavrin::test {

// False when the game data could not be loaded.
inline bool start_sdl_game(int w, int h, const rt::RoomSetup& room = {}) {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.backend = rt::BackendKind::Sdl;
  options.window_width = w;
  options.window_height = h;
  rt::game_start(options, room);
  return rt::gfx::load_game_data(TAVRIN_BIN_DIR);
}

// Shows the view over the whole w x h window with a camera of that size.
inline rt::Camera show_view(int view, int w, int h) {
  rt::Camera camera = rt::camera_create();
  rt::view_set_camera(view, camera);
  rt::view_set_visible(view, true);
  rt::view_set_wport(view, w);
  rt::view_set_hport(view, h);
  rt::camera_set_view_size(camera, w, h);
  return camera;
}

// After rt::game_shutdown and the controller's release.
inline void reset_sdl_graphics() {
  rt::set_graphics_hooks({});
  rt::gfx::reset();
}

}  // namespace tavrin::test
