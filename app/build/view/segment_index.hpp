#pragma once
// The back-stitch segments of a build tab indexed by area, so that drawing
// and the hit test visit only the segments near the part of the chart they
// look at. Built once from the segment list, which does not change while the
// tab is open; rebuilt when it finds the list replaced.
#include <cstdint>
#include <vector>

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

  // Record numbers, ascending, of every record whose bounding box may meet
  // the rectangle (x0, y0)-(x1, y1) in half stitches: a superset of those
  // that do. Reindexes first when the list or count changed.
  const std::vector<uint32_t>& candidates(rt::Buffer list, double count, double x0, double y0, double x1,
                                          double y1);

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
  std::vector<uint32_t> stamp_, out_;
  uint32_t epoch_ = 0;
};

}  // namespace tavrin
