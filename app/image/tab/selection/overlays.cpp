// The canvas overlays of the select and wand tools: the floating pieces, the
// wand region's picture and around each a black-and-white border whose gaps
// travel one pixel a frame. Lost surfaces come back from their buffers (or,
// for the wand, are rebuilt from the region).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "image/edit/image_tools.hpp"
#include "image/edit/piece_layers.hpp"
#include "image/image_records.hpp"
#include "image/image_state.hpp"
#include "image/tab/frame_input.hpp"
#include "image/tab/selection/overlays.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "export/export_state.hpp"
#include "lib/buffers.hpp"
#include "project/project_state.hpp"
#include "rt/dialogs.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Largest side of a border picture.
constexpr double kOverlayMaxSide = 12000;

// Border pictures already cut, by phase, for one set of the other inputs
// (size, spacing, line width and, for the wand, the outline's pixels). The
// gaps cycle through spacing + 1 phases, so once a cycle has been drawn a
// frame copies the stored pixels instead of drawing the gap lines.
class CutBorderCache {
 public:
  struct Key {
    double w = 0, h = 0, step = 0, lineWidth = 0;
    bool operator==(const Key&) const = default;
  };
  // Whether a whole cycle of pictures of that many pixels fits the budget;
  // a border that does not is cut every frame as it comes.
  static bool fits(int64_t pixels, double step) { return (step + 1) * static_cast<double>(pixels) * 4 <= kBudget; }
  // The pixels stored for the phase, or null; a different key or source
  // empties the cache first.
  const std::vector<uint32_t>* find(const Key& key, const uint8_t* source, size_t sourceBytes, double phase) {
    if (!(key == key_) || sourceBytes != source_.size() ||
        (sourceBytes > 0 && std::memcmp(source, source_.data(), sourceBytes) != 0)) {
      key_ = key;
      source_.assign(source, source + sourceBytes);
      entries_.clear();
      bytes_ = 0;
      return nullptr;
    }
    for (const auto& [p, pixels] : entries_)
      if (p == phase) return &pixels;
    return nullptr;
  }
  // Stores the pixels of the phase for the key and source of the last find,
  // dropping the oldest pictures past the budget.
  void store(double phase, std::vector<uint32_t> pixels) {
    bytes_ += pixels.size() * 4;
    entries_.emplace_back(phase, std::move(pixels));
    while (bytes_ > kBudget && entries_.size() > 1) {
      bytes_ -= entries_.front().second.size() * 4;
      entries_.erase(entries_.begin());
    }
  }

 private:
  static constexpr size_t kBudget = size_t{16} << 20;
  Key key_;
  std::vector<uint8_t> source_;
  std::vector<std::pair<double, std::vector<uint32_t>>> entries_;
  size_t bytes_ = 0;
};

CutBorderCache& selection_border_cache() {
  static CutBorderCache cache;
  return cache;
}
CutBorderCache& wand_border_cache() {
  static CutBorderCache cache;
  return cache;
}

// The floating pieces drawn at the zoom, kept between frames. A piece is
// drawn once into a picture of its scaled size with its samples written as
// they are (blending off); later frames draw that picture 1:1, which reads
// the same samples: the pieces stand at whole pixels, and with a scale that
// is a power of two the sampling positions of both ways are exact and equal.
// Every change of a piece comes with a new surface, so a piece is known by
// its surface, size and scale. Other scales, and pictures past the budget,
// are drawn scaled every frame as before. The pictures are freed on the
// first frame that shows no floating selection.
class ScaledPieces {
 public:
  void draw(size_t i, rt::Surface piece, double x, double y, double scale) {
    const int pw = rt::surface_get_width(piece), ph = rt::surface_get_height(piece);
    const double sw = std::ceil(pw * scale), sh = std::ceil(ph * scale);
    int e = 0;
    if (std::frexp(scale, &e) != 0.5 || sw * sh > kMaxPixels || x != std::floor(x) || y != std::floor(y)) {
      draw_scaled(piece, x, y, scale);
      return;
    }
    Entry& k = entries_[i];
    const int w = static_cast<int>(sw), h = static_cast<int>(sh);
    if (!(k.piece == piece && k.width == pw && k.height == ph && k.scale == scale && mine(k, w, h))) {
      if (!mine(k, w, h)) {
        forget(k);
        k.picture = rt::surface_create(w, h + 1);
        *reinterpret_cast<uint32_t*>(rt::surface_pixels(k.picture).data + int64_t{w} * h * 4) = kMark;
      }
      rt::surface_set_target(k.picture);
      rt::gpu_set_blendmode_ext(rt::bm_one, rt::bm_zero);
      draw_scaled(piece, 0, 0, scale);
      rt::gpu_set_blendmode(rt::bm_normal);
      rt::surface_reset_target();
      k.piece = piece;
      k.width = pw;
      k.height = ph;
      k.scale = scale;
    }
    rt::draw_surface_part_ext(k.picture, 0, 0, w, h, x, y, 1, 1, rt::c_white, 1);
  }

