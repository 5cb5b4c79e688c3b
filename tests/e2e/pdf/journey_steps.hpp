#pragma once
// Steps of the chart journeys that go through the real program's screens,
// and readers of what it writes (project files, PDFs through the command-line
// tools). Screen positions are those of the 1280 x 720 window.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/open_file.hpp"
#include "support/program_driver.hpp"

namespace tavrin::test::journey {

// Threads of the DMC table with their catalogue colours.
struct Thread {
  const char* number;
  uint32_t rgb;
};
inline constexpr std::array<Thread, 6> kThreads{{{"B5200", 0xFFFFFF},
                                                  {"321", 0xC72B3B},
                                                  {"797", 0x13477D},
                                                  {"699", 0x056517},
                                                  {"444", 0xFFD600},
                                                  {"310", 0x000000}}};

inline const char* thread_number(uint32_t rgb) {
  for (const Thread& t : kThreads)
    if (t.rgb == rgb) return t.number;
  return "?";
}

// A chart: its cells' colours row by row.
struct Chart {
  int w = 0, h = 0;
  std::vector<uint32_t> cells;
  uint32_t at(int x, int y) const { return cells[static_cast<size_t>(y) * w + x]; }
};

// A back-stitch run: the stitch corners it joins, in order.
using StitchRun = std::vector<std::pair<int, int>>;

// Blocks of 8 x 6 stitches cycling through the threads, each band of rows
// shifted by two threads, so every thread meets every other.
inline Chart block_chart(int w, int h) {
  Chart c{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.cells.push_back(kThreads[static_cast<size_t>((x / 8 + 2 * (y / 6)) % 6)].rgb);
  return c;
}

inline bool write_png(const Chart& c, const std::string& path) {
  std::vector<uint8_t> rgb;
  for (uint32_t v : c.cells) {
    rgb.push_back(static_cast<uint8_t>(v >> 16));
    rgb.push_back(static_cast<uint8_t>(v >> 8));
    rgb.push_back(static_cast<uint8_t>(v));
  }
  return stbi_write_png(path.c_str(), c.w, c.h, 3, rgb.data(), c.w * 3) != 0;
}

// ---- the screens --------------------------------------------------------

// Toolbar buttons of an image tab.
inline constexpr double kSaveX = 253, kSaveY = 109;
inline constexpr double kExportChartX = 497, kExportChartY = 86;
inline constexpr double kCaptureChartX = 253, kCaptureChartY = 63;
// The layer bar's Back switch and the tool palette.
inline constexpr double kBackLayerX = 428, kBackLayerY = 138;
inline constexpr double kPencilX = 1157, kPencilY = 240;
inline constexpr double kDropperX = 1157, kDropperY = 377;
// The Export Chart panel.
inline constexpr double kRadioX = 1260, kColourY = 245, kBlackWhiteY = 217, kFullY = 278, kPageY = 306;
inline constexpr double kExportButtonX = 1212, kExportButtonY = 349;
inline constexpr double kPanelCloseX = 1266, kPanelCloseY = 137;

// Saves the tab through the toolbar and closes the "File saved" notice.
inline constexpr double kSavedOkayX = 641, kSavedOkayY = 455;
inline void save_tab(ProgramDriver& p) {
  p.click(kSaveX, kSaveY);
  p.frames(30);
  p.click(kSavedOkayX, kSavedOkayY);
  p.frames(20);
}

// The home screen's PDF page browser.
inline constexpr double kBrowserNextX = 1246, kBrowserNextY = 240;
inline constexpr double kBrowserImportX = 1203, kBrowserImportY = 284;
inline constexpr const char* kPageFolder = "/Temp/Extract Pdf Images/";

// The page pictures the browser got from the extraction, in its order, by
// their sizes (the page file header: u32 width, u32 height).
inline std::vector<std::pair<int, int>> browser_pages(const std::string& area) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(area + kPageFolder))
    if (e.path().extension() == ".bin") names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::pair<int, int>> out;
  for (const std::string& n : names) {
    std::ifstream in(n, std::ios::binary);
    uint32_t w = 0, h = 0;
    in.read(reinterpret_cast<char*>(&w), 4);
    in.read(reinterpret_cast<char*>(&h), 4);
    out.emplace_back(static_cast<int>(w), static_cast<int>(h));
  }
  return out;
}

