#pragma once
// A headless game holding a controller that has not run its start-up, for
// the layout and widget tests; the draw recorder on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/program_state.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/graphics.hpp"
#include "rt/headless.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace tavrin::test {

// Calls of the entry points of subsystems not built yet; the test program
// defines them.
struct Calls {
  std::vector<std::string> names;
  bool dialog_open = false;
  void clear() { *this = Calls{}; }
};
Calls& calls();

class UiTest : public ::testing::Test {
 protected:
  void start(int w, int h) {
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = w;
    options.window_height = h;
    rt::game_start(options, {});
    rt::gfx::application_surface_fit(w, h);
    program() = ProgramState{};
    c = std::make_unique<Controller>();
    program().control = c.get();
    c->projectState.tabIndex = -1;
    calls().clear();
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
  }
  void SetUp() override { start(1200, 640); }
  void TearDown() override {
    rt::gfx::recorder_set_enabled(false);
    c.reset();
    rt::game_shutdown();
    rt::set_graphics_hooks({});
    rt::gfx::reset();
    program().control = nullptr;
  }
  // The recorded calls of that name.
  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name) out.push_back(d);
    return out;
  }
  std::unique_ptr<Controller> c;
};

}  // namespace tavrin::test
