// Gives a highlighted back stitch of a chart capture its thread colour: marks
// the highlight pixels over the clicked picture colour in the green output
// overlay and recolours the capture segment records of that colour.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "api/backstitch.h"
#include "api/grid.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "userdirs/userdirs.hpp"

using namespace tavrin::ext;

namespace {

// Numbers the calls of the process: fetch_add returns the old value, so the first call logs as #1,
// and calls running at once still get different numbers in their opening and closing lines.
std::atomic<uint32_t> g_calls{0};

// Reach per axis of the neighbour search in pass 1: a pixel at x looks at columns x - 3 to x + 3,
// cut at the picture's edges. The pass 1 log line spells out 3 and 7x7 as text, so it has to
// change along with this value.
constexpr int kFringe = 3;
// Used by the diagnostics alone. The search covers a square, so a hit in its corner at (40, 40) is
// logged as 56.6 px away, more than the reach itself.
constexpr int kNearestReach = 40;

// Carries no alpha: matches() tests the alpha of picture pixels on its own, and the segment
// comparison leaves it out.
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Exactly three colours pass, with no tolerance. The third, (0,200,0), is also the one pass 1
// writes, so an overlay that already holds painted green can be painted again.
inline bool paintable_rgb(const uint8_t* p) {
  return (p[0] == 255 && p[1] == 255 && p[2] == 0) || (p[0] == 255 && p[1] == 235 && p[2] == 30) ||
         (p[0] == 0 && p[1] == 200 && p[2] == 0);
}
// Alpha 0 means no highlight, whatever RGB the pixel still holds.
inline bool paintable(const uint8_t* overlay) { return overlay[3] != 0 && paintable_rgb(overlay); }
// The source pixel must be fully opaque and equal in each channel; a colour one step off does not
// match.
inline bool matches(const uint8_t* source, Rgb target) {
  return source[3] == 255 && source[0] == target.r && source[1] == target.g && source[2] == target.b;
}

// Empties the log once it has grown past its limit, then opens it for
// appending.
void open_log(OperationDebugLog& log) {
  const std::string path = OperationDebugLog::path_for(TAVRIN_BS_HIGHLIGHT_LOG);
  struct stat st {};
  // lstat looks at the path itself and not at a link's target, so only a regular file is ever
  // emptied. A missing file fails the call and is left to open_append.
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size > TAVRIN_BS_HIGHLIGHT_LOG_LIMIT) {
    if (std::FILE* f = tavrin::platform::open_private_file(path, /*append=*/false)) std::fclose(f);
  }
  log.open_append(TAVRIN_BS_HIGHLIGHT_LOG, "PaintBackStitchAssignedHighlight");
}

// State of one call. run() checks the header and fills the fields first; click_diagnostics() and
// census() then read them, so neither may be called before those checks.
class Call {
 public:
  // The clock starts here, so the logged time includes dumping the header and the diagnostics, not
  // just the two passes.
  explicit Call(OperationDebugLog& log) : log_(log), start_(std::chrono::steady_clock::now()) {}

  double run(void* params);

 private:
  // Logs the reason, cut at 480 characters, and hands back the -1 for the caller to return, so a
  // failed check is a single return statement.
  double fail(const char* reason) {
    log_.line("RESULT: FAILED -- %.480s -- returning -1", reason);
    return -1;
  }
  void click_diagnostics(const uint8_t* source, const uint8_t* overlay);
  void census(const uint8_t* source, const uint8_t* overlay);

  // Held by reference: the log must outlive the Call, which the entry point ensures by declaring
  // it first.
  OperationDebugLog& log_;
  std::chrono::steady_clock::time_point start_;
  int32_t width_ = 0, height_ = 0, clickX_ = 0, clickY_ = 0;
  // Black until run() samples the clicked source pixel; census() and both passes rely on it after
  // that.
  Rgb target_{};
};

