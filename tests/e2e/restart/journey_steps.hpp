#pragma once
// Steps a user takes through the real program, shared by the journeys that
// restart it, feed it bad files and photograph its screens: fixtures written
// as files, the open dialog reached through New Project, the save area's
// project files read back, and window images compared by region.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/open_file.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test::journey {

namespace fs = std::filesystem;

// Where things are on the 1280 x 720 window.
struct Spot {
  double x, y;
};
inline constexpr Spot kNewProject{kNewProjectX, kNewProjectY};
inline constexpr Spot kImageBuild{497, 109};    // the image tab's Build
inline constexpr Spot kImageSaveAll{253, 86};
inline constexpr Spot kBuildSaveAll{253, 63};
inline constexpr Spot kRestingPointer{1100, 600};  // over nothing on either tab kind
// The tab strip: the first button's centre and the distance between buttons.
inline constexpr double kTabStripY = 14, kFirstTabX = 320, kTabStep = 212;
inline constexpr int kTopStripHeight = 30;

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The settings file as the program stores it: Base64 of the JSON text and a
// 0 byte.
inline void write_settings(const std::string& area, const std::string& json) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < json.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(json[i]) << 16;
    if (i + 1 < json.size()) v |= static_cast<uint8_t>(json[i + 1]) << 8;
    if (i + 2 < json.size()) v |= static_cast<uint8_t>(json[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < json.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < json.size() ? kAlphabet[v & 63] : '=';
  }
  fs::create_directories(fs::path(area) / "Settings");
  write_bytes((fs::path(area) / "Settings" / "settings.bin").string(), out + '\0');
}

// A picture of flat blocks of DMC thread colours (666, 796, 307, 310), ready
// to be built into a chart as it is.
inline void write_thread_blocks_png(const std::string& path, int w = 40, int h = 30) {
  static const uint8_t kColours[4][3] = {{227, 29, 66}, {17, 65, 109}, {253, 237, 84}, {0, 0, 0}};
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = kColours[(x * 4 / w + y * 2 / h) % 4];
      std::copy(c, c + 3, &px[(static_cast<size_t>(y) * w + x) * 3]);
    }
  stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3);
}

// A smooth picture of many colours.
inline void write_gradient_png(const std::string& path, int w = 48, int h = 32) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = 128;
    }
  stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3);
}

// Every regular file below root (relative path to its bytes).
inline std::map<std::string, std::string> files_below(const std::string& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read_text(e.path().string());
  return out;
}

inline std::string project_files(const std::string& area) { return (fs::path(area) / "Files").string(); }

// A click with a few frames after it for the screen to answer.
inline void click_at(ProgramDriver& p, Spot s, int settle = 2) {
  p.click(s.x, s.y);
  p.frames(settle);
}

// Pixels of a and b that differ inside [x0, x1) x [y0, y1).
inline int differing_pixels(const WindowShot& a, const WindowShot& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.rgb(x, y) != b.rgb(x, y);
  return n;
}
// The window below the tab strip, where the open tab itself is drawn.
inline int differing_below_strip(const WindowShot& a, const WindowShot& b) {
  return differing_pixels(a, b, 0, kTopStripHeight, std::min(a.w, b.w), std::min(a.h, b.h));
}

// With TAVRIN_E2E_SHOTS naming a folder, keeps the image there as name.png,
// for a person to look at.
inline void keep_shot(const WindowShot& s, const std::string& name) {
  const char* folder = std::getenv("TAVRIN_E2E_SHOTS");
  if (folder == nullptr || *folder == '\0' || s.w == 0) return;
  fs::create_directories(folder);
  stbi_write_png((fs::path(folder) / (name + ".png")).c_str(), s.w, s.h, 4, s.rgba.data(), s.w * 4);
}

// Runs frames until the window below the strip stops changing between two
// looks (animations and fades finished); returns that window image.
inline WindowShot settled_shot(ProgramDriver& p, int max_frames = 240) {
  WindowShot last = p.shot();
  for (int done = 0; done < max_frames; done += 10) {
    p.frames(10);
    WindowShot now = p.shot();
    if (now.w > 0 && differing_below_strip(last, now) == 0 && differing_pixels(last, now, 0, 0, now.w, kTopStripHeight) == 0)
      return now;
    last = std::move(now);
  }
  return last;
}

// Opens a picture or project file and waits until its tab is saved into the
// save area (a new tab is saved as it opens). False when no file came.
inline bool open_into_new_tab(ProgramDriver& p, const std::string& area, const std::string& path, int max_frames = 600) {
  const size_t before = files_below(project_files(area)).size();
  open_through_chooser(p, path);
  return p.run_until([&] { return files_below(project_files(area)).size() > before; }, max_frames);
}

// The tab button k places from the left of the strip.
inline void click_tab(ProgramDriver& p, int k) {
  p.click(kFirstTabX + kTabStep * k, kTabStripY);
  p.frames(5);
  p.move(kRestingPointer.x, kRestingPointer.y);
}

}  // namespace tavrin::test::journey