  // Frees the pictures.
  void release() {
    for (Entry& k : entries_) forget(k);
  }

 private:
  // Largest picture kept, in pixels (16 MB).
  static constexpr double kMaxPixels = 4 << 20;
  // Held by the first pixel of a picture's extra last row.
  static constexpr uint32_t kMark = 0x7F1E3C5Au;
  struct Entry {
    rt::Surface piece, picture;
    int width = 0, height = 0;
    double scale = 0;
  };

  static void draw_scaled(rt::Surface piece, double x, double y, double scale) {
    if (scale < 2) rt::gpu_set_texfilter(true);
    rt::draw_surface_ext(piece, x, y, scale, scale, 0, rt::c_white, 1);
    if (scale < 2) rt::gpu_set_texfilter(false);
  }
  // Whether the entry's picture is still ours at w x h. A reset of the
  // runtime drops every surface and numbers new ones from the start; a
  // surface of that number is then another's, which the mark tells.
  static bool mine(const Entry& k, int w, int h) {
    return rt::surface_exists(k.picture) && rt::surface_get_width(k.picture) == w &&
           rt::surface_get_height(k.picture) == h + 1 && rt::surface_getpixel_ext(k.picture, 0, h) == kMark;
  }
  static void forget(Entry& k) {
    const int w = rt::surface_get_width(k.picture), h = rt::surface_get_height(k.picture) - 1;
    if (w >= 1 && h >= 1 && mine(k, w, h)) rt::surface_free(k.picture);
    k = Entry{};
  }
  std::array<Entry, 3> entries_;
};

ScaledPieces& scaled_pieces() {
  static ScaledPieces pieces;
  return pieces;
}

// The rows [y0, y1) of columns [x0, x1) of a picture w pixels wide, copied
// out of it (to out, appended) or into it (from in, advanced).
void strip_out(const uint32_t* px, int w, int x0, int x1, int y0, int y1, std::vector<uint32_t>& out) {
  for (int y = y0; y < y1; ++y) out.insert(out.end(), px + int64_t{y} * w + x0, px + int64_t{y} * w + x1);
}
void strip_in(uint32_t* px, int w, int x0, int x1, int y0, int y1, const uint32_t*& in) {
  for (int y = y0; y < y1; ++y, in += x1 - x0) std::memcpy(px + int64_t{y} * w + x0, in, size_t(x1 - x0) * 4);
}

// The four edge strips (three pixels deep) of a w x h rectangle border
// picture, the only pixels it holds: top, bottom, then left and right row by
// row. With `in` they are written back in the same order.
void edge_strips(uint32_t* px, int w, int h, std::vector<uint32_t>* out, const uint32_t* in) {
  auto part = [&](int x0, int x1, int y0, int y1) {
    if (out != nullptr)
      strip_out(px, w, x0, x1, y0, y1, *out);
    else
      strip_in(px, w, x0, x1, y0, y1, in);
  };
  part(0, w, 0, 3);
  part(0, w, h - 3, h);
  part(0, 3, 3, h - 3);
  part(w - 3, w, 3, h - 3);
}

// Draws the part of the gap line from (ax, ay) along (-L, L) that can touch
// the band x0..x1 or y0..y1 (the other axis unbounded), the line's end moved
// well outside the band so that its pixels there are those of the whole line.
void gap_part(double ax, double ay, double L, double lineWidth, bool alongX, double lo, double hi) {
  const double g = lineWidth + 2;
  double t0, t1;
  if (alongX) {  // x(t) = ax - tL
    t0 = (ax - (hi + g)) / L;
    t1 = (ax - (lo - g)) / L;
  } else {  // y(t) = ay + tL
    t0 = (lo - g - ay) / L;
    t1 = (hi + g - ay) / L;
  }
  t0 = std::max(t0, 0.0);
  t1 = std::min(t1, 1.0);
  if (t0 >= t1) return;
  rt::draw_line_width_colour(ax - t0 * L, ay + t0 * L, ax - t1 * L, ay + t1 * L, lineWidth, rt::c_black, rt::c_black);
}

