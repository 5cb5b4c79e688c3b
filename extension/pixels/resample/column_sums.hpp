#pragma once
// Per-column sums over a band of source rows, for the block statistics that
// add up their pixels: the colour channels of stitch pixels (alpha other
// than 0), the alpha levels and the stitch count of every source column.
// Integer sums, so adding a block's columns gives exactly its pixel sums.
#include <cstdint>
#include <vector>

namespace tavrin::ext::resample {

struct ColumnSums {
  // Per column x: red, green and blue of its stitch pixels and its alpha in
  // rgba[4x] .. rgba[4x + 3], its stitch count in n[x].
  std::vector<uint32_t> rgba, n;

  void resize(int64_t width);
};

// Sets the first `width` columns to the sums of `rows` rows of `width` RGBA
// pixels, the rows `stride` bytes apart. Column sums of up to 16843009 rows
// fit (255 x rows < 2^32).
using AddBandFn = void (*)(ColumnSums& sums, const uint8_t* band, int64_t stride, int64_t rows,
                           int64_t width) noexcept;

// The plain loop, for any CPU.
void AddBandPortable(ColumnSums& sums, const uint8_t* band, int64_t stride, int64_t rows, int64_t width) noexcept;
// Eight columns at a time down the band in AVX2 registers; call only where
// AvxAvailable() holds.
void AddBandAvx2(ColumnSums& sums, const uint8_t* band, int64_t stride, int64_t rows, int64_t width) noexcept;
bool AvxAvailable() noexcept;
// The widest form this CPU runs (checked once), or the one set for testing.
AddBandFn BestAddBand() noexcept;
// Makes BestAddBand give `fn` (tests); nullptr goes back to the CPU's best.
void SetAddBandForTesting(AddBandFn fn) noexcept;

}  // namespace tavrin::ext::resample
