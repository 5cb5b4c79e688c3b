/*
 * Files segment records into a flat grid of square buckets over their bounding box, so that a
 * rectangle query reads a few runs of record numbers instead of the whole list. Queries and
 * lookups of kept lines first compare the list, count and address with those of the last build and
 * rebuild on a difference. The two arrays offsets_ and items_ hold the grid, and large_ holds the
 * segments too spread out to file. Storing lines makes no such check, so it belongs after a lookup
 * or query for the same list, which brings the index up to date.
 */
#include "build/view/segment_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "api/backstitch.h"
#include "rt/buffer.hpp"

namespace tavrin {

namespace {

// Bounds offsets_ to 2^20 + 1 entries of 4 bytes, about 4 MiB; rebuild widens the buckets until
// the grid fits.
constexpr int64_t kMaxBuckets = int64_t{1} << 20;
constexpr int64_t kLargeBuckets = 64;  // a segment over more buckets is always a candidate

}  // namespace

int64_t BackStitchIndex::usable_count(rt::Buffer list, double count) {
  // Written as !(count > 0) so that a NaN count gives 0 as well as zero and negative ones.
  if (!rt::buffer_exists(list) || !(count > 0)) return 0;
  const int64_t held = rt::buffer_get_size(list) / TAVRIN_BS_SEGMENT_SIZE;
  // The comparison is made in double before the cast, so a huge or infinite count never reaches
  // the integer conversion. With 10 records held, 12 gives 10 and 2.7 gives 2.
  return count >= static_cast<double>(held) ? held : static_cast<int64_t>(count);
}

BackStitchRecord BackStitchIndex::record(rt::Buffer list, int64_t i) {
  return record(static_cast<const uint8_t*>(rt::buffer_get_address(list)), i);
}

// The address is compared too, which catches the same handle with its storage moved. Records
// rewritten in place are not noticed, so the list must stay unchanged while it is indexed.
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
  // Kept lines were made from the previous records, and their keys do not name the list, so they
  // must go with the old index.
  kept_.clear();
  // Rounds up to whole 64-bit words: 65 records take (65 + 63) / 64 = 2 words.
  marks_.assign(static_cast<std::size_t>((count + 63) / 64), 0);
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
  // The product is taken in double, so a wide extent cannot overflow before the limit is tested.
  // An extent of 40000 x 40000 gives 2501 x 2501 buckets at side 16 and 1251 x 1251 at 32, both
  // too many, then 626 x 626 = 391876 at 64, which fits.
  while ((std::floor((maxX - minX) / bucket_) + 1) * (std::floor((maxY - minY) / bucket_) + 1) >
         static_cast<double>(kMaxBuckets))
    bucket_ *= 2;
  cols_ = static_cast<int64_t>(std::floor((maxX - minX) / bucket_)) + 1;
  rows_ = static_cast<int64_t>(std::floor((maxY - minY) / bucket_)) + 1;
  offsets_.assign(static_cast<std::size_t>(cols_ * rows_ + 1), 0);
  auto span_of = [&](const BackStitchRecord& r, int64_t& c0, int64_t& r0, int64_t& c1, int64_t& r1) {
    // The minimum is subtracted first, so the quotients are never negative and the cast rounds
    // down. Both ends are inclusive, and the largest coordinate lands in the last column or row
    // because cols_ and rows_ come from the same division.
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
      // The counts sit one place late, at b + 1, so the running sum turns them into start
      // positions: counts 2, 0, 3 become 0, 2, 2, 5, and bucket b owns offsets_[b] up to
      // offsets_[b + 1].
      for (std::size_t b = 1; b < offsets_.size(); ++b) offsets_[b] += offsets_[b - 1];
      items_.assign(offsets_.back(), 0);
      // A separate write position per bucket, so that offsets_ keeps the starts while items_ is
      // filled.
      fill.assign(offsets_.begin(), offsets_.end() - 1);
    }
    for (int64_t i = 0; i < count; ++i) {
      int64_t c0, r0, c1, r1;
      span_of(record(list, i), c0, r0, c1, r1);
      // A box of 8 x 8 buckets is still filed, one of 9 x 8 = 72 is not. Both passes must skip the
      // same records, or the fill would run past the counted room.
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

// The result refers to out_, which the next call overwrites, so a caller must finish with it or
// copy it first.
const std::vector<uint32_t>& BackStitchIndex::candidates(rt::Buffer list, double count, double x0, double y0,
                                                         double x1, double y1) {
  const int64_t n = usable_count(list, count);
  if (!current(list, n)) rebuild(list, n);
  out_.clear();
  // The negated comparisons also turn away a rectangle with a NaN side.
  if (n == 0 || !(x0 <= x1) || !(y0 <= y1)) return out_;
  auto clampi = [](double v, int64_t hi) {
    return static_cast<int64_t>(std::clamp(std::floor(v), 0.0, static_cast<double>(hi)));
  };
  // A bit per record marks the candidates; reading the marks in order gives
  // them ascending, each once.
  auto mark = [&](uint32_t i) { marks_[i >> 6] |= uint64_t{1} << (i & 63); };
  // One bucket of slack on each side covers the rounding of the rectangle.
  const double bx0 = (x0 - minX_) / bucket_ - 1, bx1 = (x1 - minX_) / bucket_ + 1;
  const double by0 = (y0 - minY_) / bucket_ - 1, by1 = (y1 - minY_) / bucket_ + 1;
  // Without this test a rectangle wholly beside the grid would be clamped onto its edge buckets
  // and return their records for nothing.
  if (bx1 >= 0 && by1 >= 0 && bx0 < static_cast<double>(cols_) && by0 < static_cast<double>(rows_)) {
    const int64_t c0 = clampi(bx0, cols_ - 1), c1 = clampi(bx1, cols_ - 1);
    const int64_t r0 = clampi(by0, rows_ - 1), r1 = clampi(by1, rows_ - 1);
    for (int64_t r = r0; r <= r1; ++r) {
      const std::size_t b0 = static_cast<std::size_t>(r * cols_ + c0), b1 = static_cast<std::size_t>(r * cols_ + c1);
      // Neighbouring buckets of a row are adjacent in items_, so one run from the start of b0 to
      // the end of b1 covers the row's part.
      for (uint32_t k = offsets_[b0]; k < offsets_[b1 + 1]; ++k) mark(items_[k]);
    }
  }
  for (uint32_t i : large_) mark(i);
  // Each step takes the lowest set bit and bits &= bits - 1 clears it; bit 3 of word 2 is record
  // 131.
  for (std::size_t w = 0; w < marks_.size(); ++w)
    for (uint64_t bits = marks_[w]; bits != 0; bits &= bits - 1)
      out_.push_back(static_cast<uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
  std::fill(marks_.begin(), marks_.end(), 0);
  return out_;
}

namespace {

// Comparing bytes lets a key holding NaN match itself. 0.0 and -0.0 count as different, which
// costs no more than a rebuilt drawing.
bool same_bits(const std::vector<double>& p, const std::vector<double>& q) {
  return p.size() == q.size() && std::memcmp(p.data(), q.data(), p.size() * sizeof(double)) == 0;
}

}  // namespace

// The pointer leads into kept_, so it holds only until the next keep_lines or rebuild. A match
// also refreshes the entry's use number, which protects it from being replaced next.
const std::vector<rt::LineSegment>* BackStitchIndex::kept_lines(rt::Buffer list, double count,
                                                                const std::vector<double>& key) {
  const int64_t n = usable_count(list, count);
  if (!current(list, n)) rebuild(list, n);
  for (Kept& k : kept_)
    if (same_bits(k.key, key)) {
      k.used = ++uses_;
      return &k.lines;
    }
  return nullptr;
}

// Does not look for the key among the entries, so call it after kept_lines has returned null;
// otherwise the same key would take both places.
void BackStitchIndex::keep_lines(const std::vector<double>& key, const std::vector<rt::LineSegment>& lines) {
  constexpr std::size_t kKept = 2;
  Kept* slot = nullptr;
  if (kept_.size() < kKept) {
    slot = &kept_.emplace_back();
  } else {
    // uses_ only grows, so the smallest number marks the entry unused for longest.
    slot = &*std::min_element(kept_.begin(), kept_.end(), [](const Kept& p, const Kept& q) { return p.used < q.used; });
  }
  slot->key = key;
  slot->lines = lines;
  slot->used = ++uses_;
}

}  // namespace tavrin
