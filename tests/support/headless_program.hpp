#pragma once
// The program without a window for the headless fixtures: the game on the
// headless backend, a fresh program state and a controller bound as
// program().control. Each fixture adds its own views, records and helpers.
#include <string>
#include <utility>

#include "lib/program_state.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "shell/controller.hpp"

namespace tavrin::test {

struct HeadlessGameOptions {
  int width = 0, height = 0;  // the window; 0: the runtime's default
  // The frame loop draws through the graphics runtime (its views, cameras and
  // pointer mapping), as the program's does.
  bool graphics = true;
  // The program's sprites and fonts (slow to load under the sanitizers).
  bool gameData = false;
};

// Starts the game on the headless backend over a fresh graphics state. False
// when the game data was asked for and could not be loaded.
inline bool start_headless_game(const HeadlessGameOptions& o) {
  rt::gfx::reset();
  if (o.graphics) rt::loop_use_graphics();
  rt::GameOptions options;
  if (o.width > 0) options.window_width = o.width;
  if (o.height > 0) options.window_height = o.height;
  rt::game_start(options, {});
  return !o.gameData || rt::gfx::load_game_data(TAVRIN_BIN_DIR);
}

class HeadlessProgram {
 public:
  using Options = HeadlessGameOptions;

  // The controller lives as long as this, at one address, so that a fixture
  // can name it in its members; start binds it, and each stop leaves a fresh
  // one in its place. It is given the data folder (see Controller).
  explicit HeadlessProgram(std::string dataFolder = "") : dataFolder_(std::move(dataFolder)), ctl_(dataFolder_) {}
  ~HeadlessProgram() { stop(); }
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  // Starts the game (ending a running one first), resets the program state
  // and binds the controller. False when the game data was asked for and
  // could not be loaded.
  bool start(const Options& o) {
    stop();
    running_ = true;
    const bool data = start_headless_game(o);
    program() = ProgramState{};
    program().control = &ctl_;
    return data;
  }

  // Ends the run in the program's order. There the controller belongs to its
  // o_control instance and game_shutdown ends it, once the downloads and
  // unpacking are stopped and no other instance is left to read it through
  // program().control; it frees the lists, maps and surfaces it owns while
  // the runtime still holds them. Freed before the game, it left
  // program().control pointing at freed memory through the shutdown.
  void stop() {
    if (!running_) return;
    running_ = false;
    rt::game_shutdown();
    program().control = nullptr;
    ctl_ = Controller(dataFolder_);
    program() = ProgramState{};
    rt::set_graphics_hooks({});
    rt::gfx::reset();
  }

  // A fresh controller in place of the bound one, while the game runs.
  Controller& renew_controller() {
    ctl_ = Controller(dataFolder_);
    return ctl_;
  }

  Controller& controller() { return ctl_; }

 private:
  std::string dataFolder_;
  Controller ctl_;
  bool running_ = false;
};

}  // namespace tavrin::test
