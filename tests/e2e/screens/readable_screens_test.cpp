// What a stitcher must be able to read and see on the real program's screens
// in both colour schemes: labels standing out from what they are drawn on,
// labels clear of the controls beside them, the rulers' edge against the
// work area and searched stitches in every symbol mode. Driven headless
// through the command stream at 1280 x 720.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "e2e/screens/screens_fixture.hpp"

namespace tavrin::test::screens {
namespace {

constexpr int kCream = 0, kTeal = 1;
const char* scheme_name(int scheme) { return scheme == kCream ? "Cream" : "Teal"; }

// A save area holding the projects (paths of the prepared ones), set to the
// colour scheme and to show the tab of `shown` ("blocks", of kind 1 image or
// 2 build) first.
std::string area_for(const TempDir& dir, int scheme, const std::vector<std::string>& projects, int kind) {
  const std::string area = area_with(dir, "");
  for (const std::string& p : projects) {
    const fs::path from(p);
    fs::copy_file(from, fs::path(area) / "Files" / from.parent_path().filename() / from.filename());
  }
  journey::write_settings(area, "{\"settingsToggleLightMode\":" + std::to_string(scheme) +
                                    ",\"settingsTabNameLastViewed\":\"blocks\",\"settingsTabTypeLastViewed\":" +
                                    std::to_string(kind) + "}");
  return area;
}

WindowShot settle(ProgramDriver& p) {
  p.move(1270, 710);
  return settled_shot(p);
}

// Pixels of the region whose brightness differs from that of the region's
// most common colour by more than 60: the marks of text a person can read.
int contrasting(const WindowShot& s, int x0, int y0, int x1, int y1) {
  std::map<uint32_t, int> seen;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++seen[s.rgb(x, y)];
  uint32_t ground = 0;
  int most = 0;
  for (const auto& [c, n] : seen)
    if (n > most) most = n, ground = c;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += std::abs(brightness(s.rgb(x, y)) - brightness(ground)) > 60;
  return n;
}

struct Region {
  const char* what;
  int x0, y0, x1, y1;
};

TEST(ReadableScreens, ImageTabLabelsStandOutInBothSchemes) {
  const Projects& projects = prepared_projects();
  for (int scheme : {kCream, kTeal}) {
    TempDir dir;
    ProgramDriver p(area_for(dir, scheme, {projects.gradient_image, projects.blocks_image}, 1));
    p.frames(60);
    const WindowShot s = settle(p);
    keep_shot(s, std::string("readable-image-tab-") + scheme_name(scheme));
    // The second tab (the gradient) is the inactive one.
    for (const Region& r : {Region{"inactive tab name", 500, 4, 600, 24}, Region{"Full", 80, 130, 108, 146},
                            Region{"Quarter", 207, 130, 263, 146}, Region{"Back", 368, 130, 404, 146},
                            Region{"1px", 1158, 190, 1192, 205}, Region{"version", 1212, 683, 1250, 699}})
      EXPECT_GT(contrasting(s, r.x0, r.y0, r.x1, r.y1), 50) << r.what << " unreadable in " << scheme_name(scheme);
    EXPECT_EQ(p.quit(), 0);
  }
}

TEST(ReadableScreens, LabelsEndBeforeTheirControls) {
  // The strip just left of each control, where a label that runs too long
  // would be drawn: nothing there.
  const Projects& projects = prepared_projects();
  struct Screen {
    const char* name;
    std::string project;
    int kind;
    std::vector<Spot> open;
    std::vector<Region> clear;
  };
  const Screen screens[] = {
      // The settings page: "Save on close:" before its switch at x 125, and
      // "Searched symbols flash:" before its switch at the build column's 196.
      {"settings", projects.blocks_build, 2, {{365, 63}}, {{"Save on close:", 110, 106, 120, 120}, {"Searched symbols flash:", 1028, 178, 1043, 192}}},
      // Add Text: "Letter height: 9 stitches" before the stroke column.
      {"add-text", projects.blocks_image, 1, {{1157, 411}}, {{"Letter height", 668, 526, 684, 546}}},
  };
  for (const Screen& sc : screens) {
    TempDir dir;
    ProgramDriver p(area_for(dir, kTeal, {sc.project}, sc.kind));
    p.frames(60);
    for (Spot s : sc.open) click_at(p, s, 30);
    const WindowShot s = settle(p);
    keep_shot(s, std::string("readable-") + sc.name);
    for (const Region& r : sc.clear)
      EXPECT_EQ(contrasting(s, r.x0, r.y0, r.x1, r.y1), 0) << r.what << " runs into its control";
    EXPECT_EQ(p.quit(), 0);
  }
}

TEST(ReadableScreens, RulerEdgesShowOnTheTealWorkArea) {
  const Projects& projects = prepared_projects();
  for (int scheme : {kCream, kTeal}) {
    TempDir dir;
    ProgramDriver p(area_for(dir, scheme, {projects.blocks_build}, 2));
    p.frames(60);
    click_at(p, {1097, 86}, 20);  // Grid Off: the grid, and with it the rulers
    const WindowShot s = settle(p);
    keep_shot(s, std::string("readable-rulers-") + scheme_name(scheme));
    // The work area starts at (270, 124): the bars are 36 pixels deep, the
    // separators run along their inner edges, x 306 and y 160.
    const int down = count_colour(s, 0xFFFFFF, 306, 400, 307, 700), across = count_colour(s, 0xFFFFFF, 920, 160, 1270, 161);
    if (scheme == kTeal) {
      EXPECT_EQ(down, 300) << "no separator along the left bar";
      EXPECT_EQ(across, 350) << "no separator along the top bar";
    } else {
      EXPECT_EQ(down, 0);
      EXPECT_EQ(across, 0);
    }
    EXPECT_EQ(p.quit(), 0);
  }
}

using Rgb = std::array<int, 3>;
Rgb mean_of(const WindowShot& s, int x0, int y0, int x1, int y1) {
  long sum[3] = {0, 0, 0};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int i = 0; i < 3; ++i) sum[i] += s.rgb(x, y) >> (16 - 8 * i) & 255;
  const long n = static_cast<long>(x1 - x0) * (y1 - y0);
  return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}
int distance(const Rgb& a, const Rgb& b) { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); }

