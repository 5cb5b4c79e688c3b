#include "build/view/segment_index.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/backstitch.h"
#include "rt/buffer.hpp"

namespace tavrin {

namespace {

constexpr int64_t kMaxBuckets = int64_t{1} << 20;
constexpr int64_t kLargeBuckets = 64;  // a segment over more buckets is always a candidate

}  // namespace

int64_t BackStitchIndex::usable_count(rt::Buffer list, double count) {
  if (!rt::buffer_exists(list) || !(count > 0)) return 0;
  const int64_t held = rt::buffer_get_size(list) / TAVRIN_BS_SEGMENT_SIZE;
  return count >= static_cast<double>(held) ? held : static_cast<int64_t>(count);
}

BackStitchRecord BackStitchIndex::record(rt::Buffer list, int64_t i) {
  BackStitchRecord r;
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(list)) + i * TAVRIN_BS_SEGMENT_SIZE;
  std::memcpy(&r.x1, p + TAVRIN_BS_SEGMENT_X1, 4);
  std::memcpy(&r.y1, p + TAVRIN_BS_SEGMENT_Y1, 4);
  std::memcpy(&r.x2, p + TAVRIN_BS_SEGMENT_X2, 4);
  std::memcpy(&r.y2, p + TAVRIN_BS_SEGMENT_Y2, 4);
  std::memcpy(&r.colour, p + TAVRIN_BS_SEGMENT_COLOUR, 4);
  return r;
}

bool BackStitchIndex::current(rt::Buffer list, int64_t count) const {
  return list == list_ && count == count_ && rt::buffer_get_address(list) == address_;
}

void BackStitchIndex::rebuild(rt::Buffer list, int64_t count) {
  list_ = list;
  count_ = count;
  address_ = rt::buffer_get_address(list);
  offsets_.clear();
  items_.clear();
  large_.clear();
  stamp_.assign(static_cast<std::size_t>(count), 0);
  epoch_ = 0;
  if (count == 0) {
    cols_ = rows_ = 0;
    return;
  }
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int64_t i = 0; i < count; ++i) {
    const BackStitchRecord r = record(list, i);
    minX = std::min({minX, static_cast<double>(r.x1), static_cast<double>(r.x2)});
    maxX = std::max({maxX, static_cast<double>(r.x1), static_cast<double>(r.x2)});
    minY = std::min({minY, static_cast<double>(r.y1), static_cast<double>(r.y2)});
    maxY = std::max({maxY, static_cast<double>(r.y1), static_cast<double>(r.y2)});
  }
  minX_ = minX;
  minY_ = minY;
  bucket_ = 16;
  while ((std::floor((maxX - minX) / bucket_) + 1) * (std::floor((maxY - minY) / bucket_) + 1) >
         static_cast<double>(kMaxBuckets))
    bucket_ *= 2;
  cols_ = static_cast<int64_t>(std::floor((maxX - minX) / bucket_)) + 1;
  rows_ = static_cast<int64_t>(std::floor((maxY - minY) / bucket_)) + 1;
  offsets_.assign(static_cast<std::size_t>(cols_ * rows_ + 1), 0);
  auto span_of = [&](const BackStitchRecord& r, int64_t& c0, int64_t& r0, int64_t& c1, int64_t& r1) {
    c0 = static_cast<int64_t>((std::min(r.x1, r.x2) - minX_) / bucket_);
    c1 = static_cast<int64_t>((std::max(r.x1, r.x2) - minX_) / bucket_);
    r0 = static_cast<int64_t>((std::min(r.y1, r.y2) - minY_) / bucket_);
    r1 = static_cast<int64_t>((std::max(r.y1, r.y2) - minY_) / bucket_);
  };
  // Two passes over the records: count per bucket, then fill, so each
  // bucket's list is in record order.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint32_t> fill;
    if (pass == 1) {
      for (std::size_t b = 1; b < offsets_.size(); ++b) offsets_[b] += offsets_[b - 1];
      items_.assign(offsets_.back(), 0);
      fill.assign(offsets_.begin(), offsets_.end() - 1);
    }
    for (int64_t i = 0; i < count; ++i) {
      int64_t c0, r0, c1, r1;
      span_of(record(list, i), c0, r0, c1, r1);
      if ((c1 - c0 + 1) * (r1 - r0 + 1) > kLargeBuckets) {
        if (pass == 1) large_.push_back(static_cast<uint32_t>(i));
        continue;
      }
      for (int64_t rr = r0; rr <= r1; ++rr)
        for (int64_t cc = c0; cc <= c1; ++cc) {
          const std::size_t b = static_cast<std::size_t>(rr * cols_ + cc);
          if (pass == 0)
            ++offsets_[b + 1];
          else
            items_[fill[b]++] = static_cast<uint32_t>(i);
        }
    }
  }
}

const std::vector<uint32_t>& BackStitchIndex::candidates(rt::Buffer list, double count, double x0, double y0,
                                                         double x1, double y1) {
  const int64_t n = usable_count(list, count);
  if (!current(list, n)) rebuild(list, n);
  out_.clear();
  if (n == 0 || !(x0 <= x1) || !(y0 <= y1)) return out_;
  if (++epoch_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    epoch_ = 1;
  }
  auto clampi = [](double v, int64_t hi) {
    return static_cast<int64_t>(std::clamp(std::floor(v), 0.0, static_cast<double>(hi)));
  };
  // One bucket of slack on each side covers the rounding of the rectangle.
  const double bx0 = (x0 - minX_) / bucket_ - 1, bx1 = (x1 - minX_) / bucket_ + 1;
  const double by0 = (y0 - minY_) / bucket_ - 1, by1 = (y1 - minY_) / bucket_ + 1;
  if (bx1 >= 0 && by1 >= 0 && bx0 < static_cast<double>(cols_) && by0 < static_cast<double>(rows_)) {
    const int64_t c0 = clampi(bx0, cols_ - 1), c1 = clampi(bx1, cols_ - 1);
    const int64_t r0 = clampi(by0, rows_ - 1), r1 = clampi(by1, rows_ - 1);
    for (int64_t r = r0; r <= r1; ++r)
      for (int64_t c = c0; c <= c1; ++c) {
        const std::size_t b = static_cast<std::size_t>(r * cols_ + c);
        for (uint32_t k = offsets_[b]; k < offsets_[b + 1]; ++k) {
          const uint32_t i = items_[k];
          if (stamp_[i] != epoch_) {
            stamp_[i] = epoch_;
            out_.push_back(i);
          }
        }
      }
  }
  out_.insert(out_.end(), large_.begin(), large_.end());
  std::sort(out_.begin(), out_.end());
  return out_;
}

}  // namespace tavrin
