#include "export/cell_tiles.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Room around a probed cell's square, to see that it draws nothing there.
constexpr int kPad = 4;
// Two grounds a probed cell is drawn on: what it leaves in its square must not
// depend on them.
constexpr uint32_t kGroundA = 0x00000000u, kGroundB = 0xFF35A70Cu;

struct CellKey {
  uint32_t words[5];
  bool operator==(const CellKey& o) const { return std::memcmp(words, o.words, sizeof words) == 0; }
};
struct CellKeyHash {
  size_t operator()(const CellKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : k.words) h = (h ^ w) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

CellKey key_of(const ChartCells& cells, int x, int y) {
  CellKey k{};
  k.words[0] = cells.full[static_cast<size_t>(y) * static_cast<size_t>(cells.width) + static_cast<size_t>(x)];
  uint32_t q[4];
  chart_cell_quarters(cells, x, y, q);
  std::memcpy(k.words + 1, q, sizeof q);
  return k;
}

// What a kind of cell leaves in its square: its pixels, and which of them it
// draws (the others keep what lies below).
struct Tile {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> drawn;
  bool whole = true;  // every pixel drawn
};

class Probe {
 public:
  Probe(const CellTiling& t, const CellDraw& draw)
      : t_(t), draw_(draw), side_(t.tile + 2 * kPad), surface_(rt::surface_create(side_, side_)) {}
  ~Probe() { rt::surface_free(surface_); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // The tile cell (x, y) leaves, or none when a pixel's result depends on
  // the ground (a blend) or the cell reaches outside its square. Pixels of
  // the square it leaves untouched (a sprite's clear corners) are marked.
  std::optional<Tile> tile(int x, int y) {
    const std::vector<uint32_t> a = drawn(x, y, kGroundA), b = drawn(x, y, kGroundB);
    const int n = t_.tile;
    Tile out;
    out.pixels.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
    out.drawn.assign(out.pixels.size(), 1);
    for (int j = 0; j < side_; ++j)
      for (int i = 0; i < side_; ++i) {
        const size_t at = static_cast<size_t>(j) * static_cast<size_t>(side_) + static_cast<size_t>(i);
        const bool inside = i >= kPad && i < kPad + n && j >= kPad && j < kPad + n;
        const bool untouched = a[at] == a[0] && b[at] == b[0];
        if (!inside && !untouched) return std::nullopt;
        if (!inside) continue;
        const size_t k = static_cast<size_t>(j - kPad) * static_cast<size_t>(n) + static_cast<size_t>(i - kPad);
        if (untouched) {
          out.drawn[k] = 0;
          out.whole = false;
        } else if (a[at] == b[at]) {
          out.pixels[k] = a[at];
        } else {
          return std::nullopt;
        }
      }
    return out;
  }

 private:
  std::vector<uint32_t> drawn(int x, int y, uint32_t ground) {
    rt::surface_set_target(surface_);
    rt::draw_clear_alpha(rt::Colour{ground & 0xFFFFFFu}, (ground >> 24) / 255.0);
    draw_(x, y, kPad - t_.offset, kPad - t_.offset);
    rt::surface_reset_target();
    const auto* px = reinterpret_cast<const uint32_t*>(rt::surface_pixels(surface_).data);
    return std::vector<uint32_t>(px, px + static_cast<size_t>(side_) * static_cast<size_t>(side_));
  }

  const CellTiling& t_;
  const CellDraw& draw_;
  int side_;
  rt::Surface surface_;
};

}  // namespace

bool write_cell_tiles(const ChartCells& cells, const CellTiling& tiling, const CellDraw& draw, uint32_t* out, int w,
                      int h, int originX, int originY, std::optional<uint32_t> ground) {
  const size_t count = static_cast<size_t>(cells.width) * static_cast<size_t>(cells.height);
  std::unordered_map<CellKey, uint32_t, CellKeyHash> kinds;
  std::vector<uint32_t> kindOf(count);
  std::vector<std::pair<int, int>> first;  // a cell of each kind
  for (int y = 0; y < cells.height; ++y)
    for (int x = 0; x < cells.width; ++x) {
      const auto [it, added] = kinds.try_emplace(key_of(cells, x, y), static_cast<uint32_t>(first.size()));
      if (added) first.emplace_back(x, y);
      kindOf[static_cast<size_t>(y) * static_cast<size_t>(cells.width) + static_cast<size_t>(x)] = it->second;
    }
  if (first.empty() || first.size() * 8 > count) return false;

  std::vector<Tile> tiles;
  tiles.reserve(first.size());
  {
    Probe probe(tiling, draw);
    for (const auto& [x, y] : first) {
      std::optional<Tile> tile = probe.tile(x, y);
      if (!tile) return false;
      tiles.push_back(std::move(*tile));
    }
  }
  const int n = tiling.tile;
  const auto stride = static_cast<size_t>(w);
  int grounded = 0;  // rows of out above this one hold the ground or tiles
  for (int y = 0; y < cells.height; ++y) {
    const int top = originY + tiling.pitch * y + tiling.offset;
    const int row0 = std::max(0, -top), row1 = std::min(n, h - top);
    if (ground && row0 < row1) {
      const int from = std::max(grounded, top + row0), to = top + row1;
      if (from < to)
        std::fill_n(out + static_cast<size_t>(from) * stride, static_cast<size_t>(to - from) * stride, *ground);
      grounded = std::max(grounded, to);
    }
    for (int x = 0; x < cells.width; ++x) {
      const int left = originX + tiling.pitch * x + tiling.offset;
      const int col0 = std::max(0, -left), col1 = std::min(n, w - left);
      if (row0 >= row1 || col0 >= col1) continue;
      const Tile& tile = tiles[kindOf[static_cast<size_t>(y) * static_cast<size_t>(cells.width) +
                                      static_cast<size_t>(x)]];
      for (int row = row0; row < row1; ++row) {
        // The row's first pixel inside out; the tile's columns from col0.
        uint32_t* to = out + static_cast<size_t>(top + row) * stride + static_cast<size_t>(left + col0);
        const size_t from = static_cast<size_t>(row) * static_cast<size_t>(n) + static_cast<size_t>(col0);
        const size_t span = static_cast<size_t>(col1 - col0);
        if (tile.whole) {
          std::memcpy(to, tile.pixels.data() + from, span * sizeof(uint32_t));
          continue;
        }
        for (size_t k = 0; k < span; ++k)
          if (tile.drawn[from + k]) to[k] = tile.pixels[from + k];
      }
    }
  }
  return true;
}

}  // namespace tavrin