// Advances the phase and cuts the gaps (see overlay_cut_gaps).
void cut_gaps(ImageState& state, rt::Surface border, double w, double h, double scale, double lineWidth, double lead,
              double tail, bool rectangle) {
  double& phase = state.imageMagicWandSelectAnimate;
  const double step = overlay_gap_spacing(scale);
  phase = overlay_next_phase(phase, step);
  overlay_cut_gaps(border, w, h, phase, step, lineWidth, lead, tail, rectangle);
}

void four_lines(double x, double y, double w, double h, rt::Colour col) {
  rt::draw_line_width_colour(x, y, x + w, y, 2, col, col);
  rt::draw_line_width_colour(x + w - 2, y, x + w - 2, y + h, 2, col, col);
  rt::draw_line_width_colour(x, y + h - 2, x + w, y + h - 2, 2, col, col);
  rt::draw_line_width_colour(x, y, x, y + h, 2, col, col);
}

// True when the rest of the frame's overlays may go on.
bool selection_overlay(ImageRecords r) {
  ImageTab& t = r.tab;
  const double z = t.imageZoomVal, cs = 4 * z, X0 = t.imageMainStitchTopLeftX, Y0 = t.imageMainStitchTopLeftY;
  const double x1 = std::floor(t.imageSelectStartX * cs + X0), y1 = std::floor(t.imageSelectStartY * cs + Y0);
  const double x2 = std::floor((t.imageSelectEndX + 1) * cs + X0), y2 = std::floor((t.imageSelectEndY + 1) * cs + Y0);
  const double scales[3] = {cs, 2 * z, 0.5 * z};
  auto pieces = select_pieces(t);
  for (int i = 0; i < 3; ++i) {
    SelectPiece& p = pieces[static_cast<size_t>(i)];
    if (rt::surface_exists(*p.surface)) {
      overlay_draw_piece(i, *p.surface, x1, y1, scales[i]);
    } else if (rt::buffer_exists(*p.buffer)) {
      // Restored at the piece's stored size when the buffer holds exactly that.
      const int w = static_cast<int>(*p.width), h = static_cast<int>(*p.height);
      if (w >= 1 && h >= 1 && rt::buffer_get_size(*p.buffer) == int64_t{w} * h * 4) {
        *p.surface = rt::surface_create(w, h);
        rt::buffer_set_surface(*p.buffer, *p.surface, 0);
      }
    }
  }
  const double w = std::abs(x1 - x2) + 2, h = std::abs(y1 - y2) + 2;
  if (w > kOverlayMaxSide || h > kOverlayMaxSide) {
    rt::show_message("Surface texture is too large to draw! View will be reset.");
    image_reset_view(t, r.project, r.exports);
    return false;
  }
  Owned<rt::Surface>& border = t.surfImageSelectOutline;
  bool made = false;
  if (!rt::surface_exists(border) || rt::surface_get_width(border) != w || rt::surface_get_height(border) != h) {
    border.reset();
    border = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
    made = true;
  }
  four_lines(x1, y1, w, h, rt::c_black);
  const double lineWidth = std::floor(z) + 5;
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  // Past 6 x 6 the picture holds only its edge strips: those of each phase
  // are kept (when a cycle of them fits the cache) and written back instead
  // of drawn again.
  const double step = overlay_gap_spacing(cs);
  const bool strips = w >= 7 && h >= 7 && CutBorderCache::fits(2 * int64_t{iw} * 3 + 2 * int64_t{ih - 6} * 3, step);
  CutBorderCache& cache = selection_border_cache();
  double& phase = r.state.imageMagicWandSelectAnimate;
  const std::vector<uint32_t>* kept = nullptr;
  if (strips) {
    phase = overlay_next_phase(phase, step);
    kept = cache.find({w, h, step, lineWidth}, nullptr, 0, phase);
  }
  if (kept != nullptr) {
    if (made) {
      rt::surface_set_target(border);
      rt::draw_clear_alpha(rt::Colour{0}, 0);
      rt::surface_reset_target();
    }
    edge_strips(reinterpret_cast<uint32_t*>(rt::surface_pixels(border).data), iw, ih, nullptr, kept->data());
  } else {
    rt::surface_set_target(border);
    rt::draw_clear_alpha(rt::Colour{0}, 0);
    four_lines(0, 0, w, h, rt::c_white);
    rt::surface_reset_target();
    if (strips) {
      overlay_cut_gaps(border, w, h, phase, step, lineWidth, 2, 0, true);
      std::vector<uint32_t> pixels;
      edge_strips(reinterpret_cast<uint32_t*>(rt::surface_pixels(border).data), iw, ih, &pixels, nullptr);
      cache.store(phase, std::move(pixels));
    } else {
      cut_gaps(r.state, border, w, h, cs, lineWidth, 2, 0, true);
    }
  }
  // Only the picture's edges hold pixels: drawn as four strips three pixels
  // deep instead of the whole (transparent) inside.
  if (w < 7 || h < 7) {
    rt::draw_surface(border, x1, y1);
  } else {
    rt::draw_surface_part(border, 0, 0, w, 3, x1, y1);
    rt::draw_surface_part(border, 0, h - 3, w, 3, x1, y1 + h - 3);
    rt::draw_surface_part(border, 0, 3, 3, h - 6, x1, y1 + 3);
    rt::draw_surface_part(border, w - 3, 3, 3, h - 6, x1 + w - 3, y1 + 3);
  }
  return true;
}

