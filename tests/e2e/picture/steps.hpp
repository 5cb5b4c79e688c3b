#pragma once
// The steps a stitcher takes in the program, as the journeys drive them:
// the places of the buttons they press (1280 x 720 window, the image tab's
// layout), opening a file, saving, and a reader
// of the project files the program writes (magic, version, then tagged
// chunks), so a journey checks what landed on disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/open_file.hpp"
#include "support/program_driver.hpp"

namespace tavrin::test {

// Virtual-key numbers the program reads.
inline constexpr int kVkTab = 9, kVkEnter = 13, kVkShift = 16, kVkCtrl = 17, kVkEscape = 27;

struct Point {
  double x, y;
};

// The top strip's buttons and the panels' widgets the journeys use.
namespace at {
inline constexpr Point kSave{253, 109}, kBuild{497, 109}, kEditColors{634, 40},
    kResample{892, 86};
inline constexpr Point kSavedOkay{641, 455};
// Resample panel: one radio per method, 28 px apart from "Top Left".
inline constexpr Point kResampleApply{1239, 513};
inline Point resample_method(int i) { return {1261, 220.0 + 28 * i}; }
// Edit Colors panel (the colour list open on the left): the slider runs
// 200 px from 650 and maps onto 1 .. 80 colours.
inline constexpr double kColoursTrackX = 650, kColoursTrackY = 139;
inline constexpr Point kEditColorsApply{1239, 243};
inline constexpr Point kAddTextOkay{586, 654};
}  // namespace at

// The window position on the Edit Colors slider that gives n colours when
// the image holds more than 80 (the slider floors 1 + 79 * offset / 200).
inline double colours_slider_x(int n) { return at::kColoursTrackX + (n - 1 + 0.5) * 200.0 / 79.0; }

// A project file as the program writes it: magic, u32 version, then chunks
// (tag text and 0 byte, u32 length, data).
struct ProjectFile {
  std::string magic;
  uint32_t version = 0;
  std::string json;
  std::map<std::string, std::vector<uint8_t>> chunks;
  std::string error;  // why it could not be read, "" when it could

  static ProjectFile read(const std::string& path) {
    ProjectFile f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      f.error = "cannot open " + path;
      return f;
    }
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t i = 0;
    auto text = [&](std::string& out) {
      while (i < d.size() && d[i] != 0) out += static_cast<char>(d[i++]);
      return i++ < d.size();
    };
    auto u32 = [&](uint32_t& v) {
      if (i + 4 > d.size()) return false;
      v = uint32_t{d[i]} | uint32_t{d[i + 1]} << 8 | uint32_t{d[i + 2]} << 16 | uint32_t{d[i + 3]} << 24;
      i += 4;
      return true;
    };
    if (!text(f.magic) || !u32(f.version)) {
      f.error = "no header";
      return f;
    }
    while (i < d.size() && d[i] != 0) {
      std::string tag;
      uint32_t n = 0;
      if (!text(tag) || !u32(n) || i + n > d.size()) {
        f.error = "chunk " + tag + " cut short";
        return f;
      }
      std::vector<uint8_t> body(d.begin() + static_cast<long>(i), d.begin() + static_cast<long>(i + n));
      i += n;
      if (tag == "JSON")
        f.json.assign(body.begin(), body.end());
      else
        f.chunks[tag] = std::move(body);
    }
    return f;
  }

  // The numbers of a JSON array value ("main_dim": [w, h] and the like).
  std::vector<double> numbers(const std::string& key) const {
    std::vector<double> out;
    size_t k = json.find("\"" + key + "\"");
    if (k == std::string::npos) return out;
    k = json.find('[', k);
    size_t end = json.find(']', k);
    if (k == std::string::npos || end == std::string::npos) return out;
    std::istringstream s(json.substr(k + 1, end - k - 1));
    std::string item;
    while (std::getline(s, item, ',')) out.push_back(std::stod(item));
    return out;
  }
  // The width and height of the main layer.
  std::pair<int, int> main_size() const {
    std::vector<double> d = numbers("main_dim");
    if (d.size() != 2) return {0, 0};
    return {static_cast<int>(d[0]), static_cast<int>(d[1])};
  }
  const std::vector<uint8_t>& chunk(const std::string& tag) const {
    static const std::vector<uint8_t> none;
    auto it = chunks.find(tag);
    return it == chunks.end() ? none : it->second;
  }
};