// Only logs. It reads both pictures at the click without a bounds test, so run() must have
// rejected clicks outside the image before.
void Call::click_diagnostics(const uint8_t* source, const uint8_t* overlay) {
  // Byte offset of a pixel, with y widened before the multiplication so that large pictures do not
  // overflow 32 bits. At width 100, (3, 2) gives (2 * 100 + 3) * 4 = 812.
  const auto px = [&](int64_t x, int64_t y) { return (static_cast<std::size_t>(y) * width_ + x) * 4; };
  const uint8_t* s = source + px(clickX_, clickY_);
  const uint8_t* o = overlay + px(clickX_, clickY_);
  log_.line("--- click ---");
  log_.line("  target colour SAMPLED from source at (%d,%d): (%d,%d,%d)  source alpha %d", clickX_, clickY_, s[0], s[1],
            s[2], s[3]);
  // Alpha is tested before the colour, because the RGB of a pixel without highlight says nothing.
  const char* kind = o[3] == 0        ? "NOT highlighted"
                     : paintable_rgb(o) ? "highlighted, paintable"
                                        : "highlighted, but RGB is not plain yellow/green (treated as a marker)";
  log_.line("  overlay at click: rgba (%d,%d,%d,%d)  %s", o[0], o[1], o[2], o[3], kind);
  log_.line("  5x5 around click -- each cell: source r,g,b,a | overlay r,g,b,a");
  for (int dy = -2; dy <= 2; ++dy) {
    std::string row = "  ";
    for (int dx = -2; dx <= 2; ++dx) {
      // Widened to 64 bits and tested against the edges before use, since a click near a border
      // puts part of the 5x5 block outside the image.
      const int64_t x = int64_t{clickX_} + dx, y = int64_t{clickY_} + dy;
      char cell[64];
      if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        std::snprintf(cell, sizeof cell, " [      off-image       ]");
      } else {
        const uint8_t* a = source + px(x, y);
        const uint8_t* b = overlay + px(x, y);
        std::snprintf(cell, sizeof cell, " [%3d,%3d,%3d,%3d|%3d,%3d,%3d,%3d]", a[0], a[1], a[2], a[3], b[0], b[1], b[2],
                      b[3]);
      }
      row += cell;
    }
    log_.line(" %s", row.c_str());
  }
  bool found = false;
  int bestDx = 0, bestDy = 0;
  int64_t bestD2 = 0;
  for (int dy = -kNearestReach; dy <= kNearestReach; ++dy) {
    for (int dx = -kNearestReach; dx <= kNearestReach; ++dx) {
      const int64_t x = int64_t{clickX_} + dx, y = int64_t{clickY_} + dy;
      // The bounds tests come first, so paintable() never reads outside the overlay.
      if (x < 0 || y < 0 || x >= width_ || y >= height_ || !paintable(overlay + px(x, y))) continue;
      const int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy;
      // The strict comparison keeps the first of equal distances in scan order, top row first:
      // with hits at (0, -5) and (5, 0), both 25, the upper one is reported.
      if (!found || d2 < bestD2) found = true, bestD2 = d2, bestDx = dx, bestDy = dy;
    }
  }
  if (found) {
    const uint8_t* there = source + px(clickX_ + bestDx, clickY_ + bestDy);
    log_.line("  nearest paintable highlight: (%d,%d)  offset dx=%+d dy=%+d  (%.1f px)  source there (%d,%d,%d)",
              clickX_ + bestDx, clickY_ + bestDy, bestDx, bestDy, std::sqrt(static_cast<double>(bestD2)), there[0],
              there[1], there[2]);
  } else {
    log_.line("  nearest paintable highlight: none within %d px of the click", kNearestReach);
  }
}

