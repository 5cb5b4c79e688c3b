#pragma once
// Candidate tracing: every pair of hit nodes at most 24 nodes apart on both
// axes that a straight line of one colour joins becomes a segment candidate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "backstitch/lattice.hpp"

namespace tavrin::ext::backstitch {

inline constexpr int kReach = 24;          // nodes, on either axis
inline constexpr int kStepCount = 1200;    // steps tried from every hit node
inline constexpr int kLengthClasses = 5;
inline constexpr int kMaxRejectionNotes = 40;

struct Candidate {
  int32_t x1, y1, x2, y2;
  uint32_t colour;
  double length;
  int32_t votes;
  int32_t distinctColours;
  int32_t tightPixels;
  double maxDeviation;  // of the path pass: nearest ink of any colour to a sample
  uint32_t id = 0;  // position in the candidate list as traced (selection only)
};

struct ClassCounters {
  uint64_t tried = 0, accepted = 0, pathBroken = 0, colourChanges = 0;
};

// A short candidate whose path broke, for the log.
struct RejectionNote {
  int32_t x1, y1, x2, y2;
  double x, y;  // the sample point without ink
  int32_t samplesPassed;
  int32_t samples;
};

struct TraceResult {
  std::vector<Candidate> candidates;
  ClassCounters counters[kLengthClasses];
  std::vector<RejectionNote> notes;
  bool overBudget = false;
};

// Work limits that end the call on pictures that are solid ink over large
// areas (every pair of hit nodes becomes a candidate there). A 500 x 500
// chart with 5,000 back stitches takes about 11 million samples and 73,000
// candidates; the limits allow about six and fourteen times that.
struct TraceBudget {
  uint64_t maxSamples;
  uint64_t maxCandidates;
};
inline constexpr TraceBudget kTraceBudget = {uint64_t{64} << 20, uint64_t{1} << 20};

const char* length_class_label(int lengthClass) noexcept;

// Buffers of tracing that a caller keeps for its next call: the bands'
// records and the joined list, which the call's result takes (the caller
// gives its candidates back when done with them).
struct TraceMemory {
  std::vector<TraceResult> bands;
  std::vector<Candidate> joined;
};

// A caller's work on each band's candidates, done in tracing's fan-outs by
// the worker that traced or joined the band, while the band's picture rows
// are fresh in its cache. None of it is done for a picture over the budget.
class BandWork {
 public:
  virtual ~BandWork() = default;
  // On the calling thread, before the tracing: the number of bands.
  virtual void bands(std::size_t count) = 0;
  // On a worker, once band `band` is traced: its list, in trace order.
  virtual void traced(std::size_t band, Candidate* list, std::size_t count) = 0;
  // On the calling thread, before the join: the joined list's length.
  virtual void joining(std::size_t total) = 0;
  // On a worker, once band `band`'s list is copied to entries first ..
  // first + count - 1 of the joined list (list points at entry first).
  virtual void joined(std::size_t band, Candidate* list, std::size_t count, std::size_t first) noexcept = 0;
};

// Tries the candidates of every hit node in node row order, node rows split
// into bands over worker threads (of `pool` when given); the bands' lists are
// joined in band order, so the result is the same for any number of workers.
TraceResult trace_candidates(const Picture& picture, const Lattice& lattice, const TraceBudget& budget,
                             WorkerPool* pool = nullptr, TraceMemory* memory = nullptr, BandWork* work = nullptr);

}  // namespace tavrin::ext::backstitch