// The Capture Chart wizard of an image tab, from the toolbar button to the
// commit, taking the border and the stitch counts the program estimates.
inline constexpr double kTermsAgreeX = 167, kTermsAgreeY = 587, kTermsContinueX = 585, kTermsContinueY = 672;
inline constexpr double kIntroContinueX = 585, kIntroContinueY = 572;
inline constexpr double kEstimateBorderX = 1197, kEstimateBorderY = 345;
inline constexpr double kWizardNextX = 1239, kWizardNextY = 691;
inline constexpr double kVerifyContinueX = 585, kVerifyContinueY = 536;
inline constexpr double kCaptureCommitX = 1205, kCaptureCommitY = 692;
inline constexpr double kNonDmcContinueX = 586, kNonDmcContinueY = 518;

// From the image tab through the terms and the first page, with the border
// estimated, to the wizard's border check.
inline void capture_chart_to_border_check(ProgramDriver& p) {
  p.click(kCaptureChartX, kCaptureChartY);
  p.frames(30);
  // The terms, asked once per save area.
  p.click(kTermsAgreeX, kTermsAgreeY);
  p.click(kTermsContinueX, kTermsContinueY);
  p.frames(10);
  p.click(kCaptureChartX, kCaptureChartY);
  p.frames(30);
  p.click(kIntroContinueX, kIntroContinueY);
  p.frames(20);
  p.click(kEstimateBorderX, kEstimateBorderY);
  p.frames(5);
  p.click(kWizardNextX, kWizardNextY);
  p.frames(30);
}

// `traces` runs on the second page, before the commit.
inline void capture_chart(ProgramDriver& p, const std::function<void()>& traces = {}) {
  capture_chart_to_border_check(p);
  p.click(kVerifyContinueX, kVerifyContinueY);  // the grid is read here
  p.frames(20);
  if (traces) traces();
  p.click(kCaptureCommitX, kCaptureCommitY);
  p.frames(30);
  p.click(kNonDmcContinueX, kNonDmcContinueY);
  p.frames(20);
}

// The capture rectangle as the wizard's second page shows it: the screen
// bounds of the picture it fits into the work area, found from a point
// inside it outwards to the work area's background.
struct CaptureView {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int columns = 0, rows = 0;
  double sx(double col) const { return x0 + (x1 - x0) * col / columns; }
  double sy(double row) const { return y0 + (y1 - y0) * row / rows; }
};

inline std::optional<CaptureView> measure_capture_view(const WindowShot& s, int columns, int rows) {
  const int cx = 540, cy = 420;  // inside the picture, left of the wizard panel
  const uint32_t background = s.rgb(5, cy);
  if (s.rgb(cx, cy) == background) return std::nullopt;
  int x0 = cx, x1 = cx, y0 = cy, y1 = cy;
  while (x0 > 0 && s.rgb(x0 - 1, cy) != background) --x0;
  while (x1 + 1 < s.w && s.rgb(x1 + 1, cy) != background) ++x1;
  while (y0 > 0 && s.rgb(cx, y0 - 1) != background) --y0;
  while (y1 + 1 < s.h && s.rgb(cx, y1 + 1) != background) ++y1;
  return CaptureView{double(x0), double(y0), x1 + 1.0, y1 + 1.0, columns, rows};
}

inline constexpr uint32_t kGridOverlay = 0x1E5AFF;  // the capture view's blue over the grid lines it found

// Where the capture view shows the stitch lattice, as a user sees it: the
// view paints the grid lines it found in blue, and the lattice is spread
// between the second line from each edge of the picture. Spreading it over
// the whole picture instead puts clicks up to two pixels beside the lines,
// because the capture rectangle is a few pixels wider than the chart; the
// outermost lines are no help either, as their blue is cut by the picture's
// edge.
inline std::optional<CaptureView> measure_chart_lattice(const WindowShot& s, int columns, int rows) {
  const std::optional<CaptureView> picture = measure_capture_view(s, columns, rows);
  if (!picture) return std::nullopt;
  // The middle of the second blue run met from `from` in steps of `step`,
  // within 48 pixels; none when a run is too long for a line seen across
  // (the scan ran along a line).
  const auto second_line = [](int from, int step, const auto& blue) -> std::optional<double> {
    int runs = 0, first = -1;
    for (int k = 0; k <= 48; ++k) {
      const int at = from + k * step;
      if (blue(at) && k < 48) {
        if (first < 0) first = at;
        if (std::abs(at - first) > 12) return std::nullopt;
      } else if (first >= 0) {
        if (++runs == 2) return (first + at - step) / 2.0 + 0.5;  // the centre of the run's middle
        first = -1;
      }
    }
    return std::nullopt;
  };
  const auto blue_at = [&](int x, int y) { return s.rgb(x, y) == kGridOverlay; };
  std::optional<double> x0, x1, y0, y1;
  for (int k = 0; k < 30 && !(x0 && x1); k += 3) {
    const int y = 420 + k;
    x0 = second_line(static_cast<int>(picture->x0), 1, [&](int x) { return blue_at(x, y); });
    x1 = second_line(static_cast<int>(picture->x1) - 1, -1, [&](int x) { return blue_at(x, y); });
  }
  for (int k = 0; k < 30 && !(y0 && y1); k += 3) {
    const int x = 540 + k;
    y0 = second_line(static_cast<int>(picture->y0), 1, [&](int y) { return blue_at(x, y); });
    y1 = second_line(static_cast<int>(picture->y1) - 1, -1, [&](int y) { return blue_at(x, y); });
  }
  if (!x0 || !x1 || !y0 || !y1) return std::nullopt;
  // Lines 1 and columns - 1 (rows - 1) stretched back out to the lattice.
  const double dx = (*x1 - *x0) / (columns - 2), dy = (*y1 - *y0) / (rows - 2);
  return CaptureView{*x0 - dx, *y0 - dy, *x1 + dx, *y1 + dy, columns, rows};
}

