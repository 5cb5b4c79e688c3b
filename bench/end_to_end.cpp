// From a photograph to a printable chart through the real program: the
// release Tavrin started headless in a private save area and driven through
// its command stream as a user drives it. A 4000 x 3000 JPEG is opened
// through New Project, resampled to 200 stitches wide (the Resample slider
// ends at cells of 16, so in two passes: cells of 10, then of 2), reduced to
// 40 DMC colours with Edit Colors and exported as a Page-mode PDF.
//
// Each step is timed from its first input to the frame that finishes it
// (the project file on disk, the resampling job's result written and
// applied, the colour preview applied, the PDF written), as wall time and as
// the program's CPU time over all its threads (/proc/<pid>/stat), the few
// frames a panel takes to settle included; the fades and the notice waited
// for between steps are left out. The whole is the sum of the steps; the
// program's whole life (start and end included) is given apart, with its CPU
// time over all threads (RUSAGE_CHILDREN).
//
// Run it pinned to as many cores as the figure wants, e.g.
//   taskset -c 0-7 build/release/bench/bench_end_to_end
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/resample.h"
#include "temp_folder.hpp"

namespace {
bool g_driver_failed = false;
}  // namespace
#define TAVRIN_DRIVER_FAILURE(message) (std::cerr << "end to end: " << message << '\n', g_driver_failed = true)
#include "e2e/open_file.hpp"
#include "e2e/picture/pictures.hpp"
#include "support/program_driver.hpp"

