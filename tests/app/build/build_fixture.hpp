#pragma once
// A build tab installed as the project loader installs it, from a chart
// described cell by cell, with the repaint hand-overs and the debug lines
// recorded.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/lib/game_fixture.hpp"
#include "build/cell_queries.hpp"
#include "build/counts.hpp"
#include "build/mark_stitch.hpp"
#include "build/project_pending.hpp"
#include "build/release.hpp"
#include "build/searched_marks.hpp"
#include "build/ui_router_pending.hpp"
#include "build/undo_history.hpp"
#include "project/build_file.hpp"
#include "shell/project_files.hpp"
#include "rt/buffer.hpp"
#include "rt/debug.hpp"
#include "shell/build/padding.hpp"
#include "shell/openers.hpp"

namespace buildtest {

// Chart colours and their symbols: A 0, B 1, C 2, D 3.
inline constexpr uint32_t kA = 0x0000FF, kB = 0x00FF00, kC = 0xFF0000, kD = 0x808080;
inline constexpr std::array<uint32_t, 4> kColours = {kA, kB, kC, kD};
inline constexpr uint32_t opaque(uint32_t colour) { return 0xFF000000u | colour; }

// A chart of w x h cells inside margins L, T, R, B. Every cell starts as a
// full stitch of A; the quarter and back-stitch layers start empty.
struct Chart {
  int w, h, L = 0, T = 0, R = 0, B = 0;
  std::vector<uint32_t> main, part, back;
  std::map<std::pair<int, int>, uint32_t> completed, searched;  // padded cells
  bool hasPart = true, hasBack = true;

  Chart(int w_, int h_, int l = 0, int t = 0, int r = 0, int b = 0)
      : w(w_),
        h(h_),
        L(l),
        T(t),
        R(r),
        B(b),
        main(static_cast<std::size_t>(w_) * h_, opaque(kA)),
        part(static_cast<std::size_t>(4) * w_ * h_, 0),
        back(static_cast<std::size_t>(64) * w_ * h_, 0) {}
  int W() const { return w + L + R; }
  int H() const { return h + T + B; }
  uint32_t& cell(int ux, int uy) { return main[static_cast<std::size_t>(uy) * w + ux]; }
  // The four quarter pixels of a chart cell: top-left, top-right, bottom-left,
  // bottom-right.
  void quarters(int ux, int uy, std::array<uint32_t, 4> q) {
    for (int i = 0; i < 4; ++i)
      part[static_cast<std::size_t>(2 * uy + i / 2) * (2 * w) + 2 * ux + i % 2] =
          q[static_cast<std::size_t>(i)];
  }
};

inline rt::Buffer buffer_of(const std::vector<uint32_t>& words) {
  rt::Buffer b = rt::buffer_create(static_cast<int64_t>(4 * words.size()), rt::buffer_fixed, 1);
  if (!words.empty()) std::memcpy(rt::buffer_get_address(b), words.data(), 4 * words.size());
  rt::buffer_mark_written(b, 0, static_cast<int64_t>(4 * words.size()));
  return b;
}

// Installs the chart into the active slot through the project loader.
inline void install_chart(tavrin::Controller& control, const Chart& ch) {
  tavrin::BuildFileContents r;
  tavrin::BuildMeta& m = r.meta;
  m.mainWidth = ch.W();
  m.mainHeight = ch.H();
  m.buildPadLeft = ch.L;
  m.buildPadTop = ch.T;
  m.buildPadRight = ch.R;
  m.buildPadBottom = ch.B;
  m.buildTogglePadding = m.buildAllowPadding = ch.L + ch.T + ch.R + ch.B > 0;
  for (std::size_t s = 0; s < kColours.size(); ++s) {
    m.colorSymbolKey.push_back(kColours[s]);
    m.colorSymbolVal.push_back(static_cast<double>(s));
    m.colorInfoKey.push_back(kColours[s]);
    for (const char* text : {"thread", "DMC", "hex"}) m.colorInfoVal.push_back(text + std::to_string(s));
  }
  std::vector<uint32_t> completed(static_cast<std::size_t>(ch.W()) * ch.H(), 0), searched = completed;
  for (const auto& [xy, v] : ch.completed)
    completed[static_cast<std::size_t>(xy.second) * ch.W() + xy.first] = v;
  for (const auto& [xy, v] : ch.searched)
    searched[static_cast<std::size_t>(xy.second) * ch.W() + xy.first] = v;
  r.buff_main_stitch = buffer_of(ch.main);
  if (ch.hasPart) {
    r.buff_partial_stitch = buffer_of(ch.part);
    r.partWidth = 2 * ch.w;
    r.partHeight = 2 * ch.h;
  }
  if (ch.hasBack) {
    r.buff_back_stitch = buffer_of(ch.back);
    r.backWidth = 8 * ch.w;
    r.backHeight = 8 * ch.h;
  }
  r.buff_completed = buffer_of(completed);
  r.buff_searched = buffer_of(searched);
  tavrin::build_import_file_from_tavr(control, std::move(r));
}

using tavrin::BuildLayer;
using Cells = std::set<std::pair<int, int>>;

struct Repaint {
  tavrin::BuildLayer layer;
  std::vector<tavrin::BuildCell> cells;
};

}  // namespace buildtest

