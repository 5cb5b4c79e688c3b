// Turns a back-stitch picture (eight pixels per stitch) into segment records.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "api/backstitch.h"
#include "backstitch/extract_log.hpp"
#include "backstitch/lattice.hpp"
#include "backstitch/select.hpp"
#include "backstitch/timeline.hpp"
#include "backstitch/trace.hpp"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/worker_pool.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::backstitch;

namespace {

// What a call keeps for the next: its threads, which the next call's stages
// wake instead of starting them (the call does not wait for them to end),
// and its large buffers, which the next call refills instead of taking new
// pages (the call does not give them back: on a process of many threads the
// frees took milliseconds of the calling thread, and the next call's first
// use of new pages as long again). Buffers far larger than a call needs are
// released by it. One call at a time uses them; a call made while another
// runs has threads and buffers of its own.
struct CallResources {
  WorkerPool pool;
  Lattice lattice;
  TraceMemory trace;
  RankedCandidates ranked;
};
std::mutex g_keptLock;
CallResources& kept_resources() {
  static CallResources kept;
  return kept;
}

// Longest first, equal lengths in list order (as a stable sort). A key per
// segment, turned to order as the lengths do from the longest down, is sorted
// with the indices 11 bits at a time from the lowest (a pass keeps the order
// of equal digits), skipping the digits every key shares, and each segment
// is moved once. Where every length is that of its segment's node step (as
// selection leaves them), the key is the step's sum of squares, which orders
// as the length does (a square root rises with its argument, and two sums
// below 2^41 have distinct roots), and has a few varying digits; else it is
// the length's bits.
void sort_longest_first(std::vector<Candidate>& segments) {
  const std::size_t n = segments.size();
  std::vector<std::pair<uint64_t, uint32_t>> keys(n), spare(n);
  bool steps = true;
  for (std::size_t i = 0; i < n; ++i) {
    const Candidate& c = segments[i];
    const int64_t dx = int64_t{c.x2} - c.x1, dy = int64_t{c.y2} - c.y1;
    constexpr int64_t kSide = int64_t{1} << 20;
    steps &= dx > -kSide && dx < kSide && dy > -kSide && dy < kSide &&
             std::bit_cast<uint64_t>(step_length(dx, dy)) == std::bit_cast<uint64_t>(c.length);
    keys[i] = {~static_cast<uint64_t>(dx * dx + dy * dy), static_cast<uint32_t>(i)};
  }
  if (!steps) {
    for (std::size_t i = 0; i < n; ++i) {
      // + 0.0 makes a negative zero equal to zero, as it compares.
      const auto bits = std::bit_cast<uint64_t>(segments[i].length + 0.0);
      const uint64_t ascending = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
      keys[i].first = ~ascending;
    }
  }
  uint64_t common = ~uint64_t{0}, any = 0;
  for (const auto& k : keys) {
    common &= k.first;
    any |= k.first;
  }
  const uint64_t varying = common ^ any;
  constexpr unsigned kDigit = 11;
  constexpr uint64_t kMask = (uint64_t{1} << kDigit) - 1;
  for (unsigned shift = 0; shift < 64; shift += kDigit) {
    if (((varying >> shift) & kMask) == 0) continue;
    std::vector<std::size_t> start(kMask + 2, 0);
    for (const auto& k : keys) ++start[((k.first >> shift) & kMask) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    for (const auto& k : keys) spare[start[(k.first >> shift) & kMask]++] = k;
    keys.swap(spare);
  }
  // Segment keys[i].second goes to place i: moved in place, a cycle of the
  // permutation at a time (a copy of the list took fresh pages every call).
  for (std::size_t i = 0; i < n; ++i) {
    if (keys[i].second == i) continue;  // in place already, or placed
    const Candidate held = segments[i];
    for (std::size_t at = i;;) {
      const std::size_t from = keys[at].second;
      keys[at].second = static_cast<uint32_t>(at);
      if (from == i) {
        segments[at] = held;
        break;
      }
      segments[at] = segments[from];
      at = from;
    }
  }
}

double extract(Block block, ExtractLog& log) {
  const int32_t width = block.i32(TAVRIN_BS_EXTRACT_WIDTH);
  const int32_t height = block.i32(TAVRIN_BS_EXTRACT_HEIGHT);
  const int32_t maxSegments = block.i32(TAVRIN_BS_EXTRACT_MAX_SEGMENTS);
  const auto* source = block.ptr<const uint8_t>(TAVRIN_BS_EXTRACT_SOURCE);
  auto* out = block.ptr<uint8_t>(TAVRIN_BS_EXTRACT_SEGMENTS);
  block.set_i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT, 0);
  log.inputs(width, height, maxSegments, source != nullptr, out != nullptr);
  if (width < 8 || height < 8 || maxSegments < 0 || source == nullptr || out == nullptr ||
      !picture_size_ok(width, height)) {
    log.fail("bad input");
    return -1;
  }
  const Picture picture{source, width, height};
  // The threads and buffers of every stage.
  std::unique_lock<std::mutex> keptLock(g_keptLock, std::try_to_lock);
  std::optional<CallResources> own;
  CallResources& resources = keptLock.owns_lock() ? kept_resources() : own.emplace();
  WorkerPool& pool = resources.pool;
  InkCensus census;
  Lattice& lattice = resources.lattice;
  scan_picture(picture, census, lattice, &pool);
  timeline_mark("scan report");
  log.census(picture, census);
  log.lattice(lattice, census);

  // The candidates' tight pixels are worked out by tracing's workers, band
  // by band, in the ranking's lists.
  TightPixels tight(picture, lattice.ink, resources.ranked);
  TraceResult trace = trace_candidates(picture, lattice, kTraceBudget, &pool, &resources.trace, &tight);
  if (trace.overBudget) {
    // Nor are the tight pixels' lists of a picture over the budget kept.
    resources.ranked = RankedCandidates{};
    log.fail("too many candidate lines -- the picture is inked over large areas, not drawn as back stitches");
    return -1;
  }
  const std::size_t accepted = trace.candidates.size();
  Selection selection = select_segments(picture, lattice.ink, trace.candidates, &pool, &resources.ranked, &tight);
  resources.trace.joined = std::move(trace.candidates);
  std::vector<Candidate>& segments = selection.segments;
  const std::size_t n = segments.size();
  const auto written = static_cast<int32_t>(std::min<std::size_t>(n, static_cast<std::size_t>(maxSegments)));
  // The report is complete before the first record is written, so nothing
  // after the records can fail. The unused hit nodes need only the
  // segments' ends: the workers count them while this thread sorts the
  // segments and reports them.
  timeline_mark("sort, report, unused");
  log.unused_hit_nodes(lattice, segments, &pool, [&] {
    sort_longest_first(segments);
    log.segments(trace, selection, segments, written, maxSegments, accepted);
  });
  timeline_mark("records");
  log.result(n, written);
  for (int32_t i = 0; i < written; ++i) {
    const Candidate& c = segments[static_cast<std::size_t>(i)];
    uint8_t* r = out + static_cast<std::size_t>(i) * TAVRIN_BS_SEGMENT_SIZE;
    block_put(r, TAVRIN_BS_SEGMENT_X1, c.x1);
    block_put(r, TAVRIN_BS_SEGMENT_Y1, c.y1);
    block_put(r, TAVRIN_BS_SEGMENT_X2, c.x2);
    block_put(r, TAVRIN_BS_SEGMENT_Y2, c.y2);
    block_put(r, TAVRIN_BS_SEGMENT_COLOUR, c.colour);
  }
  block.set_i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT, written);
  timeline_mark("threads end");
  return static_cast<double>(n);
}

}  // namespace

TAVRIN_EXPORT double ExtractBackStitchSegments(void* params) {
  return guarded(-1, [&]() -> double {
    timeline_mark("start");
    ExtractLog log;
    double result = -1;
    if (params == nullptr) {
      log.fail("headerData is null");
    } else {
      try {
        result = extract(Block(params), log);
      } catch (const std::bad_alloc&) {
        // Records are written last, so a failed allocation leaves the list
        // as it was.
        Block(params).set_i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT, 0);
        log.fail("out of memory");
        result = -1;
      }
    }
    timeline_mark("log write");
    log.write();
    timeline_mark(nullptr);
    return result;
  });
}