// The screen point of stitch corner (col, row) on the blue lines the view
// shows: the lattice's estimate moved to the middle of the nearest blue line
// within 6 pixels, looked for across each line half a stitch away from the
// corner, where no line runs the other way. The lattice alone is spread
// evenly, but the lines found in a joined picture are not, and at about 2.5
// picture pixels to a screen pixel its error puts a click beside the corner.
inline std::pair<double, double> on_shown_lines(const WindowShot& s, const CaptureView& v, int col, int row) {
  const auto nearest_line = [](double estimate, const auto& blue) {
    const int from = static_cast<int>(std::floor(estimate)) - 6, to = from + 13;
    double best = estimate, bestDistance = 7;
    for (int at = from; at <= to; ++at) {
      if (!blue(at) || blue(at - 1)) continue;
      int end = at;
      while (end + 1 <= to + 3 && blue(end + 1)) ++end;
      if (end - at > 2) continue;  // a line seen along, not across
      const double middle = (at + end) / 2.0 + 0.5;
      if (std::abs(middle - estimate) < bestDistance) best = middle, bestDistance = std::abs(middle - estimate);
    }
    return best;
  };
  const double across = row + 0.5 < v.rows ? row + 0.5 : row - 0.5;
  const double down = col + 0.5 < v.columns ? col + 0.5 : col - 0.5;
  const int y = static_cast<int>(v.sy(across)), x = static_cast<int>(v.sx(down));
  return {nearest_line(v.sx(col), [&](int at) { return s.rgb(at, y) == kGridOverlay; }),
          nearest_line(v.sy(row), [&](int at) { return s.rgb(x, at) == kGridOverlay; })};
}

// Traces a back-stitch run (stitch corners) with CTRL held, as a user marks
// back stitches on the second page; the grid is read again once, on CTRL's
// release. A corner takes two frames: the pointer moves and the button goes
// down in one, up in the next. With the view's shot the clicks land on the
// blue lines it shows, else on the lattice.
inline void trace_run(ProgramDriver& p, const CaptureView& v, const StitchRun& run,
                      const WindowShot* shown = nullptr) {
  p.key_down(17);  // CTRL
  p.frames(1);
  for (const auto& [x, y] : run) {
    const auto [sx, sy] = shown != nullptr ? on_shown_lines(*shown, v, x, y) : std::pair{v.sx(x), v.sy(y)};
    p.place(sx, sy);
    p.press();
    p.release();
  }
  p.key_up(17);
  p.frames(2);
}

// The thread table: number and colour of every DMC thread.
inline std::vector<std::pair<std::string, uint32_t>> dmc_table() {
  std::vector<std::pair<std::string, uint32_t>> out;
  std::ifstream in(std::string(TAVRIN_SOURCE_DIR) + "/assets/dmc_threads.csv");
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
      if (i == line.size() || line[i] == ',') f.push_back(line.substr(start, i - start)), start = i + 1;
    if (f.size() < 5) continue;
    out.emplace_back(f[0], static_cast<uint32_t>(std::stoi(f[2]) << 16 | std::stoi(f[3]) << 8 | std::stoi(f[4])));
  }
  return out;
}

// The number of the thread nearest a colour (RGB distance).
inline std::string nearest_dmc(const std::vector<std::pair<std::string, uint32_t>>& table, uint32_t rgb) {
  long best = -1;
  std::string number;
  for (const auto& [n, c] : table) {
    long d = 0;
    for (int shift : {16, 8, 0}) {
      const long e = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((c >> shift) & 0xFF);
      d += e * e;
    }
    if (best < 0 || d < best) best = d, number = n;
  }
  return number;
}

