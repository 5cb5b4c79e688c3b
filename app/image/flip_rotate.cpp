#include "image/flip_rotate.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/image_state.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "image/view_fit.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Pixels are R, G, B, A bytes; alpha is the top byte of the little-endian word.
inline uint32_t keep(uint32_t p) { return (p >> 24) == 0 ? 0u : p; }

#if defined(__SSE2__)
// The same on four pixels at once.
inline __m128i keep4(__m128i v) {
  const __m128i alpha = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  return _mm_andnot_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), v);
}
inline __m128i load4(const uint32_t* p) { return keep4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
inline void store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Four pixels in the opposite order.
inline __m128i reverse4(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }
#endif

// Turns go through 4 x 4 blocks transposed in registers, walked in tiles of
// this many pixels a side so that the rows written stay in the cache.
constexpr size_t kTile = 128;

// A row of w pixels mirrored into out (out[i] = row[w - 1 - i]); in place
// when out is row.
void mirror_row(const uint32_t* row, uint32_t* out, size_t w) {
  size_t i = 0, j = w;  // [i, j) is still to place
#if defined(__SSE2__)
  for (; j - i >= 8; i += 4, j -= 4) {
    const __m128i a = load4(row + i), b = load4(row + j - 4);
    store4(out + i, reverse4(b));
    store4(out + j - 4, reverse4(a));
  }
#endif
  for (; i < j; ++i, --j) {
    const uint32_t a = keep(row[i]), b = keep(row[j - 1]);
    out[i] = b;
    out[j - 1] = a;
  }
}

// Copies n pixels with the empty ones cleared.
void copy_kept(const uint32_t* from, uint32_t* to, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) store4(to + i, load4(from + i));
#endif
  for (; i < n; ++i) to[i] = keep(from[i]);
}

// The quarter turn, h x w: clockwise new (X, Y) is old (Y, h-1-X),
// counter-clockwise old (w-1-Y, X).
void turn(const uint32_t* src, uint32_t* dst, size_t w, size_t h, bool cw) {
#if defined(__SSE2__)
  const size_t w4 = w & ~size_t{3}, h4 = h & ~size_t{3};
  for (size_t ty = 0; ty < h4; ty += kTile)
    for (size_t tx = 0; tx < w4; tx += kTile) {
      const size_t ye = std::min(h4, ty + kTile), xe = std::min(w4, tx + kTile);
      for (size_t y = ty; y < ye; y += 4)
        for (size_t x = tx; x < xe; x += 4) {
          const uint32_t* s = src + y * w + x;
          __m128i r0 = load4(s), r1 = load4(s + w), r2 = load4(s + 2 * w), r3 = load4(s + 3 * w);
          if (cw) {
            std::swap(r0, r3);
            std::swap(r1, r2);
          }
          // Transposed: column x + i of the four rows.
          const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
          const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
          const __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                _mm_unpackhi_epi64(t2, t3)};
          for (size_t i = 0; i < 4; ++i) {
            uint32_t* d = cw ? dst + (x + i) * h + (h - 4 - y) : dst + (w - 1 - x - i) * h + y;
            store4(d, c[i]);
          }
        }
    }
#else
  const size_t w4 = 0, h4 = 0;
#endif
  // The rows and columns left over from the blocks.
  for (size_t y = 0; y < h; ++y)
    for (size_t x = y < h4 ? w4 : 0; x < w; ++x) {
      const size_t nx = cw ? h - 1 - y : y;
      const size_t ny = cw ? x : w - 1 - x;
      dst[ny * h + nx] = keep(src[y * w + x]);
    }
}

// The layer's surface, made again from the current step when it was lost (an
// empty layer when the step has none either).
bool ensure_surface(ImageTab& tab, Owned<rt::Surface>& s, int layer, int w, int h) {
  if (rt::surface_exists(s)) return rt::surface_get_width(s) == w && rt::surface_get_height(s) == h;
  const rt::Buffer raw = image_get_current_buffers(tab)[static_cast<size_t>(layer)];
  if (layer == kLayerMain && (raw.is_none() || rt::buffer_get_size(raw) != layer_bytes(w, h))) return false;
  s = rt::surface_create(w, h);
  if (!raw.is_none() && rt::buffer_get_size(raw) == layer_bytes(w, h)) rt::buffer_set_surface(raw, s, 0);
  return true;
}

