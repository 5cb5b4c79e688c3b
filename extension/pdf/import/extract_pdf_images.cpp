// The PDF page extraction job: ExtractPdfImages starts a worker thread that
// renders the pages of a PDF into page images, finds the chart pages and
// stitches them; ExtractPdfImagesPoll and ExtractPdfImagesCount report on it.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "api/pdf.h"
#include "core/export.hpp"
#include "msgbox/msgbox.hpp"
#include "pdf/import/arrangement.hpp"
#include "pdf/import/chart_tiles.hpp"
#include "pdf/import/extract_job.hpp"
#include "pdf/import/extract_request.hpp"
#include "pdf/import/page_analysis.hpp"
#include "pdf/import/page_reading.hpp"
#include "pdf/writer/c_format.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::pdf;
namespace lib = tavrin::platform::pdf;

namespace {

constexpr const char* kTitle = "ExtractPdfImages";

struct JobState {
  std::atomic<double> progress{1.0};
  std::atomic<int32_t> written{0};
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> fail_thread_start{false};
  std::mutex mutex;  // guards worker
  std::thread worker;
  std::atomic<ExtractLog*> log{nullptr};  // where the PDF library's messages go
  std::atomic<void (*)(double)> observer{nullptr};
};

JobState& state() {
  static JobState* s = new JobState();
  return *s;
}

// Every progress value goes through here, so a test can watch them all.
void set_progress(double p) {
  JobState& s = state();
  if (auto* observe = s.observer.load()) observe(p);
  s.progress.store(p);
}

void box(const std::string& text) { tavrin::platform::show_message_box_off_main_thread(kTitle, text); }

void library_message(const std::string& message) {
  if (ExtractLog* log = state().log.load()) log->line("    PDF library: %s", message.c_str());
}

// Attaches the run's log to the PDF library's messages while it lives.
struct LogAttachment {
  explicit LogAttachment(ExtractLog* log) { state().log.store(log); }
  ~LogAttachment() { state().log.store(nullptr); }
};

// A run that could not write a page image, or would have passed a bound,
// ends at once: what it wrote goes, and the log says why.
bool stopped_on_failure(ExtractionRun& run, ExtractLog& log, int32_t chartPages, int32_t stitched) {
  log.line("stopped: %s", run.failure.c_str());
  run.remove_images();
  log.summary(run.page_count, 0, chartPages, stitched);
  log.close();
  state().written.store(0);
  return false;
}

bool run_extract_all(ExtractionRun& run, ExtractLog& log) {
  log.open(run.folder, 1);
  LogAttachment attach(&log);
  std::vector<int32_t> charts;
  const int32_t pages = run.page_count;
  for (int32_t p = 1; p <= pages; ++p) {
    if (run.stopped()) return false;
    RgbImage image;
    std::string message;
    if (!RenderPageToRgb(*run.document, p, image, message)) {
      log.page_line(p, image.width, image.height, message);
    } else {
      const ChartPageReading reading = ReadChartPage(image);
      LogClassification(log, p, reading.designed, image.width, image.height, reading.designed_class);
      LogReading(log, reading, image.width, image.height);
      if (reading.classification.chart) {
        charts.push_back(p);
        run.crops[p] = CropChartPage(image, reading);
        log.page_line(p, image.width, image.height, "classified CHART -- held back for stitching");
      } else {
        const int32_t index = run.image_index;
        if (run.write_image(image))
          log.page_line(p, image.width, image.height,
                        c_format("classified non-chart -- written as sequential image %d", index));
        else
          log.page_line(p, image.width, image.height, "WriteRawRgbFile FAILED");
      }
    }
    if (!run.failure.empty()) return stopped_on_failure(run, log, static_cast<int32_t>(charts.size()), 0);
    run.set_progress(static_cast<double>(p) / pages * 0.6 + 0.1);
  }
  int32_t tiles_used = 0, stitched = 0;
  if (!charts.empty()) {
    const std::vector<ChartTile> tiles = PrepareChartTiles(run, charts, 0.7, 0.9);
    tiles_used = static_cast<int32_t>(tiles.size());
    if (tiles_used > 1) stitched = SearchChartArrangements(run, tiles);
    if (tiles_used >= 1 && tiles_used <= 2)
      for (int32_t t = 0; t < tiles_used && run.failure.empty(); ++t)
        if (StitchChartTiles(run, tiles, {t}, 1, 1)) ++stitched;
  }
  if (!run.failure.empty()) return stopped_on_failure(run, log, tiles_used, stitched);
  if (run.stopped()) return false;
  state().written.store(run.image_index);
  run.set_progress(0.95);
  log.summary(pages, run.image_index, tiles_used, stitched);
  log.close();
  return run.image_index > 0;
}

bool run_stitch_selected(ExtractionRun& run, ExtractLog& log, const std::vector<int32_t>& selected) {
  log.open(run.folder, 2);
  LogAttachment attach(&log);
  const std::vector<ChartTile> tiles = PrepareChartTiles(run, selected, 0.1, 0.7);
  if (tiles.empty()) {
    log.summary(run.page_count, 0, 0, 0);
    log.close();
    state().written.store(0);
    return false;
  }
  ClearPageImages(run.folder);
  run.image_index = 0;
  const int32_t t = static_cast<int32_t>(tiles.size());
  int32_t stitched = 0;
  if (t > 1) stitched = SearchChartArrangements(run, tiles);
  if (t <= 2)
    for (int32_t i = 0; i < t && run.failure.empty(); ++i)
      if (StitchChartTiles(run, tiles, {i}, 1, 1)) ++stitched;
  state().written.store(0);
  if (!run.failure.empty()) return stopped_on_failure(run, log, t, stitched);
  log.summary(run.page_count, 0, t, stitched);
  log.close();
  return stitched > 0;
}

// The page image bytes of every page of the document as rendered at 300
// dpi: what the pages take when each is written once.
uint64_t page_image_bytes(const lib::Document& doc) {
  uint64_t sum = 0;
  for (int32_t p = 1; p <= doc.page_count(); ++p) {
    int32_t w = 0, h = 0;
    if (RenderedPageSize(doc, p, w, h)) sum += PageImageBytes(w, h);
  }
  return sum;
}

void extraction_worker(ExtractRequest request) {
  JobState& s = state();
  auto fail = [](const std::string& text) {
    box(text);
    set_progress(-1.0);
  };
  try {
    unsigned long load_error = 0;
    std::string places;
    if (!lib::library_available(load_error, places)) {
      fail(c_format("pdfium.dll could not be loaded -- PDF import is unavailable.\n\nError %lu. Looked in:\n%.2400s",
                    load_error, places.c_str()));
    } else {
      lib::initialise_library();
      lib::set_message_sink(library_message);
      set_progress(0.05);
      int error = 0;
      std::unique_ptr<lib::Document> doc = lib::Document::open(request.path, error);
      if (!doc) {
        fail(c_format("Failed to open PDF (PDFium error code %d).", error));
      } else if (doc->page_count() <= 0) {
        doc.reset();
        fail("PDF contains no pages.");
      } else if (doc->page_count() > TAVRIN_PDF_IMPORT_MAX_PAGES) {
        const int pages = doc->page_count();
        doc.reset();
        fail(c_format("This PDF has %d pages; a PDF import takes at most %d.", pages, TAVRIN_PDF_IMPORT_MAX_PAGES));
      } else if (const uint64_t need = page_image_bytes(*doc); need > (uint64_t{TAVRIN_PDF_IMPORT_MAX_MIB} << 20)) {
        doc.reset();
        fail(c_format("The pages of this PDF would take %llu MB as page images; a PDF import takes at most %d MB.",
                      static_cast<unsigned long long>((need + (uint64_t{1} << 20) - 1) >> 20),
                      TAVRIN_PDF_IMPORT_MAX_MIB));
      } else {
        set_progress(0.1);
        ExtractLog log;
        ExtractionRun run;
        run.document = doc.get();
        run.page_count = doc->page_count();
        run.folder = request.folder;
        run.log = &log;
        run.stop = &s.stop;
        run.progress = [](double p) { set_progress(p); };
        const bool mode1 = request.pages.empty();
        const bool ok = mode1 ? run_extract_all(run, log) : run_stitch_selected(run, log, request.pages);
        doc.reset();
        const std::string why = mode1 ? "Pages were found but none could be rendered/written to disk."
                                      : "None of the selected pages could be rendered/stitched.";
        if (!run.failure.empty()) {
          fail(why + "\n\n" + run.failure);
        } else if (s.stop.load()) {
          set_progress(-1.0);
        } else if (ok) {
          if (!mode1) ::unlink(request.path.c_str());
          set_progress(1.0);
        } else {
          fail(why);
        }
      }
    }
  } catch (...) {
    set_progress(-1.0);
  }
  s.running.store(false);
}

double start_job(const void* request) {
  if (request == nullptr) return 0.0;
  ExtractRequest parsed;
  if (!ParseExtractRequest(static_cast<const uint8_t*>(request), SIZE_MAX, parsed)) return 0.0;
  JobState& s = state();
  std::lock_guard lock(s.mutex);
  // One job at a time: two would share the status, the log and the names.
  bool idle = false;
  if (!s.running.compare_exchange_strong(idle, true)) return 0.0;
  if (s.worker.joinable()) s.worker.join();  // the previous job has ended
  // A program that exits while a job runs destroys the PDF library's globals
  // in its exit handlers, long before this library's destructor runs; a
  // handler registered now, after the library was loaded, runs before them.
  static const bool stop_at_exit = std::atexit(tavrin::ext::pdf::StopExtractionJob) == 0;
  (void)stop_at_exit;
  s.stop.store(false);
  set_progress(0.01);
  s.written.store(0);
  try {
    if (s.fail_thread_start.load()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    s.worker = std::thread(extraction_worker, std::move(parsed));
  } catch (...) {
    s.running.store(false);
    set_progress(-1.0);
    return 0.0;
  }
  return 1.0;
}

// Library unload: stop the worker between pages and wait for it, so no job
// runs on after the code is gone.
__attribute__((destructor)) void extraction_unload() { tavrin::ext::pdf::StopExtractionJob(); }

}  // namespace

void tavrin::ext::pdf::StopExtractionJob() {
  JobState& s = state();
  std::lock_guard lock(s.mutex);
  s.stop.store(true);
  if (s.worker.joinable()) s.worker.join();
  s.stop.store(false);
}

void tavrin::ext::pdf::SetExtractionThreadFailureForTesting(bool fail) { state().fail_thread_start.store(fail); }

void tavrin::ext::pdf::SetExtractionProgressObserverForTesting(void (*observer)(double)) {
  state().observer.store(observer);
}

TAVRIN_EXPORT double ExtractPdfImages(const void* request) {
  return guarded(0.0, [&]() -> double { return start_job(request); });
}

TAVRIN_EXPORT double ExtractPdfImagesPoll() { return state().progress.load(); }

TAVRIN_EXPORT double ExtractPdfImagesCount() { return static_cast<double>(state().written.load()); }