// Where the image tab shows stitch (0, 0) and how many pixels a stitch takes.
struct Canvas {
  double x0 = 0, y0 = 0, scale = 0;
  double sx(double col) const { return x0 + col * scale; }
  double sy(double row) const { return y0 + row * scale; }
};

// Measures the canvas from one block of a colour on screen: the block that
// shows first from the top (the left one of its row), whose stitches span
// columns c0..c1 and end at row r1 (exclusive ends), its left and right
// edges in view.
inline std::optional<Canvas> measure_canvas(const WindowShot& s, uint32_t rgb, int c0, int c1, int r1) {
  const int right = s.w - 150;  // the tool palette
  int top = -1, left = -1;
  for (int y = 130; y < s.h && top < 0; ++y)
    for (int x = 0; x < right && top < 0; ++x)
      if (s.rgb(x, y) == rgb) top = y, left = x;
  if (top < 0) return std::nullopt;
  const int y = top + 2;
  int x1 = left;
  while (x1 < right && s.rgb(x1, y) == rgb) ++x1;
  const int x = (left + x1) / 2;
  int y1 = top;
  while (y1 < s.h && s.rgb(x, y1) == rgb) ++y1;
  // The canvas frame may hide the outer edges of the first stitches: the
  // block's right and bottom edges place it.
  Canvas c;
  c.scale = static_cast<double>(x1 - left) / (c1 - c0);
  if (c.scale < 1) return std::nullopt;
  c.x0 = x1 - c1 * c.scale;
  c.y0 = y1 - r1 * c.scale;
  return c;
}

// ---- project files ------------------------------------------------------

// An image project file read by its container layout: magic, version, then
// tagged chunks (tag, 0 byte, u32 length, data).
struct ProjectFile {
  nlohmann::json meta;
  std::map<std::string, std::vector<uint8_t>> chunks;
  int main_w = 0, main_h = 0, back_w = -1, back_h = -1;
};

inline std::optional<ProjectFile> read_project(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t i = 0;
  auto text = [&]() -> std::optional<std::string> {
    const size_t start = i;
    while (i < b.size() && b[i] != 0) ++i;
    if (i >= b.size()) return std::nullopt;
    return std::string(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(i++));
  };
  auto u32 = [&]() -> std::optional<uint32_t> {
    if (i + 4 > b.size()) return std::nullopt;
    const uint32_t v = b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t{b[i + 3]} << 24;
    i += 4;
    return v;
  };
  const auto magic = text();
  if (!magic || *magic != "EDIT" || !u32()) return std::nullopt;
  ProjectFile f;
  while (i < b.size() && b[i] != 0) {
    const auto tag = text();
    const auto len = u32();
    if (!tag || !len || i + *len > b.size()) return std::nullopt;
    f.chunks[*tag].assign(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + *len));
    i += *len;
  }
  if (!f.chunks.count("JSON") || !f.chunks.count("MAIN")) return std::nullopt;
  const std::vector<uint8_t>& j = f.chunks["JSON"];
  f.meta = nlohmann::json::parse(std::string(j.begin(), j.end()), nullptr, false);
  if (f.meta.is_discarded()) return std::nullopt;
  f.main_w = f.meta["main_dim"][0].get<int>();
  f.main_h = f.meta["main_dim"][1].get<int>();
  f.back_w = f.meta["back_dim"][0].get<int>();
  f.back_h = f.meta["back_dim"][1].get<int>();
  return f;
}

// The main layer as a chart (RGBA pixels; a pixel without alpha reads as
// 0xFF000000, never a thread).
inline Chart main_layer(const ProjectFile& f) {
  Chart c{f.main_w, f.main_h, {}};
  const std::vector<uint8_t>& m = f.chunks.at("MAIN");
  for (size_t k = 0; k + 3 < m.size(); k += 4)
    c.cells.push_back(m[k + 3] == 0 ? 0xFF000000u : uint32_t{m[k]} << 16 | uint32_t{m[k + 1]} << 8 | m[k + 2]);
  return c;
}

// A back stitch of half a stitch's length between two neighbouring nodes
// (half-stitch units), with its colour.
using Segment = std::tuple<int, int, int, int>;

