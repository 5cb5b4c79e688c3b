#pragma once
// Small helpers shared by the frame-loop tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"

namespace loop_test {

// A fresh folder for the running test, unique per process and test.
inline std::filesystem::path fresh_dir(const std::string& prefix) {
  auto dir = std::filesystem::temp_directory_path() /
             (prefix + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A headless game with the graphics runtime: a 64 x 48 window over a room of
// background 0x202020, and its end.
inline void start_drawn_game() {
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::GameOptions options;
  options.window_width = 64;
  options.window_height = 48;
  rt::RoomSetup room;
  room.background_colour = 0x202020;
  rt::game_start(options, room);
}
inline void end_drawn_game() {
  rt::game_shutdown();
  rt::set_graphics_hooks({});
  rt::gfx::reset();
}

// A pixel of the picture last presented, as 0xBBGGRR.
inline uint32_t window_pixel(int x, int y) {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba = rt::headless::window_rgba(w, h);
  if (x >= w || y >= h) return 0xFFFFFFFFu;
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

}  // namespace loop_test
