#pragma once
// Selection of the candidates that explain the picture, joining of kept
// segments on one straight line and trimming of ends that run along another
// segment.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "backstitch/lattice.hpp"
#include "backstitch/trace.hpp"

namespace tavrin::ext::backstitch {

inline constexpr int kMaxSelectionNotes = 30;

struct DropNote {
  int32_t x1, y1, x2, y2;
  int32_t tight, unexplained;
};

struct TrimNote {
  int32_t x1, y1, x2, y2;          // before
  int32_t nx1, ny1, nx2, ny2;      // after
};

struct Selection {
  std::vector<Candidate> segments;
  uint64_t dropped = 0, kept = 0, joined = 0, trimmed = 0;
  std::vector<DropNote> dropNotes;
  std::vector<TrimNote> trimNotes;
};

struct RankedCandidates;
class TightPixels;
// Counts each candidate's tight pixels (candidates split over worker
// threads, of `pool` when given) unless `tight` has them, ranks, keeps,
// joins and trims. The candidates keep their order and get their tight pixel
// counts and ids. With `kept`, the ranking reuses its buffers and leaves its
// own there for the caller's next call.
Selection select_segments(const Picture& picture, const InkBits& ink, std::vector<Candidate>& candidates,
                          WorkerPool* pool = nullptr, RankedCandidates* kept = nullptr,
                          TightPixels* tight = nullptr);

struct RowSpan {
  int32_t top, bottom;  // pixel rows of a segment's node points
};

// What the keep pass reads of a candidate: its node points (the keep pass
// measures distances to them many times over) and the reciprocal of its
// squared length (0 for a line of no length).
struct RankedLine {
  Point a, b;
  double inverse;
  uint32_t colour;
  int32_t tightPixels;
  double length;
};

// The ranking of the candidates (tight lines first, then more tight pixels,
// then shorter, then traced order), and by rank each candidate's line (stored
// by rank, so that the keep pass reads them in turn) and tight pixels,
// y * width + x: the candidate of rank r has lines[r].tightPixels of them
// from pixels[r].
struct RankedCandidates {
  std::vector<uint32_t> order;  // candidate indices, by rank
  std::vector<RowSpan> spans;   // by rank
  std::vector<uint32_t> topRows;  // by picture row: how many candidates' tops lie in it
  std::unique_ptr<RankedLine[]> lines;
  std::unique_ptr<const uint32_t*[]> pixels;
  std::size_t capacity = 0;                  // of lines and pixels
  std::vector<std::vector<uint32_t>> lists;  // where the pixels are stored
};

// Each candidate's tight pixels, worked out band by band on tracing's
// workers (given to trace_candidates) into the lists of `ranked` (whose
// room is reused), and the ranking's keys made as the bands are joined,
// for rank_candidates of the joined list.
struct TightKeys;
class TightPixels final : public BandWork {
 public:
  TightPixels(const Picture& picture, const InkBits& ink, RankedCandidates& ranked);
  ~TightPixels() override;
  void bands(std::size_t count) override;
  void traced(std::size_t band, Candidate* list, std::size_t count) override;
  void joining(std::size_t total) override;
  void joined(std::size_t band, Candidate* list, std::size_t count, std::size_t first) noexcept override;
  // The same for a list not traced here: runs of it as the bands.
  void work_out(std::vector<Candidate>& candidates, WorkerPool* pool);

  const Picture& picture;
  const InkBits& ink;
  RankedCandidates& ranked;
  std::unique_ptr<TightKeys> keys;
};

// The buffers of `reuse` (a ranking of an earlier call) are reused. With
// `tight`, the candidates' tight pixels and keys are those it worked out on
// them (its ranking's lists, which the result takes).
RankedCandidates rank_candidates(const Picture& picture, const InkBits& ink, std::vector<Candidate>& candidates,
                                 WorkerPool* pool = nullptr, RankedCandidates reuse = {},
                                 TightPixels* tight = nullptr);

// The keep pass: by rank, a candidate is kept when at least half its tight
// pixels are not yet explained by a kept candidate, or when a point along it
// lies over 1.5 pixels from every kept candidate of its colour. For each rank:
// whether it is kept, and for the first exactDrops dropped candidates (the
// ones the report lists) their tight pixels not yet explained at their turn;
// -1 for the others, whose pixels are counted only as far as the decision
// needs.
struct KeepDecisions {
  std::vector<uint8_t> kept;
  std::vector<int32_t> unexplained;
  int rounds = 0;        // runs of the bands until their assumptions held
  bool oneBand = false;  // one band decided all (one asked for, or too many runs)
};
// `bands` bands of rows are decided on workers of their own, in up to
// maxRounds runs each; the decisions are those of one band for any number of
// bands. With keptList, it is set to the kept ones of `candidates` (the ones
// ranked) in rank order.
inline constexpr int kMaxKeepRounds = 4;
KeepDecisions keep_ranked(const Picture& picture, const RankedCandidates& ranked, std::size_t bands,
                          int maxRounds = kMaxKeepRounds, WorkerPool* pool = nullptr,
                          std::size_t exactDrops = static_cast<std::size_t>(kMaxSelectionNotes),
                          const std::vector<Candidate>* candidates = nullptr,
                          std::vector<Candidate>* keptList = nullptr);

// Joining in passes that restart from the first segment after every join.
// join_segments gives the same list and count by resuming where the last
// join can have made a new pair, line by line.
uint64_t join_segments(std::vector<Candidate>& segments);
uint64_t join_segments_restarting(std::vector<Candidate>& segments);

// Trimming of ends that run along another segment of the colour, segment by
// segment in list order, each against the others as trimmed so far; returns
// the number of segments shortened. trim_segments gives the same list and
// count with the trims worked out by workers first, and with `notes` the
// first kMaxSelectionNotes segments shortened, in list order, before and
// after.
uint64_t trim_segments(const Picture& picture, const InkBits& ink, std::vector<Candidate>& segments,
                       WorkerPool* pool = nullptr, std::vector<TrimNote>* notes = nullptr);
uint64_t trim_segments_in_order(const Picture& picture, const InkBits& ink, std::vector<Candidate>& segments);

}  // namespace tavrin::ext::backstitch
