// From a photograph to a printable chart through the real program: the
// release Tavrin started headless in a private save area and driven through
// its command stream as a user drives it. A 4000 x 3000 JPEG is opened
// through New Project, resampled to 200 stitches wide (the Resample slider
// ends at cells of 16, so in two passes: cells of 10, then of 2), reduced to
// 40 colours with Edit Colors and exported as a Page-mode PDF.
//
// The program runs its frames as a window does: 60 a second while the bench
// waits within a step (for a job, a panel, a file), and a frame at rest draws
// nothing (TAVRIN_STILL_FRAMES=skip); frames run back to back in the test
// mode, where every frame draws and is checked, would charge the step with
// the frames a fast driver asks for rather than the work a user's program
// does. TAVRIN_BENCH_TEST_FRAMES=1 runs the steps' frames that way instead.
//
// Each step is timed from its first input to the frame that finishes it
// (the project file on disk, the resampling job's result written and
// applied, the Edit Colors panel closed by Apply with the reduced layers
// recorded, the PDF written), as wall time and as the program's CPU time
// over all its threads (its CPU clock), the few frames a panel takes to
// settle included; the fades and the notice waited for between steps are left
// out, and so are the window images the bench asks for to see where a step
// stands. The whole is the sum of the steps; the program's whole life (start
// and end included) is given apart, with its CPU time over all threads
// (RUSAGE_CHILDREN).
//
// Beside each journey the same work is done alone in this process by the
// libraries that do each part: the JPEG decoded by libjpeg-turbo, resized by
// OpenCV (INTER_AREA, both passes), reduced to 40 colours by libimagequant,
// and the journey's PDF sheets joined into a PDF by our writer (CreatePdf).
// Journeys and parts alternate (which goes first alternates too); a row gives
// the medians of each step, of each part and of the paired ratios step / part
// and journey / parts (CPU over all threads). TAVRIN_BENCH_PAIRS sets the
// number of pairs (3). The benchmark starts itself again with
// OMP_WAIT_POLICY=passive unless that is set: libimagequant's OpenMP workers
// otherwise spin after the colour part, on the CPU of the parts after it.
//
// Run it pinned to as many cores as the figure wants, e.g.
//   taskset -c 0-7 build/release/bench/bench_end_to_end
// TAVRIN_BENCH_BIN_DIR=<folder> drives the program of another build;
// TAVRIN_BENCH_KEEP=<folder> keeps each method's last PDF and its sheets
// there (m<method>/photo.pdf, m<method>/sheets), to compare two builds' bytes.
// TAVRIN_BENCH_SHOTS=<folder> saves the window once the PDF is written (the
// Page preview; untimed) as m<method>-page.png there, and in a 1920 x 1080
// window as m<method>-page-1920.png, to compare two builds' screens.
// TAVRIN_BENCH_MARKS=1 prints each step's start and end on the monotonic
// clock (seconds) to stderr, to cut a profile recorded with that clock
// (perf record -k CLOCK_MONOTONIC) to one step.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/pdf.h"
#include "api/resample.h"
#include "cpu_time.hpp"
#include "msgbox/msgbox.hpp"
#include "paired.hpp"
#include "temp_folder.hpp"
#if TAVRIN_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif
#if TAVRIN_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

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
constexpr int kColoursProbeX = 1150, kColoursProbeY = 255;  // the panel's ground, left of Apply
// The Export Chart panel: Color symbols, Page layout, Export.
constexpr double kExportRadioX = 1260, kColourY = 245, kPageY = 306;
constexpr double kExportButtonX = 1212, kExportButtonY = 349;
constexpr double kPanelCloseX = 1266, kPanelCloseY = 137;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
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
  // TAVRIN_BENCH_BIN_DIR names another build's program folder (an older
  // build, for figures before and after a change).
  static ProgramDriver::Options options(const std::string& area) {
    ProgramDriver::Options o = ProgramDriver::in(area);
    if (const char* bin = std::getenv("TAVRIN_BENCH_BIN_DIR"); bin != nullptr && *bin != '\0') o.bin_dir = bin;
    if (window_frames()) o.env.push_back("TAVRIN_STILL_FRAMES=skip");
    return o;
  }
  static bool window_frames() {
    const char* test = std::getenv("TAVRIN_BENCH_TEST_FRAMES");
    return test == nullptr || *test == '\0' || std::string(test) == "0";
  }
  explicit Journey(const std::string& area) : area_(area), p_(options(area)) { p_.frames(10); }
  ProgramDriver& p() { return p_; }

  // One frame of a step, at a window's pace (see the top of the file).
  void frame() {
    if (window_frames()) {
      const auto now = std::chrono::steady_clock::now();
      next_frame_ = std::max(next_frame_ + std::chrono::microseconds(16667), now);
      std::this_thread::sleep_until(next_frame_);
    }
    p_.frames(1);
  }
  void frames(int n) {
    for (int k = 0; k < n && !p_.ended(); ++k) frame();
  }
  // Runs a step's frames until pred() holds or the program has ended.
  template <class Pred>
  bool run_until(Pred pred) {
    while (!pred()) {
      if (p_.ended()) return false;
      frame();
    }
    return true;
  }

  template <class Body>
  bool step(const char* name, Body body) {
    probes_wall_ = probes_cpu_ = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = bench::process_cpu_seconds(p_.pid());
    const bool ok = body();
    const auto t1 = std::chrono::steady_clock::now();
    const double wall = seconds(t0, t1), cpu = bench::process_cpu_seconds(p_.pid()) - c0;
    if (const char* marks = std::getenv("TAVRIN_BENCH_MARKS"); marks != nullptr && *marks == '1')
      std::fprintf(stderr, "end to end: step \"%s\" from %.6f to %.6f\n", name,
                   std::chrono::duration<double>(t0.time_since_epoch()).count(),
                   std::chrono::duration<double>(t1.time_since_epoch()).count());
    steps_.push_back({name, wall - probes_wall_, cpu - probes_cpu_});
    if (!ok) std::cerr << "end to end: step \"" << name << "\" did not finish\n";
    return ok && !g_driver_failed;
  }
  // The window image that tells where a step stands, left out of its time.
  tavrin::test::WindowShot probe() {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = bench::process_cpu_seconds(p_.pid());
    tavrin::test::WindowShot shot = p_.shot();
    probes_wall_ += seconds(t0, std::chrono::steady_clock::now());
    probes_cpu_ += bench::process_cpu_seconds(p_.pid()) - c0;
    return shot;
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
  // The work folder as made last (its inode and birth time; files made and
  // removed in it change neither): every launch empties it by making it anew.
  struct FolderMark {
    uint64_t inode = 0;
    int64_t bornNs = 0;
    bool operator==(const FolderMark&) const = default;
  };
  FolderMark work_folder() const {
    struct statx st {};
    if (::statx(AT_FDCWD, (area_ + "/" TAVRIN_RESAMPLE_FOLDER).c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0)
      return {};
    return {st.stx_ino, static_cast<int64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec};
  }

  // Gives an input that starts a job, again while `launched` does not hold
  // (the panel takes it only once the last job is delivered, a frame or two
  // after its file), then runs frames until the work file holds a result of
  // w x h, or, for a program that takes the result out of the folder when
  // it is delivered, until a launch has made the folder anew and no work
  // file is left in it (the launch's frame writes one; a small job can be
  // delivered within the frames of the input that starts it).
  bool run_job(const std::function<void()>& input, const std::function<bool()>& launched, int w, int h) {
    const uintmax_t bytes = static_cast<uintmax_t>(w) * h * 4;
    const FolderMark before = work_folder();
    input();
    bool started = false;
    for (int frame = 0; frame < kJobFrames && !p_.ended(); ++frame) {
      started = started || launched();
      if (started) {
        const uintmax_t now = work_size();
        if (now == bytes || (now == 0 && !(work_folder() == before))) return true;
      }
      if (!started && frame % kRetryFrames == kRetryFrames - 1) input();
      this->frame();
    }
    std::cerr << "end to end: no " << w << " x " << h << " result; the work file holds " << work_size()
              << " bytes\n";
    return false;
  }

  // Clicks a panel's Apply until the panel has closed, seen at a point of its
  // ground (it takes the click once its work is ready: the Resample panel
  // once the program has the job's result, Edit Colors once its preview is
  // made). The work that Apply starts runs in the frame that takes it.
  bool apply(const char* panel, double x, double y, int probe_x, int probe_y) {
    const uint32_t open = probe().rgb(probe_x, probe_y);
    for (int tries = 0; tries < kApplyTries && !p_.ended(); ++tries) {
      click(x, y);
      frames(2);
      if (probe().rgb(probe_x, probe_y) != open) return true;
    }
    std::cerr << "end to end: the " << panel << " panel did not take Apply\n";
    return false;
  }
  bool apply_resample() { return apply("Resample", kResampleApplyX, kResampleApplyY, kPanelProbeX, kPanelProbeY); }

 private:
  std::string area_;
  ProgramDriver p_;
  std::vector<Step> steps_;
  double probes_wall_ = 0, probes_cpu_ = 0;
  std::chrono::steady_clock::time_point next_frame_{};
};

// Picks the method's radio (Top Left is already chosen; the radio's dot
// shows the pick took) and waits for its w x h result.
bool choose_method(Journey& j, int method, int w, int h) {
  if (method == 0) return true;
  const int x = static_cast<int>(kMethodX), y = static_cast<int>(method_y(method));
  const uint32_t unpicked = j.probe().rgb(x, y);
  return j.run_job([&] { j.click(kMethodX, method_y(method)); }, [&] { return j.probe().rgb(x, y) != unpicked; }, w,
                   h);
}

struct JourneyRun {
  std::vector<Journey::Step> steps;
  double life_wall = 0, life_cpu = 0;
};

// One journey from the photograph in a fresh save area under dir; its PDF
// sheets are copied to `sheets` for the PDF part. Empty when it did not finish.
std::optional<JourneyRun> run_journey(int method, const std::string& dir, const std::string& photo, int run,
                                      const std::string& sheets) {
  const std::string area = dir + "area-" + std::to_string(run);
  fs::remove_all(area);
  const std::string project = area + "/Files/Edit/photo.tavr", pdf = area + "/photo.pdf";
  const double children0 = children_cpu();
  const auto life0 = std::chrono::steady_clock::now();
  JourneyRun out;
  bool ok = true;
  {
    Journey j(area);
    ProgramDriver& p = j.p();
    j.click(tavrin::test::kNewProjectX, tavrin::test::kNewProjectY);
    p.frames(30);  // the chooser fades in
    ok = ok && j.step("open", [&] {
      p.answer_file(photo);
      j.click(tavrin::test::kChooserContinueX, tavrin::test::kChooserContinueY);
      return j.run_until([&] { return fs::exists(project); });
    });
    p.frames(40);  // the new tab fades in
    // First pass: the panel opens with a job at cells of 2 (it always
    // launches); the knob is free once it is done; cells of 10, then the
    // method. The slider's launch shows as the work folder made anew.
    const auto opens = [] { return true; };
    ok = ok && j.step("resample 1/10", [&] {
      if (!j.run_job([&] { j.click(kResampleX, kResampleY); }, opens, kPhotoW / 2, kPhotoH / 2)) return false;
      const Journey::FolderMark before = j.work_folder();
      if (!j.run_job([&] { j.drag(kCellTrackX, kCellTrackY, kCellTrackX + (kFirstCell - 2 + 0.5) * 5, kCellTrackY); },
                     [&] { return !(j.work_folder() == before); }, kPhotoW / kFirstCell, kPhotoH / kFirstCell))
        return false;
      return choose_method(j, method, kPhotoW / kFirstCell, kPhotoH / kFirstCell) && j.apply_resample();
    });
    p.frames(10);
    // Second pass: the panel opens at cells of 2 again.
    constexpr int w2 = kPhotoW / kFirstCell / kSecondCell, h2 = kPhotoH / kFirstCell / kSecondCell;
    ok = ok && j.step("resample 1/2", [&] {
      return j.run_job([&] { j.click(kResampleX, kResampleY); }, opens, w2, h2) && choose_method(j, method, w2, h2) &&
             j.apply_resample();
    });
    p.frames(10);
    // The knob starts at its right end; its release makes the preview, which
    // Apply takes once it is made.
    ok = ok && j.step("40 colours", [&] {
      j.click(kEditColorsX, kEditColorsY);
      j.drag(kColoursTrackX + 200, kColoursTrackY, kColoursTrackX + (kColours - 0.5) * 200.0 / 79.0, kColoursTrackY);
      return j.apply("Edit Colors", kEditColorsApplyX, kEditColorsApplyY, kColoursProbeX, kColoursProbeY);
    });
    p.frames(200);  // the conversion's notice passes
    ok = ok && j.step("Page PDF", [&] {
      j.click(kExportChartX, kExportChartY);
      j.frames(5);
      j.click(kExportRadioX, kColourY);
      j.click(kExportRadioX, kPageY);
      p.answer_file(pdf);
      j.click(kExportButtonX, kExportButtonY);  // the export runs in this frame
      return fs::exists(pdf);
    });
    out.steps = j.steps();
    if (const char* shots = std::getenv("TAVRIN_BENCH_SHOTS"); ok && shots != nullptr && *shots != '\0') {
      fs::create_directories(shots);
      p.frames(3);
      p.shot((fs::path(shots) / ("m" + std::to_string(method) + "-page.png")).string());
      // The same preview in a 1920 x 1080 window, then back for the clicks below.
      p.command("size 1920 1080");
      p.frames(10);
      p.shot((fs::path(shots) / ("m" + std::to_string(method) + "-page-1920.png")).string());
      p.command("size 1280 720");
      p.frames(10);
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
  out.life_wall = seconds(life0, std::chrono::steady_clock::now());
  out.life_cpu = children_cpu() - children0;
  if (ok && !(fs::exists(pdf) && fs::file_size(pdf) > 1000)) {
    std::cerr << "end to end: no PDF\n";
    ok = false;
  }
  if (ok) {
    const SavedChart chart = read_saved(project);
    ok = chart.w == kPhotoW / kFirstCell / kSecondCell && chart.h == kPhotoH / kFirstCell / kSecondCell &&
         !chart.colours.empty() && chart.colours.size() <= kColours;
    if (!ok)
      std::cerr << "end to end: the saved chart is " << chart.w << " x " << chart.h << " of " << chart.colours.size()
                << " colours\n";
  }
  if (ok) {
    std::error_code ec;
    fs::remove_all(sheets, ec);
    fs::copy(area + "/Temp/Create Pdf", sheets, fs::copy_options::recursive, ec);
    if (ec) {
      std::cerr << "end to end: the PDF sheets were not kept: " << ec.message() << '\n';
      ok = false;
    }
  }
  if (const char* keep = std::getenv("TAVRIN_BENCH_KEEP"); ok && keep != nullptr && *keep != '\0') {
    const fs::path to = fs::path(keep) / ("m" + std::to_string(method));
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to, ec);
    fs::copy(pdf, to / "photo.pdf", ec);
    if (!ec) fs::copy(sheets, to / "sheets", fs::copy_options::recursive, ec);
    if (ec) std::cerr << "end to end: the PDF was not kept in " << to << ": " << ec.message() << '\n';
  }
  fs::remove_all(area);
  if (!ok) return std::nullopt;
  return out;
}

// The parts of the journey done alone, each by its library, on the journey's
// own data: the photograph, the resized pictures, the PDF sheets.
struct jpeg_failure {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

std::vector<uint8_t> decode_jpeg(const std::string& path, int& w, int& h) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  jpeg_decompress_struct info{};
  jpeg_failure err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<jpeg_failure*>(c->err)->jump, 1); };
  std::vector<uint8_t> rgba;
  w = h = 0;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  rgba.resize(static_cast<size_t>(w) * h * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgba.data() + static_cast<size_t>(info.output_scanline) * w * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgba;
}

struct PartTimes {
  tavrin::bench::Usage decode, resize1, resize2, colours, pdf;
  bool ok = false;
};

void quiet_box(const std::string&, const std::string&, tavrin::platform::MessageIcon) {}

PartTimes run_parts(const std::string& photo, const std::string& sheets, const std::string& out) {
  using tavrin::bench::Measure;
  PartTimes t;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  t.decode = Measure([&] { rgba = decode_jpeg(photo, w, h); });
  if (w != kPhotoW || h != kPhotoH) return t;
#if TAVRIN_HAVE_OPENCV
  const cv::Mat photoMat(h, w, CV_8UC4, rgba.data());
  cv::Mat first, second;
  t.resize1 = Measure(
      [&] { cv::resize(photoMat, first, cv::Size(w / kFirstCell, h / kFirstCell), 0, 0, cv::INTER_AREA); });
  t.resize2 = Measure(
      [&] { cv::resize(first, second, cv::Size(first.cols / kSecondCell, first.rows / kSecondCell), 0, 0, cv::INTER_AREA); });
#else
  return t;
#endif
#if TAVRIN_HAVE_IMAGEQUANT
  std::vector<uint8_t> indices(static_cast<size_t>(second.cols) * second.rows);
  bool quantized = false;
  t.colours = Measure([&] {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, kColours);
    liq_image* image = liq_image_create_rgba(attr, second.data, second.cols, second.rows, 0);
    liq_result* result = nullptr;
    if (image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK) {
      quantized = liq_write_remapped_image(result, image, indices.data(), indices.size()) == LIQ_OK &&
                  liq_get_palette(result)->count <= static_cast<unsigned>(kColours);
      liq_result_destroy(result);
    }
    if (image != nullptr) liq_image_destroy(image);
    liq_attr_destroy(attr);
  });
  if (!quantized) return t;
#else
  return t;
#endif
  fs::create_directories(out);
  tavrin::platform::set_message_box_hook_for_testing(&quiet_box);
  double written = 0;
  t.pdf = Measure([&] { written = CreatePdf(sheets.c_str(), out.c_str(), "part"); });
  tavrin::platform::set_message_box_hook_for_testing(nullptr);
  t.ok = written == 1 && fs::file_size(out + "/part.pdf") > 1000;
  return t;
}

