#pragma once
// Selection of the candidates that explain the picture, joining of kept
// segments on one straight line and trimming of ends that run along another
// segment.
#include <cstdint>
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

// Counts each candidate's tight pixels (candidates split over worker
// threads), ranks, keeps, joins and trims. The candidates keep their order
// and get their tight pixel counts and ids.
Selection select_segments(const Picture& picture, const InkBits& ink, std::vector<Candidate>& candidates);

// Joining in passes that restart from the first segment after every join.
// join_segments gives the same list and count by resuming where the last
// join can have made a new pair.
uint64_t join_segments(std::vector<Candidate>& segments);
uint64_t join_segments_restarting(std::vector<Candidate>& segments);

}  // namespace tavrin::ext::backstitch