// A full scan on the calling thread that only feeds the log. exactPaintable is what pass 1 marks
// by exact match; the pass 1 total can be higher, by the fringe pixels it adds.
void Call::census(const uint8_t* source, const uint8_t* overlay) {
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  unsigned long long highlighted = 0, opaque = 0, trace = 0, otherAlpha = 0, paintableCount = 0;
  unsigned long long nonOpaque = 0, exact = 0, exactHighlighted = 0, exactMarker = 0, exactPaintable = 0;
  std::unordered_map<uint32_t, unsigned long long> tally;
  for (std::size_t i = 0; i < pixels; ++i) {
    const uint8_t* o = overlay + i * 4;
    const uint8_t* s = source + i * 4;
    if (o[3] != 0) {
      // The conditional selects the counter itself, so each highlighted pixel lands in one of
      // three alpha classes and these add up to highlighted.
      ++highlighted;
      (o[3] == 255 ? opaque : o[3] == 254 ? trace : otherAlpha)++;
      if (paintable_rgb(o)) ++paintableCount;
      // Red goes in the top byte, so (255,235,30) becomes 0xFFEB1E; the listing below unpacks it
      // with the same shifts.
      ++tally[uint32_t{o[0]} << 16 | uint32_t{o[1]} << 8 | o[2]];
    }
    if (s[3] != 255) ++nonOpaque;
    if (matches(s, target_)) {
      ++exact;
      // Markers and paintable pixels together make up exactHighlighted; the markers are the ones
      // pass 1 leaves alone despite their matching source colour.
      if (o[3] != 0) {
        ++exactHighlighted;
        (paintable_rgb(o) ? exactPaintable : exactMarker)++;
      }
    }
  }
  log_.line("--- overlay contents ---");
  log_.line("  highlighted px      : %llu  (alpha 255: %llu, alpha 254 polyline: %llu, other alpha: %llu)", highlighted,
            opaque, trace, otherAlpha);
  log_.line("  paintable (plain yellow / green): %llu", paintableCount);
  std::vector<std::pair<uint32_t, unsigned long long>> colours(tally.begin(), tally.end());
  // Most frequent first; equal counts by colour.
  std::sort(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  log_.line("  distinct RGB among highlighted px: %llu (top 12 listed)",
            static_cast<unsigned long long>(colours.size()));
  for (std::size_t i = 0; i < colours.size() && i < 12; ++i) {
    const uint32_t c = colours[i].first;
    log_.line("    rgb (%3u,%3u,%3u) : %llu px", c >> 16, (c >> 8) & 255, c & 255, colours[i].second);
  }
  log_.line("--- source contents ---");
  log_.line("  non-opaque px (alpha != 255, never matched): %llu", nonOpaque);
  log_.line("  px exactly (%d,%d,%d): %llu", target_.r, target_.g, target_.b, exact);
  log_.line("    ...of those highlighted          : %llu", exactHighlighted);
  log_.line("    ...of those skipped as marker RGB: %llu", exactMarker);
  log_.line("    ...of those paintable (expected recolour count): %llu", exactPaintable);
}

// Returns -1 for a rejected header, 0 when nothing matched, the number of overlay pixels painted,
// or 1 when only segments were recoloured.
double Call::run(void* params) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const unsigned long call = g_calls.fetch_add(1) + 1;
  log_.line("=== PaintBackStitchAssignedHighlight call #%lu  %s ===", call, stamp);
  log_.line("DLL hit");
  // The work sits in a lambda so that each early return still passes through the closing log line
  // below.
  const double result = [&]() -> double {
    if (params == nullptr) return fail("headerData is null");
    const Block block(params);
    log_.line("--- raw header (56 bytes) ---");
    for (int row = 0; row < 56; row += 8) {
      char hex[64];
      int n = 0;
      // n is the length written so far; eight bytes of three characters each take 24 of the 64.
      for (int k = 0; k < 8; ++k) n += std::snprintf(hex + n, sizeof hex - n, " %02X", block.u8(row + k));
      log_.line("  +%02d:%s", row, hex);
    }
    log_.line("--- header as int32 slots ---");
    for (int off = 0; off < 32; off += 4) log_.line("  +%02d int32 = %d", off, block.i32(off));

    const uint64_t sourceAddr = block.u64(TAVRIN_BS_HIGHLIGHT_SOURCE), overlayAddr = block.u64(TAVRIN_BS_HIGHLIGHT_OVERLAY);
    const uint64_t segmentsAddr = block.u64(TAVRIN_BS_HIGHLIGHT_SEGMENTS);
    const uint64_t greenAddr = block.u64(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT);
    // This slot has to hold the header size. Any other value ends the call before a picture
    // pointer is followed.
    if (block.i32(TAVRIN_BS_HIGHLIGHT_RESERVED) != TAVRIN_BS_HIGHLIGHT_SIZE) {
      return fail("requires 64-byte header: +28=64, +40=yellow input, +56=green output");
    }
    // Pass 1 reads neighbours from the source and overlay while other workers write green pixels.
    // Writing into an input would let one worker's result change another's test, and the outcome
    // would depend on timing.
    if (greenAddr == 0 || greenAddr == overlayAddr || greenAddr == sourceAddr || greenAddr == segmentsAddr) {
      return fail("green output must be a separate non-null buffer");
    }
    width_ = block.i32(TAVRIN_BS_HIGHLIGHT_WIDTH);
    height_ = block.i32(TAVRIN_BS_HIGHLIGHT_HEIGHT);
    clickX_ = block.i32(TAVRIN_BS_HIGHLIGHT_CLICK_X);
    clickY_ = block.i32(TAVRIN_BS_HIGHLIGHT_CLICK_Y);
    const int32_t red = block.i32(TAVRIN_BS_HIGHLIGHT_RED), green = block.i32(TAVRIN_BS_HIGHLIGHT_GREEN),
                  blue = block.i32(TAVRIN_BS_HIGHLIGHT_BLUE);
    const auto hex = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    log_.line("  protocol: 64 bytes; yellow input +40; green output +56: 0x%016llX", hex(greenAddr));
    log_.line("--- decoded inputs ---");
    log_.line("  +00 width            : %d", width_);
    log_.line("  +04 height           : %d", height_);
    log_.line("  +08 click x          : %d", clickX_);
    log_.line("  +12 click y          : %d", clickY_);
    log_.line("  +16/20/24 new colour : (%d,%d,%d)   <- the colour GML SENT (painted into segments)", red, green, blue);
    log_.line("  +32 source ptr       : 0x%016llX", hex(sourceAddr));
    log_.line("  +40 overlay ptr      : 0x%016llX", hex(overlayAddr));
    log_.line("  +48 segments ptr     : 0x%016llX%s", hex(segmentsAddr),
              segmentsAddr == 0 ? "  (none -- segments skipped)" : "");
    // Only a warning, as both buffers are read and never written here.
    if (sourceAddr == overlayAddr) log_.line("  [WARNING: source image and overlay point at the SAME buffer]");
    if (segmentsAddr != 0 && (segmentsAddr == sourceAddr || segmentsAddr == overlayAddr)) {
      log_.line("  [WARNING: segments pointer equals the source or overlay pointer]");
    }
    if (sourceAddr == 0 || overlayAddr == 0) return fail("source image or highlight overlay pointer is null");
    // The size is checked before the click, and the click before the first pixel is read, because
    // each step relies on the one before.
    if (width_ < 1 || height_ < 1 || width_ > TAVRIN_BS_HIGHLIGHT_MAX_SIDE || height_ > TAVRIN_BS_HIGHLIGHT_MAX_SIDE) {
      return fail("width/height out of range");
    }
    if (clickX_ < 0 || clickY_ < 0 || clickX_ >= width_ || clickY_ >= height_) {
      return fail("click (x, y) is outside the image");
    }
    // Keeps each channel within one byte, so the packed segment colour below cannot spill into a
    // neighbouring channel.
    if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
      return fail("new colour channel out of 0..255");
    }
    const auto* source = block.ptr<const uint8_t>(TAVRIN_BS_HIGHLIGHT_SOURCE);
    const auto* overlay = block.ptr<const uint8_t>(TAVRIN_BS_HIGHLIGHT_OVERLAY);
    auto* greenOut = block.ptr<uint8_t>(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT);
    const uint8_t* clicked = source + (static_cast<std::size_t>(clickY_) * width_ + clickX_) * 4;
    target_ = {clicked[0], clicked[1], clicked[2]};
    click_diagnostics(source, overlay);
    census(source, overlay);

    // Pass 1: each pixel decided from the inputs alone.
    const int64_t pixels = int64_t{width_} * height_;
    const int32_t w = width_, h = height_;
    const Rgb target = target_;
    // Workers count locally and add once per range, which keeps them off the shared counter inside
    // the pixel loop.
    std::atomic<uint64_t> marked{0};
    ParallelFor(pixels, FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
      uint64_t count = 0;
      for (int64_t i = begin; i < end; ++i) {
        const uint8_t* o = overlay + i * 4;
        const uint8_t* s = source + i * 4;
        // The pixel's own source must be opaque even when a neighbour would justify the mark, so
        // the fringe never covers translucent pixels.
        if (!paintable(o) || s[3] != 255) continue;
        bool mark = matches(s, target);
        // Only alpha 254 highlight gets the neighbour search; with another alpha the pixel's own
        // source colour has to match.
        if (!mark && o[3] == 254) {
          const int64_t x = i % w, y = i / w;
          // The break below leaves only the inner loop; testing mark here ends the outer one.
          for (int64_t qy = std::max<int64_t>(0, y - kFringe); qy <= std::min<int64_t>(h - 1, y + kFringe) && !mark; ++qy) {
            for (int64_t qx = std::max<int64_t>(0, x - kFringe); qx <= std::min<int64_t>(w - 1, x + kFringe); ++qx) {
              const std::size_t q = (static_cast<std::size_t>(qy) * w + qx) * 4;
              // The neighbour must match in the inputs, not merely be marked, so marks do not
              // spread. A match at x = 10 can mark x = 13, but 13 cannot pass it on to 14.
              if (paintable(overlay + q) && matches(source + q, target)) {
                mark = true;
                break;
              }
            }
          }
        }
        if (!mark) continue;
        uint8_t* g = greenOut + i * 4;
        // The overlay's alpha is kept, so 254 stays 254. Pixels that are not marked are not
        // written and keep what the caller's buffer held.
        g[0] = 0, g[1] = 200, g[2] = 0, g[3] = o[3];
        ++count;
      }
      marked.fetch_add(count);
    });
    log_.line("--- pass 1 (overlay) ---");
    log_.line("  polyline fringe: 3 pixels per axis (7x7 neighborhood), inside alpha-254 highlight only; no cascading");
    log_.line("  threads: %u   pixels recoloured green: %llu", static_cast<unsigned>(ParallelWorkerCount(pixels)),
              static_cast<unsigned long long>(marked.load()));

    log_.line("--- pass 2 (segments) ---");
    int32_t recoloured = 0;
    // Red is in the lowest byte, the order the records are read in below: (10,20,30) packs to
    // 0xFF1E140A.
    const uint32_t shown = 0xFF000000u + static_cast<uint32_t>(blue) * 65536u + static_cast<uint32_t>(green) * 256u +
                           static_cast<uint32_t>(red);
    if (segmentsAddr == 0) {
      log_.line("  no segments buffer -- skipped");
    } else {
      auto* list = block.ptr<uint8_t>(TAVRIN_BS_HIGHLIGHT_SEGMENTS);
      const int32_t stored = block_get<int32_t>(list, TAVRIN_CAPTURE_SEGMENTS_COUNT);
      log_.line("  stored segment count: %d", stored);
      // A negative stored count is treated as an empty list.
      const int32_t count = std::max(stored, 0);
      for (int32_t i = 0; i < count; ++i) {
        uint8_t* r = list + TAVRIN_CAPTURE_SEGMENTS_FIRST + static_cast<std::size_t>(i) * TAVRIN_CAPTURE_SEGMENT_SIZE;
        const int32_t x1 = block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_X1), y1 = block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_Y1);
        const int32_t x2 = block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_X2), y2 = block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_Y2);
        const uint32_t colour = block_get<uint32_t>(r, TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR);
        const Rgb rgb{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16)};
        // Compares RGB only; the top byte of the record's colour is logged but does not decide.
        const bool match = rgb == target;
        log_.line("  seg %d: node (%d,%d)->(%d,%d)  stitch (%.1f,%.1f)->(%.1f,%.1f)  raw 0x%08X  rgba (%d,%d,%d,%d)  %s", i,
                  x1, y1, x2, y2, x1 * 0.5, y1 * 0.5, x2 * 0.5, y2 * 0.5, colour, rgb.r, rgb.g, rgb.b, colour >> 24,
                  match ? "MATCH -> recoloured" : "no match");
        if (!match) continue;
        // Writes the shown colour and leaves the picture colour, which decides the match, so a
        // later click on the same thread still finds this segment.
        block_put(r, TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR, shown);
        ++recoloured;
      }
      log_.line("  segments recoloured: %d of %d  (new raw 0x%08X = rgba (%d,%d,%d,255))", recoloured, count, shown, red,
                green, blue);
    }
    log_.line("--- timing ---");
    log_.line("  elapsed: %.2f ms",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count());
    const uint64_t m = marked.load();
    if (m == 0 && recoloured == 0) {
      log_.line("RESULT: no matches -- returning 0; buffers unchanged");
      return 0;
    }
    log_.line("RESULT: success -- %llu overlay pixel(s) recoloured, %d segment(s) recoloured",
              static_cast<unsigned long long>(m), recoloured);
    // With m = 0 and five segments recoloured this gives 1, so the caller can tell success from
    // the 0 of no matches.
    return m > 0 ? static_cast<double>(m) : 1.0;
  }();
  log_.line("=== end call #%lu ===\n", call);
  return result;
}

}  // namespace

// The log is opened, and emptied if too large, before the Call is built; being declared first, it
// is also destroyed last.
TAVRIN_EXPORT double PaintBackStitchAssignedHighlight(void* params) {
  return guarded(-1, [&]() -> double {
    OperationDebugLog log;
    open_log(log);
    Call call(log);
    return call.run(params);
  });
}