// The part that does a step's work alone.
tavrin::bench::Usage part_of(const PartTimes& t, size_t step) {
  const tavrin::bench::Usage parts[] = {t.decode, t.resize1, t.resize2, t.colours, t.pdf};
  return step < std::size(parts) ? parts[step] : tavrin::bench::Usage{};
}
constexpr const char* kPartNames[] = {"decode", "resize 1/10", "resize 1/2", "quantize 40", "PDF writer"};

void EndToEnd(benchmark::State& state) {
  using tavrin::bench::Median;
  const int method = static_cast<int>(state.range(0));
  const std::string dir = bench::temp_folder("tavrin-bench-end-to-end");
  const std::string photo = dir + "photo.jpg", sheets = dir + "sheets", out = dir + "parts";
  if (!fs::exists(photo) && !tavrin::test::photo_like(kPhotoW, kPhotoH).write_jpeg(photo)) {
    state.SkipWithError("cannot write the photograph");
    return;
  }
  const int pairs = tavrin::bench::PairsFromEnvironment(3);
  constexpr size_t kSteps = std::size(kPartNames);
  std::vector<std::string> names;
  std::vector<std::vector<double>> stepWall(kSteps), stepCpu(kSteps), partWall(kSteps), partCpu(kSteps),
      ratio(kSteps);
  std::vector<double> sumWall, sumCpu, partsCpu, wholeRatio, lifeWall, lifeCpu;
  int run = 0;
  for (auto _ : state) {
    for (int pair = 0; pair < pairs; ++pair) {
      std::optional<JourneyRun> journey;
      PartTimes parts;
      // The parts need the sheets of a journey: the first pair starts with
      // the journey and does the parts once untimed before its timed run.
      if (pair % 2 == 0) {
        journey = run_journey(method, dir, photo, run++, sheets);
        if (journey && pair == 0) (void)run_parts(photo, sheets, out);
        parts = run_parts(photo, sheets, out);
      } else {
        parts = run_parts(photo, sheets, out);
        journey = run_journey(method, dir, photo, run++, sheets);
      }
      if (!journey || journey->steps.size() != kSteps) {
        state.SkipWithError("the journey did not finish; see the messages above");
        return;
      }
      if (!parts.ok) {
        state.SkipWithError("a part done alone failed (are OpenCV and libimagequant installed?)");
        return;
      }
      double wall = 0, cpu = 0, alone = 0;
      for (size_t i = 0; i < kSteps; ++i) {
        const Journey::Step& s = journey->steps[i];
        const tavrin::bench::Usage part = part_of(parts, i);
        if (names.size() <= i) names.push_back(s.name);
        stepWall[i].push_back(s.wall), stepCpu[i].push_back(s.cpu);
        partWall[i].push_back(part.wallMs / 1e3), partCpu[i].push_back(part.cpuMs / 1e3);
        ratio[i].push_back(part.cpuMs > 0 ? s.cpu / (part.cpuMs / 1e3) : 0);
        wall += s.wall, cpu += s.cpu, alone += part.cpuMs / 1e3;
      }
      sumWall.push_back(wall), sumCpu.push_back(cpu), partsCpu.push_back(alone);
      wholeRatio.push_back(alone > 0 ? cpu / alone : 0);
      lifeWall.push_back(journey->life_wall), lifeCpu.push_back(journey->life_cpu);
    }
    state.SetIterationTime(Median(sumWall));
  }
  // The step furthest from its part, by the ratio of their CPU times and by
  // the CPU time the step spends beyond its part.
  size_t byRatio = 0, bySeconds = 0;
  auto excess = [&](size_t i) { return Median(stepCpu[i]) - Median(partCpu[i]); };
  for (size_t i = 0; i < kSteps; ++i) {
    state.counters[names[i] + " s"] = Median(stepWall[i]);
    state.counters[names[i] + " cpu s"] = Median(stepCpu[i]);
    state.counters[std::string(kPartNames[i]) + " cpu s"] = Median(partCpu[i]);
    state.counters[names[i] + " / part cpu"] = Median(ratio[i]);
    if (Median(ratio[i]) > Median(ratio[byRatio])) byRatio = i;
    if (excess(i) > excess(bySeconds)) bySeconds = i;
  }
  state.counters["steps s"] = Median(sumWall);
  state.counters["steps cpu s"] = Median(sumCpu);
  state.counters["parts cpu s"] = Median(partsCpu);
  state.counters["journey / parts cpu"] = Median(wholeRatio);
  state.counters["program life s"] = Median(lifeWall);
  state.counters["program life cpu s"] = Median(lifeCpu);
  state.counters["pairs"] = pairs;
  state.SetLabel("furthest from its part: " + names[byRatio] + " by ratio, " + names[bySeconds] + " by CPU seconds");
}

}  // namespace

// Arguments: the resampling method of both passes (0 Top Left, 2 Mean).
BENCHMARK(EndToEnd)->Arg(0)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // libimagequant's idle OpenMP workers would otherwise spin after the
  // colour part and be charged to the parts measured after it.
  tavrin::bench::RestartWithSleepingOpenMpWorkers(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
