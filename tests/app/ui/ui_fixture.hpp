#pragma once
// A headless game holding a controller that has not run its start-up, for
// the layout and widget tests; the draw recorder on and a private save area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/build/build_fixture.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/graphics.hpp"
#include "rt/headless.hpp"
#include "shell/startup_files.hpp"
#include "support/headless_program.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {

class UiTest : public ::testing::Test {
 protected:
  void start(int w, int h) {
    ::setenv("TAVRIN_SAVE_AREA", save.path().c_str(), 1);
    create_save_area_folders();
    game.start({.width = w, .height = h});
    rt::gfx::application_surface_fit(w, h);
    c = &game.controller();
    c->projectState.tabIndex = -1;
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
  }
  void SetUp() override { start(1200, 640); }
  void TearDown() override {
    rt::gfx::recorder_set_enabled(false);
    game.stop();
    ::unsetenv("TAVRIN_SAVE_AREA");
  }
  // A chart of w x h full stitches of one thread, opened into the active slot
  // by the build project loader.
  BuildTab& open_build_chart(int w, int h) {
    if (c->catalogue.mapAllColorsToInfo.is_none()) c->catalogue.mapAllColorsToInfo = rt::ds_map_create();
    buildtest::install_chart(*c, buildtest::Chart(w, h));
    return c->build[c->projectState.tabIndex];
  }
  // The recorded calls of that name.
  static std::vector<rt::gfx::DrawCall> drawn(const std::string& name) {
    std::vector<rt::gfx::DrawCall> out;
    for (const auto& d : rt::gfx::recorder_calls())
      if (d.name == name) out.push_back(d);
    return out;
  }
  TempDir save;
  HeadlessProgram game;
  Controller* c = nullptr;
};

}  // namespace tavrin::test