TEST(ReadableScreens, SearchedStitchesShowInEverySymbolMode) {
  TempDir dir;
  ProgramDriver p(area_for(dir, kTeal, {prepared_projects().blocks_build}, 2));
  p.frames(60);
  // The flash off (settings page, the build column's last switch), so that
  // the marks stand at full strength.
  for (Spot s : {Spot{365, 63}, Spot{1060, 185}, Spot{1266, 13}}) click_at(p, s, 30);
  // The chart's first block of 10 x 15 stitches (8 px from (576, 303)) is
  // Bright Red, DMC 666.
  constexpr int x0 = 580, y0 = 308, x1 = 650, y1 = 415;
  const Rgb red{227, 29, 66};
  constexpr Spot kSymbols{720, 47};  // cycles "Show All Symbols" (2) -> none (0) -> completed and searched (1)
  const int modes[] = {2, 0, 1};
  std::array<Rgb, 3> before{};
  for (int k = 0; k < 3; ++k) {
    before[k] = mean_of(settle(p), x0, y0, x1, y1);
    click_at(p, kSymbols, 20);
  }
  // The list row whose swatch is the red: a click there searches the thread.
  WindowShot list = settle(p);
  int row = -1;
  for (int r = 0; r < 4 && row < 0; ++r)
    if (list.rgb(45, 160 + 75 * r) == 0xE31D42u) row = r;
  ASSERT_GE(row, 0) << "no Bright Red row";
  click_at(p, {150, 160.0 + 75 * row}, 20);
  for (int k = 0; k < 3; ++k) {
    const WindowShot s = settle(p);
    keep_shot(s, "readable-searched-mode-" + std::to_string(modes[k]));
    const Rgb after = mean_of(s, x0, y0, x1, y1);
    // The searched block takes on its thread's colour: far nearer to it
    // than it was, and no white symbol halo is left standing over the red.
    EXPECT_GT(distance(after, before[k]), 150) << "mode " << modes[k];
    EXPECT_LT(distance(after, red), distance(before[k], red) - 150) << "mode " << modes[k];
    int white = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) white += (s.rgb(x, y) & 0xFF) > 200 && (s.rgb(x, y) >> 8 & 0xFF) > 200;
    EXPECT_LT(white, (x1 - x0) * (y1 - y0) / 50) << "mode " << modes[k] << ": the symbols' halos hide the marks";
    click_at(p, kSymbols, 20);
  }
  EXPECT_EQ(p.quit(), 0);
}

}  // namespace
}  // namespace tavrin::test::screens
