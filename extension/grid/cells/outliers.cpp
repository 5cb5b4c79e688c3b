/*
 * Finds the cells whose colour is far from that of every neighbour and reports them with their
 * vote records. The scan compares the RGBA cell colours in dst with up to eight cells around each
 * one and collects the odd ones row by row. The report then gives their number and prints at most
 * 60 of them.
 */
#include <cmath>

#include "grid/cells/cells.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

std::string FormatCellVoteLine(int32_t column, int32_t row, const CellVoteRecord& rec) {
  return strf("    col %3d row %3d | won rgb(%3u,%3u,%3u) w=%7.0f | kept %d/%d", column, row, rec.r, rec.g, rec.b,
              rec.winningCount, rec.eligible, rec.area);
}

std::string FormatColourOutlierReport(const CellGrid& grid, const uint8_t* dst,
                                      const std::vector<CellVoteRecord>& records) {
  const int64_t cols = grid.columns, rows = grid.rows;
  const auto colour = [&](int64_t c, int64_t r) { return dst + (r * cols + c) * 4; };
  std::vector<std::pair<int32_t, int32_t>> outliers;
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c) {
      int neighbours = 0, disagree = 0;
      const uint8_t* p = colour(c, r);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          if ((dr == 0 && dc == 0) || c + dc < 0 || c + dc >= cols || r + dr < 0 || r + dr >= rows) continue;
          ++neighbours;
          const uint8_t* q = colour(c + dc, r + dr);
          // The bytes promote to int, so negative differences square correctly. A gap of 35 in
          // each channel gives about 60.6 and disagrees; 34 gives about 58.9 and does not.
          const double d = std::sqrt(double((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                            (p[2] - q[2]) * (p[2] - q[2])));
          if (d > 60) ++disagree;
        }
      // A corner cell has at most 3 neighbours and is never listed, nor is any cell of a grid one
      // cell wide. Inner cells have 8.
      if (neighbours > 4 && disagree == neighbours)
        outliers.emplace_back(static_cast<int32_t>(c), static_cast<int32_t>(r));
    }
  std::string t = "--- colour outliers (agree with NO neighbour) ---\n";
  t += strf("  %zu of %lld cells.\n", outliers.size(), static_cast<long long>(cols * rows));
  for (std::size_t i = 0; i < outliers.size() && i < 60; ++i) {
    const auto [c, r] = outliers[i];
    // The records must lie row by row like dst, one per cell.
    t += FormatCellVoteLine(c, r, records[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + c]) + "\n";
  }
  if (outliers.size() > 60) t += strf("    ... (%zu more not listed)\n", outliers.size() - 60);
  return t;
}

}  // namespace tavrin::ext::grid
