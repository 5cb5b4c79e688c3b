#include "build/view/layer_tiles.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "build/build_state.hpp"
#include "build/view/cell_painter.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

constexpr unsigned kMaxWorkers = 4;  // more add page-fault contention, not speed
constexpr int kRowsPerBand = 4;  // fewer rows of cells are not worth a thread

struct LookHash {
  std::size_t operator()(const CellLook& l) const {
    uint64_t h = (uint64_t{l.kind} << 40) ^ (uint64_t{l.bits} << 20) ^ l.tint;
    for (uint32_t v : l.v) h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
using LookIds = std::unordered_map<CellLook, uint32_t, LookHash>;

// Runs work(b) for b in [0, n): on worker threads, and on the caller's
// thread for any that no thread could be started for. The work must not call
// the runtime. The first exception any work raised is raised again here once
// all have ended.
void run_bands(int n, const std::function<void(int)>& work) {
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(n));
  auto guarded = [&](int b) {
    try {
      work(b);
    } catch (...) {
      failed[b] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  int b = 1;
  try {
    for (; b < n; ++b) threads.emplace_back(guarded, b);
  } catch (const std::system_error&) {
  }
  for (int rest = b; rest < n; ++rest) guarded(rest);
  guarded(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

// One band of rows of cells and the distinct looks found in it.
struct Band {
  int y0 = 0, y1 = 0;
  std::vector<CellLook> looks;  // in order of first use
  std::vector<uint32_t> ids;    // per cell of the band: index into looks
  std::vector<uint32_t> tiles;  // per look: its tile
};

// The tiles of a layer: c x c pixels each, as the surface stores them, and
// whether a tile is wholly transparent.
struct Tiles {
  int c = 1;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> blank;
  const uint8_t* row(uint32_t tile, int r) const {
    return pixels.data() + (static_cast<std::size_t>(tile) * c + r) * c * 4;
  }
};

// Paints each look not seen before into a tile (on this thread: drawing goes
// through the runtime) and maps every band's looks to their tiles.
void paint_tiles(std::vector<Band>& bands, CellLayer layer, const LayerGeometry& g, Tiles& tiles) {
  const CellSprites sp = cell_sprites();
  const bool ground = layer_has_ground(layer);
  const rt::Surface scratch = rt::surface_create(g.c, g.c);
  const std::size_t tileBytes = static_cast<std::size_t>(g.c) * g.c * 4;
  LookIds known;
  rt::surface_set_target(scratch);
  const double alpha = rt::draw_get_alpha();
  rt::draw_set_alpha(1);
  for (Band& band : bands) {
    band.tiles.resize(band.looks.size());
    for (std::size_t i = 0; i < band.looks.size(); ++i) {
      const auto [it, added] = known.try_emplace(band.looks[i], static_cast<uint32_t>(tiles.blank.size()));
      band.tiles[i] = it->second;
      if (!added) continue;
      rt::gpu_set_blendmode(rt::bm_normal);
      rt::draw_clear_alpha(rt::Colour(ground ? kLayerGround : 0), ground ? 1 : 0);
      draw_cell_look(layer, band.looks[i], g, sp, 0, 0);
      const rt::SurfacePixels px = rt::surface_pixels(scratch);
      tiles.pixels.insert(tiles.pixels.end(), px.data, px.data + tileBytes);
      tiles.blank.push_back(std::all_of(px.data, px.data + tileBytes, [](uint8_t v) { return v == 0; }));
    }
  }
  rt::draw_set_alpha(alpha);
  rt::surface_reset_target();
  rt::surface_free(scratch);
}

// Copies the tiles of a band's cells into the surface, transparent ones only
// when `blanks`; C, the cell side, is a constant so that each row's copy is a
// few vector moves.
template <int C>
void copy_tiles(const Band& band, const Tiles& tiles, int W, const rt::SurfacePixels& out, bool blanks) {
  const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
  for (int y = band.y0; y < band.y1; ++y) {
    const uint32_t* ids = band.ids.data() + static_cast<std::size_t>(y - band.y0) * W;
    for (int r = 0; r < C; ++r) {
      uint8_t* dst = out.data + (static_cast<std::size_t>(y) * C + r) * stride;
      for (int x = 0; x < W; ++x, dst += C * 4) {
        const uint32_t tile = band.tiles[ids[x]];
        if (blanks || !tiles.blank[tile]) std::memcpy(dst, tiles.row(tile, r), C * 4);
      }
    }
  }
}

}  // namespace

void paint_all_cells(const BuildTab& t, rt::Surface surface, CellLayer layer, const LayerGeometry& g, bool fresh) {
  const LayerCells ch(t);
  const CellStyle style = cell_style(t);
  const int W = ch.width(), H = ch.height(), c = g.c;
  const rt::SurfacePixels out = rt::surface_pixels(surface);
  if (!out.data || W < 1 || H < 1 || int64_t{out.width} < int64_t{W} * c || int64_t{out.height} < int64_t{H} * c)
    return;
  const unsigned hw = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  const int n = std::clamp((H + kRowsPerBand - 1) / kRowsPerBand, 1, static_cast<int>(hw));
  std::vector<Band> bands(static_cast<std::size_t>(n));
  for (int b = 0; b < n; ++b) {
    bands[b].y0 = static_cast<int>(int64_t{H} * b / n);
    bands[b].y1 = static_cast<int>(int64_t{H} * (b + 1) / n);
  }
  // The look of every cell, each band's distinct looks numbered locally.
  run_bands(n, [&](int b) {
    Band& band = bands[b];
    band.ids.resize(static_cast<std::size_t>(band.y1 - band.y0) * W);
    LookIds local;
    std::size_t i = 0;
    for (int y = band.y0; y < band.y1; ++y) {
      CellLook last;
      uint32_t lastId = UINT32_MAX;  // neighbours often look alike: no lookup then
      for (int x = 0; x < W; ++x, ++i) {
        const CellLook look = cell_look(ch, style, layer, x, y);
        if (lastId == UINT32_MAX || !(look == last)) {
          const auto [it, added] = local.try_emplace(look, static_cast<uint32_t>(band.looks.size()));
          if (added) band.looks.push_back(look);
          last = look;
          lastId = it->second;
        }
        band.ids[i] = lastId;
      }
    }
  });
  Tiles tiles;
  tiles.c = c;
  paint_tiles(bands, layer, g, tiles);
  // Each pixel row of a band's cells from the rows of their tiles. On a
  // fresh surface transparent tiles need no copy.
  const bool blanks = !fresh;
  run_bands(n, [&](int b) {
    switch (c) {
      case 1: copy_tiles<1>(bands[b], tiles, W, out, blanks); break;
      case 2: copy_tiles<2>(bands[b], tiles, W, out, blanks); break;
      case 4: copy_tiles<4>(bands[b], tiles, W, out, blanks); break;
      case 8: copy_tiles<8>(bands[b], tiles, W, out, blanks); break;
      default: copy_tiles<16>(bands[b], tiles, W, out, blanks); break;
    }
  });
}

}  // namespace tavrin
