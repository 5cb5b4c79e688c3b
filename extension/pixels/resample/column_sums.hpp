#pragma once
// Per-column sums over a band of source rows, for the block statistics that
// add up their pixels: the colour channels of stitch pixels (alpha other
// than 0), the alpha levels and the stitch count of every source column.
// Integer sums, so adding a block's columns gives exactly its pixel sums.
#include <cstdint>
#include <vector>

namespace tavrin::ext::resample {

struct ColumnSums {
  // Per column: red, green, blue of its stitch pixels, alpha, stitch count.
  std::vector<uint32_t> r, g, b, a, n;

  void resize(int64_t width);
  void clear() noexcept;
};

// Adds one row of `width` RGBA pixels to the first `width` columns. Column
// sums of up to 16843009 rows fit (255 x rows < 2^32).
using AddRowFn = void (*)(ColumnSums& sums, const uint8_t* row, int64_t width) noexcept;

// The plain loop, for any CPU.
void AddRowPortable(ColumnSums& sums, const uint8_t* row, int64_t width) noexcept;
// The same loop built for AVX2; call only where AvxAvailable() holds.
void AddRowAvx2(ColumnSums& sums, const uint8_t* row, int64_t width) noexcept;
bool AvxAvailable() noexcept;
// The widest form this CPU runs (checked once), or the one set for testing.
AddRowFn BestAddRow() noexcept;
// Makes BestAddRow give `fn` (tests); nullptr goes back to the CPU's best.
void SetAddRowForTesting(AddRowFn fn) noexcept;

}  // namespace tavrin::ext::resample