class BuildModel : public HeadlessGame {
 protected:
  void SetUp() override {
    HeadlessGame::SetUp();
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
    tavrin::build_set_repaint_observer(
        [this](tavrin::BuildLayer l, std::span<const tavrin::BuildCell> cells) {
          repaints.push_back({l, {cells.begin(), cells.end()}});
        });
    control.catalogue.mapAllColorsToInfo = rt::ds_map_create();
    control.projectState.tabIndex = 0;
  }
  void TearDown() override {
    tavrin::build_set_repaint_observer({});
    rt::set_debug_message_hook({});
    control.build[0] = tavrin::BuildTab{};
    HeadlessGame::TearDown();
  }

  // Installs the chart into slot 0 through the project loader.
  tavrin::BuildTab& install(const buildtest::Chart& ch) {
    buildtest::install_chart(control, ch);
    repaints.clear();
    debug.clear();
    return tab();
  }

  tavrin::BuildTab& tab() { return control.build[0]; }
  uint32_t completed(int x, int y) { return tavrin::build_completed_cells(tab())[index(x, y)]; }
  uint32_t searched(int x, int y) { return tavrin::build_searched_cells(tab())[index(x, y)]; }
  void set_completed(int x, int y, uint32_t v) { tavrin::build_completed_cells(tab())[index(x, y)] = v; }
  void set_searched(int x, int y, uint32_t v) { tavrin::build_searched_cells(tab())[index(x, y)] = v; }
  std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * tab().buildMainStitchWidth + x; }

  // Every cell handed to the repaint of one layer since the last clear.
  std::set<std::pair<int, int>> repainted(tavrin::BuildLayer layer) const {
    std::set<std::pair<int, int>> out;
    for (const buildtest::Repaint& r : repaints)
      if (r.layer == layer)
        for (const tavrin::BuildCell& c : r.cells) out.insert({c.x, c.y});
    return out;
  }
  // The cells whose completed (or searched) value differs between two copies.
  static std::set<std::pair<int, int>> differing(const std::vector<uint32_t>& a,
                                                 const std::vector<uint32_t>& b, int W) {
    std::set<std::pair<int, int>> out;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) out.insert({static_cast<int>(i % W), static_cast<int>(i / W)});
    return out;
  }
  std::vector<uint32_t> completed_copy() {
    auto s = tavrin::build_completed_cells(tab());
    return {s.begin(), s.end()};
  }
  std::vector<uint32_t> searched_copy() {
    auto s = tavrin::build_searched_cells(tab());
    return {s.begin(), s.end()};
  }

  std::vector<std::string> debug;
  std::vector<buildtest::Repaint> repaints;
};