// The wand region's pictures were lost: from their buffers when these hold
// the pictures' size, else rebuilt from the region at the current zoom.
void restore_wand(ImageRecords r) {
  ImageTab& t = r.tab;
  const int w = t.imageMagicWandWidth, h = t.imageMagicWandHeight;
  const int64_t bytes = int64_t{w} * h * 4;
  const bool floated = rt::buffer_exists(t.buffImageMagicWandBase);
  if (floated && w >= 1 && h >= 1 && rt::buffer_get_size(t.buffImageMagicWandBase) == bytes &&
      rt::buffer_exists(t.buffImageMagicWandOutline) && rt::buffer_get_size(t.buffImageMagicWandOutline) == bytes) {
    if (!rt::surface_exists(t.surfImageMagicWandBase)) {
      t.surfImageMagicWandBase = rt::surface_create(w, h);
      rt::buffer_set_surface(t.buffImageMagicWandBase, t.surfImageMagicWandBase, 0);
    }
    if (!rt::surface_exists(t.surfImageMagicWandOutline)) t.surfImageMagicWandOutline = rt::surface_create(w, h);
    rt::buffer_set_surface(t.buffImageMagicWandOutline, t.surfImageMagicWandOutline, 0);
    return;
  }
  image_construct_magic_wand_surfaces(t, r.project, r.exports);
  if (floated) image_wand_refresh_picture_buffers(t);
}

