#pragma once
// The back-stitch segments of a build tab indexed by area, so that drawing
// and the hit test visit only the segments near the part of the chart they
// look at. Built once from the segment list, which does not change while the
// tab is open; rebuilt when it finds the list replaced.
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/backstitch.h"
#include "rt/gfx_draw.hpp"
#include "rt/handles.hpp"

namespace tavrin {

// One back-stitch record: ends in half stitches of the unpadded chart and
// the colour word.
struct BackStitchRecord {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t colour = 0;
};

class BackStitchIndex {
 public:
  // The valid records of the list: count, cut to what the buffer holds; 0 for
  // a missing buffer.
  static int64_t usable_count(rt::Buffer list, double count);
  // Record i of the list (i below usable_count).
  static BackStitchRecord record(rt::Buffer list, int64_t i);
  // Record i of the records at `records` (the list's address).
  static BackStitchRecord record(const uint8_t* records, int64_t i) {
    BackStitchRecord r;
    const uint8_t* p = records + i * TAVRIN_BS_SEGMENT_SIZE;
    std::memcpy(&r.x1, p + TAVRIN_BS_SEGMENT_X1, 4);
    std::memcpy(&r.y1, p + TAVRIN_BS_SEGMENT_Y1, 4);
    std::memcpy(&r.x2, p + TAVRIN_BS_SEGMENT_X2, 4);
    std::memcpy(&r.y2, p + TAVRIN_BS_SEGMENT_Y2, 4);
    std::memcpy(&r.colour, p + TAVRIN_BS_SEGMENT_COLOUR, 4);
    return r;
  }

  // Record numbers, ascending, of every record whose bounding box may meet
  // the rectangle (x0, y0)-(x1, y1) in half stitches: a superset of those
  // that do. Reindexes first when the list or count changed.
  const std::vector<uint32_t>& candidates(rt::Buffer list, double count, double x0, double y0, double x1,
                                          double y1);

  // Lines a drawing made from the records, kept with the numbers it made them
  // from (its key) so that the next drawing with the same key reuses them:
  // the last two. Dropped when the index is rebuilt.
  const std::vector<rt::LineSegment>* kept_lines(rt::Buffer list, double count, const std::vector<double>& key);
  void keep_lines(const std::vector<double>& key, const std::vector<rt::LineSegment>& lines);

 private:
  void rebuild(rt::Buffer list, int64_t count);
  bool current(rt::Buffer list, int64_t count) const;

  rt::Buffer list_;
  const void* address_ = nullptr;
  int64_t count_ = -1;
  double minX_ = 0, minY_ = 0;
  double bucket_ = 16;  // half stitches per bucket side
  int64_t cols_ = 0, rows_ = 0;
  std::vector<uint32_t> offsets_, items_, large_;
  std::vector<uint64_t> marks_;  // a bit per record, clear between calls
  std::vector<uint32_t> out_;
  struct Kept {
    std::vector<double> key;
    std::vector<rt::LineSegment> lines;
    uint64_t used = 0;
  };
  std::vector<Kept> kept_;
  uint64_t uses_ = 0;
};

}  // namespace tavrin