// The back stitches of a back-stitch layer (eight pixels per stitch, node n
// on pixel 4n - 1), cut into steps between neighbouring nodes: a step is
// there when the pixel a quarter along it holds ink.
inline std::map<Segment, uint32_t> back_steps(const ProjectFile& f) {
  std::map<Segment, uint32_t> out;
  const auto it = f.chunks.find("BACK");
  if (it == f.chunks.end() || f.back_w <= 0 || f.back_h <= 0) return out;
  const std::vector<uint8_t>& b = it->second;
  if (b.size() != static_cast<size_t>(f.back_w) * f.back_h * 4) return out;
  auto ink = [&](int x, int y) -> std::optional<uint32_t> {
    if (x < 0 || y < 0 || x >= f.back_w || y >= f.back_h) return std::nullopt;
    const uint8_t* p = &b[(static_cast<size_t>(y) * f.back_w + x) * 4];
    if (p[3] < 128) return std::nullopt;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  const int nx = f.back_w / 4, ny = f.back_h / 4;
  for (int m = 1; m < ny; ++m)
    for (int n = 1; n < nx; ++n) {
      const int x = 4 * n - 1, y = 4 * m - 1;
      if (auto c = ink(x + 1, y); c && n + 1 < nx) out[{n, m, n + 1, m}] = *c;
      if (auto c = ink(x, y + 1); c && m + 1 < ny) out[{n, m, n, m + 1}] = *c;
      if (auto c = ink(x + 1, y + 1); c && n + 1 < nx && m + 1 < ny && !ink(x + 1, y) && !ink(x, y + 1))
        out[{n, m, n + 1, m + 1}] = *c;
      if (auto c = ink(x + 3, y + 1); c && n + 1 < nx && m + 1 < ny && !ink(x + 3, y) && !ink(x + 4, y + 1))
        out[{n + 1, m, n, m + 1}] = *c;
    }
  return out;
}

// The half-stitch steps back-stitch runs make, each with the thread colour.
inline std::map<Segment, uint32_t> expected_steps(const std::vector<StitchRun>& runs, uint32_t colour) {
  std::map<Segment, uint32_t> out;
  for (const auto& runPoints : runs)
    for (size_t i = 1; i < runPoints.size(); ++i) {
      int n = 2 * runPoints[i - 1].first, m = 2 * runPoints[i - 1].second;
      const int n1 = 2 * runPoints[i].first, m1 = 2 * runPoints[i].second;
      const int dn = (n1 > n) - (n1 < n), dm = (m1 > m) - (m1 < m);
      while (n != n1 || m != m1) {
        const int a = n + dn, b = m + dm;
        if (dn != 0 && dm != 0 && dn != dm)
          out[{std::max(n, a), std::min(m, b), std::min(n, a), std::max(m, b)}] = colour;
        else
          out[{std::min(n, a), std::min(m, b), std::max(n, a), std::max(m, b)}] = colour;
        n = a, m = b;
      }
    }
  return out;
}

// ---- command-line tools -------------------------------------------------

// Runs a shell command line; its exit status and standard output.
inline std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* f = ::popen((command + " 2>&1").c_str(), "r");
  if (f == nullptr) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int status = ::pclose(f);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline int pdf_pages(const std::string& pdf) {
  const auto [status, out] = run("pdfinfo " + quoted(pdf));
  const size_t at = out.find("Pages:");
  if (status != 0 || at == std::string::npos) return -1;
  return std::atoi(out.c_str() + at + 6);
}

// An RGB picture read from a PNG file.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

inline std::optional<Picture> read_picture(const std::string& path) {
  Picture pic;
  int comp = 0;
  unsigned char* px = stbi_load(path.c_str(), &pic.w, &pic.h, &comp, 3);
  if (px == nullptr) return std::nullopt;
  pic.rgb.assign(px, px + static_cast<size_t>(pic.w) * pic.h * 3);
  stbi_image_free(px);
  return pic;
}

inline bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// Whether the picture holds a square of side n of one colour near rgb.
inline bool holds_square(const Picture& pic, uint32_t rgb, int n, int tolerance = 10) {
  for (int y = 0; y + n <= pic.h; y += 1)
    for (int x = 0; x + n <= pic.w; x += 1) {
      bool all = true;
      for (int j = 0; j < n && all; ++j)
        for (int i = 0; i < n && all; ++i) all = near(pic.at(x + i, y + j), rgb, tolerance);
      if (all) return true;
    }
  return false;
}

// Captures the active tab's picture into stitches, saves the tab and reads
// its project file back; the window is kept at shotPath.
inline std::optional<ProjectFile> capture_and_save(ProgramDriver& p, const std::string& project,
                                                   const std::string& shotPath,
                                                   const std::function<void()>& traces = {}) {
  p.frames(30);
  capture_chart(p, traces);
  save_tab(p);
  p.shot(shotPath);
  return read_project(project);
}

}  // namespace tavrin::test::journey