// Flips the surface's pixels where they lie; a turn fills a new surface.
void transform_surface(Owned<rt::Surface>& s, LayerTransform t) {
  const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
  const rt::SurfacePixels from = rt::surface_pixels(s);
  auto* px = reinterpret_cast<uint32_t*>(from.data);
  const auto W = static_cast<size_t>(w), H = static_cast<size_t>(h);
  if (t == LayerTransform::FlipX) {
    for (size_t y = 0; y < H; ++y) mirror_row(px + y * W, px + y * W, W);
    return;
  }
  if (t == LayerTransform::FlipY) {
    std::vector<uint32_t> row(W);
    for (size_t y = 0; y < H / 2; ++y) {
      uint32_t* top = px + y * W;
      uint32_t* bottom = px + (H - 1 - y) * W;
      copy_kept(top, row.data(), W);
      copy_kept(bottom, top, W);
      std::memcpy(bottom, row.data(), W * 4);
    }
    if (H % 2 == 1) copy_kept(px + H / 2 * W, px + H / 2 * W, W);
    return;
  }
  Owned<rt::Surface> turned(rt::surface_create(h, w));
  transform_layer_pixels(px, reinterpret_cast<uint32_t*>(rt::surface_pixels(turned).data), w, h, t);
  s = std::move(turned);
}

// Transforms every layer the tab has; false when the main layer cannot be
// read.
bool transform_layers(ImageTab& tab, LayerTransform t) {
  const bool sub = tab.imagePartialStitchWidth != -1 && tab.imageBackStitchWidth != -1;
  if (!ensure_surface(tab, tab.surfImageMainStitch, kLayerMain, tab.imageMainStitchWidth, tab.imageMainStitchHeight))
    return false;
  if (sub && (!ensure_surface(tab, tab.surfImagePartialStitch, kLayerPartial, tab.imagePartialStitchWidth,
                              tab.imagePartialStitchHeight) ||
              !ensure_surface(tab, tab.surfImageBackStitch, kLayerBack, tab.imageBackStitchWidth,
                              tab.imageBackStitchHeight)))
    return false;
  transform_surface(tab.surfImageMainStitch, t);
  if (sub) {
    transform_surface(tab.surfImagePartialStitch, t);
    transform_surface(tab.surfImageBackStitch, t);
  }
  return true;
}

}  // namespace

void transform_layer_pixels(const uint32_t* src, uint32_t* dst, int w, int h, LayerTransform t) {
  const auto W = static_cast<size_t>(w), H = static_cast<size_t>(h);
  switch (t) {
    case LayerTransform::FlipX:
      for (size_t y = 0; y < H; ++y) mirror_row(src + y * W, dst + y * W, W);
      return;
    case LayerTransform::FlipY:
      for (size_t y = 0; y < H; ++y) copy_kept(src + (H - 1 - y) * W, dst + y * W, W);
      return;
    case LayerTransform::RotateCw:
    case LayerTransform::RotateCcw:
      turn(src, dst, W, H, t == LayerTransform::RotateCw);
      return;
  }
}

void image_flip(ImageTab& tab, bool vertical) {
  if (!transform_layers(tab, vertical ? LayerTransform::FlipY : LayerTransform::FlipX)) {
    rt::show_debug_message("image_flip: the layers cannot be read, chart not flipped");
    return;
  }
  image_add_buffer_to_undo_redo_list(tab);
}

void image_rotate(ImageTab& tab, ProjectTab& project, const ExportTab& exports, bool counterClockwise) {
  if (!transform_layers(tab, counterClockwise ? LayerTransform::RotateCcw : LayerTransform::RotateCw)) {
    rt::show_debug_message("image_rotate: the layers cannot be read, chart not rotated");
    return;
  }
  tab.surfImageBackgroundStitch.reset();
  tab.buffImageBackgroundStitch.reset();
  std::swap(tab.imageMainStitchWidth, tab.imageMainStitchHeight);
  if (tab.imagePartialStitchWidth != -1 && tab.imageBackStitchWidth != -1) {
    std::swap(tab.imagePartialStitchWidth, tab.imagePartialStitchHeight);
    std::swap(tab.imageBackStitchWidth, tab.imageBackStitchHeight);
  }
  tab.imageSetInitialZoomVal = true;
  image_reset_view(tab, project, exports);
  image_add_buffer_to_undo_redo_list(tab);
}

}  // namespace tavrin