void wand_overlay(ImageRecords r) {
  ImageTab& t = r.tab;
  if (!rt::surface_exists(t.surfImageMagicWandBase) || !rt::surface_exists(t.surfImageMagicWandOutline)) {
    restore_wand(r);
    return;
  }
  if (r.state.imageSelectMagicWandTimer != -1) return;
  const int layer = t.imageMagicWandSurfaceIndex;
  const double z = t.imageZoomVal;
  const double f = layer == kLayerPartial ? 0.5 : layer == kLayerBack ? 0.125 : 1;
  const double s = 4 * z * f;
  const double x = t.imageMagicWandTopLeftX * s + t.imageMainStitchTopLeftX;
  const double y = t.imageMagicWandTopLeftY * s + t.imageMainStitchTopLeftY;
  rt::draw_surface_ext(t.surfImageMagicWandBase, x, y, 1, 1, 0, rt::c_white, 1);
  Owned<rt::Surface>& border = t.surfImageMagicWandOutlineModified;
  const double w = t.imageMagicWandWidth, h = t.imageMagicWandHeight;
  if (!rt::surface_exists(border)) {
    border = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
    return;
  }
  rt::draw_surface_ext(t.surfImageMagicWandOutline, x, y, 1, 1, 0, rt::c_black, 1);
  const double lineWidth = std::floor(z * f) + 5;
  const rt::Surface outline = t.surfImageMagicWandOutline;
  auto draw_outline = [&] {
    rt::surface_set_target(border);
    rt::draw_clear_alpha(rt::Colour{0}, 0);
    rt::draw_surface(outline, 0, 0);
    rt::surface_reset_target();
  };
  const int bw = rt::surface_get_width(border), bh = rt::surface_get_height(border);
  // The cut pictures of a border of the outline's size are kept per phase,
  // for as long as the outline's pixels stay the same.
  const double step = overlay_gap_spacing(s);
  if (bw == rt::surface_get_width(outline) && bh == rt::surface_get_height(outline) && w == bw && h == bh &&
      CutBorderCache::fits(int64_t{bw} * bh, step)) {
    CutBorderCache& cache = wand_border_cache();
    double& phase = r.state.imageMagicWandSelectAnimate;
    phase = overlay_next_phase(phase, step);
    const size_t bytes = static_cast<size_t>(bw) * static_cast<size_t>(bh) * 4;
    // Read through a buffer: the outline's own pixels count as unchanged.
    Owned<rt::Buffer> source = rt::buffer_create(static_cast<int64_t>(bytes), rt::buffer_fixed, 1);
    rt::buffer_get_surface(source, outline, 0);
    const auto* from = static_cast<const uint8_t*>(rt::buffer_get_address(source));
    if (const std::vector<uint32_t>* kept = cache.find({w, h, step, lineWidth}, from, bytes, phase)) {
      std::memcpy(rt::surface_pixels(border).data, kept->data(), bytes);
    } else {
      draw_outline();
      overlay_cut_gaps(border, w, h, phase, step, lineWidth, 30, 30, false);
      const auto* p = reinterpret_cast<const uint32_t*>(rt::surface_pixels(border).data);
      cache.store(phase, std::vector<uint32_t>(p, p + bytes / 4));
    }
  } else {
    draw_outline();
    cut_gaps(r.state, border, w, h, s, lineWidth, 30, 30, false);
  }
  rt::draw_surface(border, x, y);
}

}  // namespace

void overlay_cut_gaps(rt::Surface border, double w, double h, double phase, double step, double lineWidth,
                      double lead, double tail, bool rectangle) {
  const double m = std::max(w, h);
  rt::surface_set_target(border);
  rt::draw_set_blend_mode(rt::bm_subtract);
  for (double i = phase; i < 2 * m; i += step) {
    const double ax = i + lead, ay = -lead, L = m + lead + tail;
    if (!rectangle) {
      rt::draw_line_width_colour(ax, ay, i - m - tail, m + tail, lineWidth, rt::c_black, rt::c_black);
      continue;
    }
    gap_part(ax, ay, L, lineWidth, false, 0, 3);
    gap_part(ax, ay, L, lineWidth, false, h - 3, h);
    gap_part(ax, ay, L, lineWidth, true, 0, 3);
    gap_part(ax, ay, L, lineWidth, true, w - 3, w);
  }
  rt::draw_set_blend_mode(rt::bm_normal);
  rt::surface_reset_target();
}

void overlay_draw_piece(int i, rt::Surface piece, double x, double y, double scale) {
  scaled_pieces().draw(static_cast<size_t>(std::clamp(i, 0, 2)), piece, x, y, scale);
}

double overlay_gap_spacing(double scale) { return std::max(10.0, std::floor(scale)); }

double overlay_next_phase(double phase, double spacing) { return std::fmod(phase + 1, spacing + 1); }

Pass image_canvas_selection_overlays(ImageRecords r, FrameInput& in) {
  ImageTab& t = r.tab;
  if (in.panelOpen) {
    scaled_pieces().release();
    return Pass::Continue;
  }
  const int tool = t.imageToolTypeIndex;
  if ((tool == kToolSelect || tool == kToolGrab) && t.imageSelectState != SelectState::Empty &&
      r.state.imageSelectMagicWandTimer == -1) {
    if (!selection_overlay(r)) return Pass::EndPass;
  } else {
    scaled_pieces().release();
  }
  if ((tool == kToolMagicWand || tool == kToolGrab) && t.imageMagicWandState != MagicWandState::Empty) wand_overlay(r);
  return Pass::Continue;
}

}  // namespace tavrin