namespace {

namespace fs = std::filesystem;
using tavrin::test::ProgramDriver;

constexpr int kPhotoW = 4000, kPhotoH = 3000;
constexpr int kFirstCell = 10, kSecondCell = 2;  // 4000 -> 400 -> 200 stitches across
constexpr int kColours = 40;

// The image tab of the 1280 x 720 window.
constexpr double kResampleX = 892, kResampleY = 86;
constexpr double kEditColorsX = 634, kEditColorsY = 40;
constexpr double kExportChartX = 497, kExportChartY = 86;
// The Resample panel: the cell slider's track starts at (1198, 190) and maps
// 70 pixels onto cells 2 .. 16 (5 pixels a cell); a radio per method, 28
// pixels apart; Apply.
constexpr double kCellTrackX = 1198, kCellTrackY = 190;
constexpr double kResampleApplyX = 1239, kResampleApplyY = 513;
constexpr int kPanelProbeX = 1125, kPanelProbeY = 530;  // the panel's ground, the work area's once it closes
constexpr int kJobFrames = 100000, kRetryFrames = 20, kApplyTries = 200;
double method_y(int method) { return 220.0 + 28 * method; }
constexpr double kMethodX = 1261;
// The Edit Colors panel: the colour slider runs 200 pixels from 650 over
// 1 .. 80 colours (the knob starts at its right end); Apply.
constexpr double kColoursTrackX = 650, kColoursTrackY = 139;
constexpr double kEditColorsApplyX = 1239, kEditColorsApplyY = 243;
// The Export Chart panel: Color symbols, Page layout, Export.
constexpr double kExportRadioX = 1260, kColourY = 245, kPageY = 306;
constexpr double kExportButtonX = 1212, kExportButtonY = 349;
constexpr double kPanelCloseX = 1266, kPanelCloseY = 137;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The CPU time of a live process over all its threads.
double process_cpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stod(f);
    if (i == 15) {
      stime = std::stod(f);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double children_cpu() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What the check after the journey reads from the saved project: the main
// layer's size ("main_dim": [w, h] in the JSON chunk) and its colours. The
// file is a magic text, a u32 version, then chunks (tag text and 0 byte, u32
// length, data).
struct SavedChart {
  int w = 0, h = 0;
  std::set<uint32_t> colours;
};
SavedChart read_saved(const std::string& project) {
  std::ifstream in(project, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SavedChart out;
  size_t i = b.find('\0');
  if (i == std::string::npos) return out;
  i += 5;
  auto u32 = [&](size_t at) {
    return uint32_t{static_cast<uint8_t>(b[at])} | uint32_t{static_cast<uint8_t>(b[at + 1])} << 8 |
           uint32_t{static_cast<uint8_t>(b[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(b[at + 3])} << 24;
  };
  while (i < b.size() && b[i] != '\0') {
    const size_t end = b.find('\0', i);
    if (end == std::string::npos || end + 5 > b.size()) break;
    const std::string tag = b.substr(i, end - i);
    const size_t n = u32(end + 1), at = end + 5;
    if (at + n > b.size()) break;
    if (tag == "JSON") {
      const size_t key = b.find("\"main_dim\"", at);
      const size_t open = key < at + n ? b.find('[', key) : std::string::npos;
      if (open != std::string::npos) std::sscanf(b.c_str() + open, "[ %d , %d", &out.w, &out.h);
    } else if (tag == "MAIN") {
      for (size_t k = at; k + 3 < at + n; k += 4)
        if (b[k + 3] != 0)
          out.colours.insert(uint32_t{static_cast<uint8_t>(b[k])} << 16 | uint32_t{static_cast<uint8_t>(b[k + 1])} << 8 |
                             static_cast<uint8_t>(b[k + 2]));
    }
    i = at + n;
  }
  return out;
}

// The journey with its stopwatch: each step's wall and CPU time.
class Journey {
 public:
  explicit Journey(const std::string& area) : area_(area), p_(area) { p_.frames(10); }
  ProgramDriver& p() { return p_; }

  template <class Body>
  bool step(const char* name, Body body) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = process_cpu(p_.pid());
    const bool ok = body();
    steps_.push_back({name, seconds(t0, std::chrono::steady_clock::now()), process_cpu(p_.pid()) - c0});
    if (!ok) std::cerr << "end to end: step \"" << name << "\" did not finish\n";
    return ok && !g_driver_failed;
  }
  struct Step {
    std::string name;
    double wall, cpu;
  };
  const std::vector<Step>& steps() const { return steps_; }

  void click(double x, double y) { p_.click(x, y); }
  void drag(double x0, double y0, double x1, double y1) { p_.drag(x0, y0, x1, y1, 4); }

  // The resampling job's work file: a launch writes the picture into it in
  // the frame that starts the job, the job replaces it with its result.
  std::string work_file() const { return area_ + "/" TAVRIN_RESAMPLE_FOLDER TAVRIN_RESAMPLE_WORK_FILE; }
  uintmax_t work_size() const {
    std::error_code ec;
    const uintmax_t n = fs::file_size(work_file(), ec);
    return ec ? 0 : n;
  }

  // Gives an input that starts a job, again while `launched` does not hold
  // (the panel takes it only once the last job is delivered, a frame or two
  // after its file), then runs frames until the work file holds a result of
  // w x h.
  bool run_job(const std::function<void()>& input, const std::function<bool()>& launched, int w, int h) {
    const uintmax_t bytes = static_cast<uintmax_t>(w) * h * 4;
    input();
    bool started = false;
    for (int frame = 0; frame < kJobFrames && !p_.ended(); ++frame) {
      started = started || launched();
      if (started && work_size() == bytes) return true;
      if (!started && frame % kRetryFrames == kRetryFrames - 1) input();
      p_.frames(1);
    }
    std::cerr << "end to end: no " << w << " x " << h << " result; the work file holds " << work_size()
              << " bytes\n";
    return false;
  }

  // Clicks the Resample panel's Apply until the panel has closed (it takes
  // the click once the program has the job's result).
  bool apply_resample() {
    const uint32_t open = p_.shot().rgb(kPanelProbeX, kPanelProbeY);
    for (int tries = 0; tries < kApplyTries && !p_.ended(); ++tries) {
      click(kResampleApplyX, kResampleApplyY);
      p_.frames(2);
      if (p_.shot().rgb(kPanelProbeX, kPanelProbeY) != open) return true;
    }
    std::cerr << "end to end: the Resample panel did not take Apply\n";
    return false;
  }

 private:
  std::string area_;
  ProgramDriver p_;
  std::vector<Step> steps_;
};

// Picks the method's radio (Top Left is already chosen; the radio's dot
// shows the pick took) and waits for its w x h result.
bool choose_method(Journey& j, int method, int w, int h) {
  if (method == 0) return true;
  ProgramDriver& p = j.p();
  const int x = static_cast<int>(kMethodX), y = static_cast<int>(method_y(method));
  const uint32_t unpicked = p.shot().rgb(x, y);
  return j.run_job([&] { j.click(kMethodX, method_y(method)); }, [&] { return p.shot().rgb(x, y) != unpicked; }, w,
                   h);
}

void EndToEnd(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const std::string dir = bench::temp_folder("tavrin-bench-end-to-end");
  const std::string photo = dir + "photo.jpg";
  if (!fs::exists(photo) && !tavrin::test::photo_like(kPhotoW, kPhotoH).write_jpeg(photo)) {
    state.SkipWithError("cannot write the photograph");
    return;
  }
  std::vector<Journey::Step> sums;
  double total_wall = 0, total_cpu = 0, life_wall = 0, life_cpu = 0, this_wall = 0;
  int runs = 0;
  for (auto _ : state) {
    const std::string area = dir + "area-" + std::to_string(runs);
    fs::remove_all(area);
    const std::string project = area + "/Files/Edit/photo.tavr", pdf = area + "/photo.pdf";
    const double children0 = children_cpu();
    const auto life0 = std::chrono::steady_clock::now();
    bool ok = true;
    {
      Journey j(area);
      ProgramDriver& p = j.p();
      j.click(tavrin::test::kNewProjectX, tavrin::test::kNewProjectY);
      p.frames(30);  // the chooser fades in
      ok = ok && j.step("open", [&] {
        p.answer_file(photo);
        j.click(tavrin::test::kChooserContinueX, tavrin::test::kChooserContinueY);
        return p.run_until([&] { return fs::exists(project); }, 200000, 1);
      });
      p.frames(40);  // the new tab fades in
      // First pass: the panel opens with a job at cells of 2; the knob is
      // free once it is done; cells of 10, then the method.
      // The panel opens with a job at cells of 2 (it always launches); the
      // slider's launch shows as the picture in the work file.
      const auto opens = [] { return true; };
      ok = ok && j.step("resample 1/10", [&] {
        if (!j.run_job([&] { j.click(kResampleX, kResampleY); }, opens, kPhotoW / 2, kPhotoH / 2)) return false;
        const uintmax_t before = j.work_size();
        if (!j.run_job(
                [&] { j.drag(kCellTrackX, kCellTrackY, kCellTrackX + (kFirstCell - 2 + 0.5) * 5, kCellTrackY); },
                [&] { return j.work_size() != before; }, kPhotoW / kFirstCell, kPhotoH / kFirstCell))
          return false;
        return choose_method(j, method, kPhotoW / kFirstCell, kPhotoH / kFirstCell) && j.apply_resample();
      });
      p.frames(10);
      // Second pass: the panel opens at cells of 2 again.
      constexpr int w2 = kPhotoW / kFirstCell / kSecondCell, h2 = kPhotoH / kFirstCell / kSecondCell;
      ok = ok && j.step("resample 1/2", [&] {
        return j.run_job([&] { j.click(kResampleX, kResampleY); }, opens, w2, h2) &&
               choose_method(j, method, w2, h2) && j.apply_resample();
      });
      p.frames(10);
      ok = ok && j.step("40 colours", [&] {
        j.click(kEditColorsX, kEditColorsY);
        j.drag(kColoursTrackX + 200, kColoursTrackY, kColoursTrackX + (kColours - 0.5) * 200.0 / 79.0,
               kColoursTrackY);
        p.frames(2);  // the preview of 40 colours
        j.click(kEditColorsApplyX, kEditColorsApplyY);
        return true;
      });
      p.frames(200);  // the conversion's notice passes
      ok = ok && j.step("Page PDF", [&] {
        j.click(kExportChartX, kExportChartY);
        p.frames(5);
        j.click(kExportRadioX, kColourY);
        j.click(kExportRadioX, kPageY);
        p.answer_file(pdf);
        j.click(kExportButtonX, kExportButtonY);  // the export runs in this frame
        return fs::exists(pdf);
      });
      this_wall = 0;
      for (size_t i = 0; i < j.steps().size(); ++i) {
        this_wall += j.steps()[i].wall;
        if (sums.size() <= i) sums.push_back({j.steps()[i].name, 0, 0});
        sums[i].wall += j.steps()[i].wall;
        sums[i].cpu += j.steps()[i].cpu;
        total_wall += j.steps()[i].wall;
        total_cpu += j.steps()[i].cpu;
      }
      // The chart the PDF came from, saved once more and checked (not timed).
      if (ok) {
        fs::remove(project);
        j.click(kPanelCloseX, kPanelCloseY);
        p.frames(10);
        p.chord(17, 'S');  // Ctrl+S
        ok = p.run_until([&] { return fs::exists(project); }, 2000, 1);
        if (!ok) std::cerr << "end to end: the chart was not saved\n";
      }
      if (p.quit() != 0) {
        std::cerr << "end to end: the program did not end cleanly\n";
        ok = false;
      }
    }
    life_wall += seconds(life0, std::chrono::steady_clock::now());
    life_cpu += children_cpu() - children0;
    ++runs;
    if (ok && !(fs::exists(pdf) && fs::file_size(pdf) > 1000)) {
      std::cerr << "end to end: no PDF\n";
      ok = false;
    }
    if (ok) {
      const SavedChart chart = read_saved(project);
      ok = chart.w == kPhotoW / kFirstCell / kSecondCell && chart.h == kPhotoH / kFirstCell / kSecondCell &&
           !chart.colours.empty() && chart.colours.size() <= kColours;
      if (!ok)
        std::cerr << "end to end: the saved chart is " << chart.w << " x " << chart.h << " of "
                  << chart.colours.size() << " colours\n";
    }
    fs::remove_all(area);
    if (!ok) {
      state.SkipWithError("the journey did not finish; see the messages above");
      return;
    }
    state.SetIterationTime(this_wall);
  }
  for (const Journey::Step& s : sums) {
    state.counters[s.name + " s"] = s.wall / runs;
    state.counters[s.name + " cpu s"] = s.cpu / runs;
  }
  state.counters["steps s"] = total_wall / runs;
  state.counters["steps cpu s"] = total_cpu / runs;
  state.counters["program life s"] = life_wall / runs;
  state.counters["program life cpu s"] = life_cpu / runs;
}

}  // namespace

// Arguments: the resampling method of both passes (0 Top Left, 2 Mean).
BENCHMARK(EndToEnd)->Arg(0)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
