#pragma once
// A stand-in for EstimateGridImage that records the block it was sent and
// answers as scripted: on success it writes the scripted geometry, marks the
// grid and cell overlay buffers with a byte of their own, gives every cell an
// opaque colour and zero-fills the extra (green) buffer, as the library does.
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/grid.h"

struct GridScript {
  double result = 1;
  int32_t maskPixels = 0;
  // Line positions and bands: [0] horizontal, [1] vertical.
  std::vector<int32_t> pos[2], first[2], last[2];
  std::vector<uint8_t> block;  // the last block sent
  int calls = 0;

  template <class T>
  T at(int offset) const {
    T v;
    std::memcpy(&v, block.data() + offset, sizeof v);
    return v;
  }
  void* address(int offset) const { return reinterpret_cast<void*>(at<uint64_t>(offset)); }
  // Lines k * extent / cells with bands one pixel either side.
  void even(int w, int h, int columns, int rows) {
    for (int axis = 0; axis < 2; ++axis) {
      pos[axis].clear(), first[axis].clear(), last[axis].clear();
      const int cells = axis == 0 ? rows : columns, extent = axis == 0 ? h : w;
      for (int k = 0; k <= cells; ++k) {
        const int p = k == cells ? extent - 1 : k * extent / cells;
        pos[axis].push_back(p);
        first[axis].push_back(p - 1);
        last[axis].push_back(p + 1);
      }
    }
  }
};
inline GridScript grid;

inline double scripted_grid(void* params) {
  auto* b = static_cast<uint8_t*>(params);
  grid.block.assign(b, b + TAVRIN_GRID_ESTIMATE_SIZE);
  ++grid.calls;
  if (grid.result != 1) return grid.result;
  const int32_t w = grid.at<int32_t>(0), h = grid.at<int32_t>(4), c = grid.at<int32_t>(8), r = grid.at<int32_t>(12);
  const size_t s = size_t(w) * h * 4;
  std::memset(grid.address(TAVRIN_GRID_ESTIMATE_GRID_OVERLAY), 0x11, s);
  std::memset(grid.address(TAVRIN_GRID_ESTIMATE_CELL_OVERLAY), 0x22, s);
  std::memset(grid.address(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY), 0, s);
  auto* cells = static_cast<uint32_t*>(grid.address(TAVRIN_GRID_ESTIMATE_DST_PIXELS));
  for (int i = 0; i < c * r; ++i) cells[i] = 0xFF000000u | uint32_t(i * 40503u & 0xFFFFFF);
  std::vector<int32_t> geo = {int32_t(grid.pos[0].size()), int32_t(grid.pos[1].size()), grid.maskPixels, 0};
  for (int axis = 0; axis < 2; ++axis)
    for (const auto* list : {&grid.pos[axis], &grid.first[axis], &grid.last[axis]})
      geo.insert(geo.end(), list->begin(), list->end());
  if (grid.at<int32_t>(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES) >= int32_t(geo.size() * 4))
    std::memcpy(grid.address(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT), geo.data(), geo.size() * 4);
  return 1;
}