// The RGB colours of the stitches (alpha not 0) of an RGBA layer.
inline std::set<uint32_t> stitch_colours(const std::vector<uint8_t>& rgba) {
  std::set<uint32_t> out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (rgba[i + 3] != 0) out.insert(uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
  return out;
}
// Pixels of an RGBA layer that are not fully transparent.
inline size_t opaque_pixels(const std::vector<uint8_t>& rgba) {
  size_t n = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0;
  return n;
}

// Every thread colour of the catalogue the program ships.
inline std::set<uint32_t> dmc_colours() {
  std::set<uint32_t> out;
  std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/assets/dmc_threads.csv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream s(line);
    std::string item;
    while (std::getline(s, item, ',')) f.push_back(item);
    if (f.size() >= 5)
      out.insert(static_cast<uint32_t>(std::stoi(f[2])) << 16 | static_cast<uint32_t>(std::stoi(f[3])) << 8 |
                 static_cast<uint32_t>(std::stoi(f[4])));
  }
  return out;
}

// The driver with the gestures of a journey: clicks that settle for a few
// frames, keys with Ctrl, and the waits on what the program writes.
class Session {
 public:
  explicit Session(const std::string& area) : area_(area), p_(area) { p_.frames(10); }
  ProgramDriver& driver() { return p_; }
  const std::string& area() const { return area_; }

  std::string project_path(const std::string& kindFolder, const std::string& name) const {
    return (std::filesystem::path(area_) / "Files" / kindFolder / (name + ".tavr")).string();
  }

  void click(Point at, int settle = 20) {
    p_.click(at.x, at.y);
    p_.frames(settle);
  }
  void drag(Point from, Point to, int settle = 20, int steps = 8) {
    p_.drag(from.x, from.y, to.x, to.y, steps);
    p_.frames(settle);
  }
  void key(int vk, int settle = 5) {
    p_.key(vk);
    p_.frames(settle);
  }
  void ctrl(int vk, int settle = 10) {
    p_.chord(kVkCtrl, vk);
    p_.frames(settle);
  }
  void ctrl_shift(int vk, int settle = 10) {
    p_.key_down(kVkCtrl);
    p_.key_down(kVkShift);
    p_.frames(1);
    p_.key(vk);
    p_.key_up(kVkShift);
    p_.key_up(kVkCtrl);
    p_.frames(settle);
  }

  // The chart as drawn in the work area (below the layer bar, left of the
  // toolbar), with the pointer parked where it draws no cursor over it.
  std::vector<uint32_t> canvas() {
    p_.move(60, 690, 3);
    WindowShot w = p_.shot();
    std::vector<uint32_t> out;
    for (int y = 165; y < 690; ++y)
      for (int x = 280; x < 1000; ++x) out.push_back(w.rgb(x, y));
    return out;
  }

  // Opens path into a new tab; true once the tab's project file is on disk.
  bool open(const std::string& path, const std::string& projectFile, int budget = 400) {
    if (!open_into_tab(p_, path, projectFile, budget)) return false;
    p_.frames(40);  // the new tab fades in before it takes keys
    return true;
  }

  // Saves with Ctrl+S, or with the given button, with the file removed
  // first so the file read afterwards is the one this save wrote; then the
  // "File saved" notice's Okay (it stands in the middle of the work area).
  ProjectFile save(const std::string& projectFile, Point okay = at::kSavedOkay,
                   std::optional<Point> button = std::nullopt, int budget = 400) {
    std::filesystem::remove(projectFile);
    if (button)
      click(*button, 5);
    else
      ctrl('S');
    if (!p_.run_until([&] { return std::filesystem::exists(projectFile); }, budget)) {
      ProjectFile none;
      none.error = "not saved: " + projectFile;
      return none;
    }
    p_.frames(12);
    click(okay, 12);
    return ProjectFile::read(projectFile);
  }

 private:
  std::string area_;
  ProgramDriver p_;
};

}  // namespace tavrin::test
