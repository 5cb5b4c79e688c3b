// Tavrin: the cross-stitch chart program.
//
// Runs in a window on the SDL backend. With TAVRIN_HEADLESS_FRAMES set to a
// number of frames it runs that many frames without a window and ends as on
// closing the window (used by tests and scripted runs). With TAVRIN_SCRIPT_FD
// set to an open descriptor (a socket) it runs without a window, driven by the
// commands read from it, and answers on the same descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/views.hpp"
#include "rt/error.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/o_control.hpp"
#include "shell/dialog_body.hpp"
#include "shell/picker_actions.hpp"
#include "ui/o_slider_button.hpp"

int main() {
  // The program's data files are found by bare name, by the extension library
  // too: work in the install folder.
  const std::string install = rt::working_directory();
  if (::chdir(install.c_str()) != 0) {
    std::fprintf(stderr, "Tavrin: cannot enter the install folder %s\n", install.c_str());
    return 1;
  }
  const char* frames_env = std::getenv("TAVRIN_HEADLESS_FRAMES");
  const char* script_env = std::getenv("TAVRIN_SCRIPT_FD");
  int script_fd = -1;
  if (script_env != nullptr && *script_env != '\0') {
    char* end = nullptr;
    long fd = std::strtol(script_env, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1023 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) {
      std::fprintf(stderr, "Tavrin: TAVRIN_SCRIPT_FD is not an open descriptor\n");
      return 1;
    }
    script_fd = static_cast<int>(fd);
  }
  const bool headless = script_fd >= 0 || (frames_env != nullptr && *frames_env != '\0');
  long frames = frames_env != nullptr ? std::strtol(frames_env, nullptr, 10) : 0;
  if (headless && frames < 1) frames = 1;

  if (!rt::extension_start()) return 1;
  tavrin::set_claim_single_instance(!headless);
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.backend = headless ? rt::BackendKind::Headless : rt::BackendKind::Sdl;
  options.window_width = 1280;
  options.window_height = 720;
  options.caption = "Tavrin";
  rt::RoomSetup room;
  room.width = 1280;
  room.height = 720;
  // The left pane's two slider handles, placed before the controller so that
  // its start-up finds them; the room gives them ID 0 (vertical) and 1
  // (horizontal).
  for (int i = 0; i < 2; ++i)
    room.instances.push_back({0, 0, tavrin::object_get_depth(rt::object_index<tavrin::o_sliderButton>()),
                              rt::object_index<tavrin::o_sliderButton>()});
  room.instances.push_back({0, 0, 0, rt::object_index<tavrin::o_control>()});
  room.creation_code = [] {
    for (int i = 0; i < 2; ++i)
      if (auto* h = rt::instance_get<tavrin::o_sliderButton>(rt::instance_find(rt::object_index<tavrin::o_sliderButton>(), i)))
        h->ID = i;
    rt::layer_force_draw_depth(true, 0);
    rt::draw_set_colour(rt::Colour(0));
    // Test builds: an error that escapes, for tests of how a run ends.
    if (!TAVRIN_IS_PRODUCTION && std::getenv("TAVRIN_TEST_RAISE") != nullptr) rt::raise(std::getenv("TAVRIN_TEST_RAISE"));
  };
  try {
    rt::gfx::load_game_data(install);
    rt::game_start(options, room);
  } catch (const rt::Error& e) {
    std::fprintf(stderr, "Tavrin: %s\n", e.what());
    return 1;
  }
  // A run without a window draws every frame and checks that a frame at rest
  // would have kept its picture, so that a run driven like a user's finds an
  // event that counts frames without keeping them drawn. With
  // TAVRIN_STILL_FRAMES=skip it keeps the window's policy instead (a frame at
  // rest draws nothing), for measuring the program's own work.
  if (headless) {
    const char* still_env = std::getenv("TAVRIN_STILL_FRAMES");
    const bool skip = still_env != nullptr && std::string(still_env) == "skip";
    rt::game_set_still_frames(skip ? rt::StillFrames::Skip : rt::StillFrames::Check);
  }
  // The colour picker's bodies and Okay actions in the dialog tables.
  tavrin::register_colour_picker_dialogs();
  tavrin::register_picker_actions();
  int status = 0;
  if (script_fd >= 0) {
    status = rt::headless::run_command_stream(script_fd, script_fd);
    if (status != 0) std::fprintf(stderr, "Tavrin: the run ended with an unhandled error (see above)\n");
  } else if (headless) {
    if (rt::game_step(static_cast<int>(frames) - 1)) {
      rt::game_end();
      rt::game_step(1);
    }
    // A scripted run must be able to tell that an error ended it.
    status = rt::game_exit_status();
    if (status != 0) std::fprintf(stderr, "Tavrin: the run ended with an unhandled error (see above)\n");
  } else {
    status = rt::game_run();
  }
  rt::game_shutdown();
  return status;
}
