#pragma once
// A game in a real SDL window for the X tests: started at a size with the
// program's game data loaded; after shutting it down the graphics state is reset.
// Needs a display (start the private Xvfb server first).
#include "rt/gfx_frame.hpp"
#include "rt/gfx_surface.hpp"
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

// After rt::game_shutdown and the controller's release.
inline void reset_sdl_graphics() {
  rt::set_graphics_hooks({});
  rt::gfx::reset();
}

}  // namespace tavrin::test
