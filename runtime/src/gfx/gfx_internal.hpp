#pragma once
// Shared state and rasterizer machinery of the graphics runtime.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../core/zeroed_allocator.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/handles.hpp"
#include "surface_store.hpp"

namespace rt::gfx::detail {

// Names of sprites and fonts, looked up by any text without a copy of it
// (widgets look their art up by name every frame).
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// Pixels are uint32 values R | G << 8 | B << 16 | A << 24, which on a
// little-endian machine are the bytes R, G, B, A in memory, and equal the
// surface_getpixel_ext value.
static_assert(std::endian::native == std::endian::little);

inline uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
inline uint32_t ch(uint32_t p, int i) { return (p >> (8 * i)) & 0xFFu; }
inline uint32_t alpha_byte(double alpha) {
  if (!(alpha > 0)) return 0;
  if (alpha >= 1) return 255;
  return static_cast<uint32_t>(std::lround(alpha * 255.0));
}
// A coordinate as a whole number: NaN becomes 0, and values are held to
// +-1e9 so that far-off shapes clip instead of overflowing.
inline int to_int(double v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1e9, 1e9)); }
// x * y / 255, rounded, for bytes.
inline uint32_t mul255(uint32_t x, uint32_t y) { return (x * y + 127) / 255; }

// Rows of an image as pieces of 32 pixels: a piece is inked when any of its
// pixels has alpha. Blits pass over pieces without ink.
constexpr int kPieceShift = 5;
inline int inked_pieces(int w) { return (w + (1 << kPieceShift) - 1) >> kPieceShift; }

struct SurfaceRec {
  SurfaceStore px;  // sized once per allocation, never grown; own() it before changing it
  int w = 0;
  int h = 0;
  bool alive = false;
  // Changes with every change of the pixels; unique over all surfaces, so
  // it names the surface and its content at once.
  uint64_t version = 0;
  // Which pieces are inked (a byte each, row after row), made for a surface
  // drawn twice at one version and valid while the version stays.
  std::vector<uint8_t> inked;
  uint64_t inked_version = 0;
  uint64_t drawn_version = 0;
};
// The inked pieces of r's pixels, or null while r has not been drawn twice
// unchanged (a surface redrawn every frame never pays for them).
const uint8_t* inked_pieces_of(SurfaceRec& r);

// Affine map: px = a*x + c*y + tx, py = b*x + d*y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  void apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
  }
  Affine then(const Affine& o) const {  // o after this
    return {o.a * a + o.c * b, o.b * a + o.d * b,          o.a * c + o.c * d,
            o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
  }
  bool invertible() const { return std::fabs(a * d - b * c) > 1e-12; }
  Affine inverse() const {
    double det = a * d - b * c;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  bool axis_aligned() const { return b == 0 && c == 0; }
  bool operator==(const Affine&) const = default;
};

// Half-open pixel rectangle.
struct Clip {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Clip intersect(const Clip& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  bool operator==(const Clip&) const = default;
};

struct Target {
  Surface surface;
  Affine m;   // draw coordinates to target pixels
  Clip clip;  // in target pixels, within the surface
  bool operator==(const Target&) const = default;
};

struct BlendState {
  int mode = bm_normal;  // -1 after gpu_set_blendmode_ext
  int src = bm_src_alpha;
  int dst = bm_inv_src_alpha;
  uint32_t write_mask = 0xFFFFFFFFu;  // per-channel byte mask
  bool normal_factors() const { return src == bm_src_alpha && dst == bm_inv_src_alpha; }
  bool plain_normal() const { return normal_factors() && write_mask == 0xFFFFFFFFu; }
  bool operator==(const BlendState&) const = default;
};

// Everything a drawing call reads besides its arguments and its source.
struct DrawState {
  Target target;
  Colour colour;
  double alpha = 1;
  BlendState blend;
  bool texfilter = false;
  Shader shader;
  Font font;
  int halign = 0, valign = 0;
  bool operator==(const DrawState&) const = default;
};

// A drawing call into the application surface as the frame compares it with
// the previous frame's.
struct DrawKey {
  const char* name = "";
  std::vector<double> args;
  std::string text;
  DrawState with;
  uint64_t source = 0;  // content version of the surface, sprite or font it reads
  bool operator==(const DrawKey& o) const;
  // The same comparison with a call not made into a key.
  bool matches(const char* name, const double* args, std::size_t count, const std::string& text,
               const DrawState& with, uint64_t source) const;
};

// The picture of one frame: its calls into the application surface are held
// back (deferred) and drawn at the end of the frame only when they differ
// from the previous frame's or what they read has changed.
struct FrameCapture {
  bool active = false;     // between frame_capture_begin and frame_capture_end
  bool deferring = false;  // calls into the application surface are being held
  bool replaying = false;  // held calls are being drawn
  // Something wrote the application surface besides the frame's calls, or
  // the calls read it: the frame cannot be compared with the next.
  bool unrepeatable = false;
  // This frame's calls: while they repeat the previous frame's, only how
  // many did is counted (they are the first `repeated` of `previous`), so
  // that a still frame makes no keys; from the first call that differs,
  // `keys` holds them all.
  std::vector<DrawKey> keys, previous;
  std::size_t repeated = 0;
  bool repeating = true;
  bool previous_valid = false;
  struct Held {
    DrawState with;
    std::function<void()> draw;
  };
  // The calls held for the end of the frame. While the frame repeats the
  // previous one and `previous_held` has a closure for each previous call,
  // the repeated calls make none: the first `repeated` of `previous_held`
  // stand for them (see held_now).
  std::vector<Held> held;
  std::vector<int32_t> held_reads;  // surfaces read by held calls, repeated ones included
  // The closures of the previous frame's calls, one per key of `previous`
  // when complete; `drawn` gathers this frame's as they are drawn, and
  // `closures_complete` says whether every call of the frame left its
  // closure there (none was drawn at once).
  std::vector<Held> previous_held, drawn;
  bool closures_complete = true;
  bool lazy = false;  // repeated calls make no closure (see held)
  uint64_t app_version_after = 0;   // the application surface's version at the last frame's end
  uint64_t frames_drawn = 0;
};

struct CameraRec {
  double x = 0, y = 0, w = 0, h = 0, angle = 0;
  double border_x = 0, border_y = 0, speed_x = -1, speed_y = -1;
  int64_t target = -1;
  bool alive = false;
};

struct View {
  bool visible = false;
  int xport = 0, yport = 0, wport = 0, hport = 0;
  rt::Camera camera;
  Surface surface;
};

struct ShaderRec {
  std::string name;
  ShaderEffect effect;
};

// The one call wished for just before the application surface's pixels next
// change (gfx::watch_window_pixels). Replacing it (a reset of the whole
// State) makes the call first.
struct WindowWatch {
  std::function<void()> before_change;
  WindowWatch() = default;
  WindowWatch(WindowWatch&&) = default;
  WindowWatch& operator=(WindowWatch&& o) {
    fire();
    before_change = std::move(o.before_change);
    return *this;
  }
  void fire() {
    if (!before_change) return;
    std::function<void()> f = std::move(before_change);
    before_change = nullptr;
    f();
  }
};

// The filtered rows of the last large picture drawn with bilinear filtering
// (see blit): a frame drawn again for a change elsewhere on the screen draws
// the picture with the same pixels, part, map, clip and tint, and takes the
// rows from here instead of filtering them again; only the blend is redone.
struct FilteredRows {
  struct Key {
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    uint64_t version = 0;  // the surface's content version; 0 never matches
    int ppx = 0, ppy = 0, pw = 0, ph = 0;
    double a = 0, tx = 0, d = 0, ty = 0;  // the inverse map, axis-aligned
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the drawn box
    uint32_t tint = 0;
    bool plain = false;
    bool operator==(const Key&) const = default;
  };
  Key key;                      // version 0: nothing kept
  std::vector<uint32_t> rows;   // (y1 - y0) rows of the box's covered columns
};

struct State {
  // First, so that resetting the state calls it while the surfaces exist.
  WindowWatch window_watch;
  std::vector<SurfaceRec> surfaces;  // indexed by surface id; 0 is the application surface
  bool in_pass = false;
  int pass_view = -1;  // view of the current pass, -2 for the GUI pass, -1 none
  int view_current = 0;
  Target base;  // where drawing goes when the target stack is empty
  std::vector<Target> stack;
  std::vector<Clip> clips_saved;  // the clips draw_clip_push narrowed, innermost last

  Colour colour{0xFFFFFF};
  double alpha = 1;
  BlendState blend;
  bool texfilter = false;
  Shader shader;
  std::vector<ShaderRec> shaders;

  std::vector<CameraRec> cameras;
  View views[8];
  int display_w = 1920, display_h = 1080;

  bool recording = false;
  std::vector<DrawCall> calls;

  uint64_t next_version = 0;
  // Sprites, fonts and shaders made or removed, views and cameras set, and
  // the drawing state as inputs_version last saw it.
  uint64_t other_changes = 0;
  DrawState seen_state;
  FrameCapture capture;
  FilteredRows filtered;
};

State& state();
// Counts a change that drawing may see besides surface pixels (see
// gfx::inputs_version).
inline void note_change() { ++state().other_changes; }

SurfaceRec* surface_rec(Surface s);  // null unless alive
// Makes r's pixels its own before they change (SurfaceStore::own), raising
// rt::Error naming op when memory runs out.
void own_pixels(SurfaceRec& r, const char* op, bool keep);
// The pixels of s, without counting a read or a write (see touch_read).
SurfacePixels pixels_of(Surface s);
// The target drawing goes into now, with its pixels; false when it is gone.
struct Canvas {
  uint32_t* px = nullptr;
  int w = 0, h = 0;
  Clip clip;
  Affine m;
};
bool current_canvas(Canvas& out);
const Target& current_target();
void reset_targets();

// Blends source pixel s (straight alpha) into d with the current state.
uint32_t blend_pixel(uint32_t d, uint32_t s, const BlendState& bs);
// Normal blending, source and destination factors (source alpha, one minus
// source alpha) on all four channels; two channels per multiply, rounded
// exactly as x / 255 to nearest.
inline uint32_t blend_normal(uint32_t d, uint32_t s) {
  uint32_t sa = s >> 24;
  if (sa == 255) return s;
  if (sa == 0) return d;
  uint32_t ia = 255 - sa;
  uint32_t rb = (s & 0x00FF00FFu) * sa + (d & 0x00FF00FFu) * ia + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ga = ((s >> 8) & 0x00FF00FFu) * sa + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
  ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ga;
}
// The vector instructions the blends may use (see gfx::set_vector_level):
// true when SSE2, and AVX2, code is built and allowed.
bool use_sse2();
bool use_avx2();
// Blends a run of n source pixels over n target pixels in normal mode.
void blend_row_normal(uint32_t* d, const uint32_t* s, size_t n);
// Blends one source pixel over n target pixels in normal mode.
void blend_fill_normal(uint32_t* d, uint32_t s, size_t n);
// Applies the current shader (if any) to a source pixel.
uint32_t shade(uint32_t s);

// Writes one source pixel at (x, y) of the canvas, blended (no clip check).
struct Painter {
  BlendState bs;
  bool fast = false;
  bool shaded = false;
  Painter();
  void put(uint32_t* dst, uint32_t s) const {
    if (shaded) s = shade(s);
    *dst = fast ? blend_normal(*dst, s) : blend_pixel(*dst, s, bs);
  }
};

// Pixel range [lo, hi) whose centres c satisfy from <= (c - t) / scale < to
// along one axis of an axis-aligned map p = scale * x + t.
void axis_range(double scale, double t, double from, double to, int& lo, int& hi);

// Texture drawing: the part (px, py, pw, ph) of the pixels, mapped by
// `local` (part pixel coordinates to draw coordinates), tinted and faded.
struct Texture {
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  const uint8_t* inked = nullptr;  // inked pieces of every row, when known
  uint64_t version = 0;            // the surface's content version, when px are its own pixels
};
void draw_texture(const Texture& tex, int px, int py, int pw, int ph, const Affine& local, Colour tint,
                  double alpha);
// As above with a tint per corner of the part (c1 top-left, c2 top-right,
// c3 bottom-right, c4 bottom-left) over the box (bx, by, bw, bh) in local
// coordinates.
struct CornerTint {
  Colour c[4];
  double bx = 0, by = 0, bw = 1, bh = 1;
};
void draw_texture_tinted(const Texture& tex, int px, int py, int pw, int ph, const Affine& local,
                         const CornerTint& tint, double alpha);

// Cosine and sine of an angle in degrees, exact for quarter turns.
void rotation(double degrees, double& co, double& si);
// Local map of an image drawn with origin (ox, oy) at (x, y), scaled and
// rotated counter-clockwise by rot degrees.
Affine placement(double x, double y, double ox, double oy, double xscale, double yscale, double rot);

// A drawing call: recorded (when the recorder is on), then drawn by `draw`
// into the current target, or, for the application surface during a frame,
// held for the end of the frame. `source` is the content version of what the
// call reads (surface_version, or 1/0 for a sprite or font that exists or
// not); `reads` the surface it reads, if any. A call that uses nothing of
// the drawing state but its target and colour-write mask (a clear) says so
// with `uses_state` false, so that the state left by the previous frame does
// not tell its frame apart.
//
// A call into the application surface that repeats the previous frame's call
// at the same place makes no closure: that frame's closure, kept, draws it
// should the frame be drawn (a call with the same key draws the same way).
enum class CallFate { Repeated, Hold, Draw };
// The first half of a call: records it, compares it and says what becomes
// of its closure; `with` receives the drawing state to hold it with.
CallFate begin_call(const char* name, const double* args, std::size_t count, const std::string& text,
                    uint64_t source, Surface reads, bool uses_state, bool record, DrawState& with);
// Holds a call's closure for the end of the frame.
void hold_call(const DrawState& with, std::function<void()> draw, Surface reads);
// After a call drawn at once into the current target.
void drawn_now();

// The same with the arguments in an array; `record` false leaves the call out
// of the draw recorder (a caller that records its own pieces).
template <class Draw>
void draw_call_args(const char* name, const double* args, std::size_t count, const std::string& text, uint64_t source,
                    Draw&& draw, Surface reads, bool uses_state, bool record = true) {
  DrawState with;
  switch (begin_call(name, args, count, text, source, reads, uses_state, record, with)) {
    case CallFate::Repeated: return;
    case CallFate::Hold: hold_call(with, std::function<void()>(std::forward<Draw>(draw)), reads); return;
    case CallFate::Draw: draw(); drawn_now(); return;
  }
}
template <class Draw>
void draw_call(const char* name, std::initializer_list<double> args, const std::string& text, uint64_t source,
               Draw&& draw, Surface reads = Surface(), bool uses_state = true) {
  draw_call_args(name, args.begin(), args.size(), text, source, std::forward<Draw>(draw), reads, uses_state);
}
// Adds a call to the draw recorder, as draw_call does.
void record_call(const char* name, const double* args, std::size_t count, const std::string& text);
inline double num(Colour c) { return static_cast<double>(c.bgr); }

// Before the pixels of s are read other than by a drawing call.
void touch_read(Surface s);
// Before the pixels of s change other than by a drawing call (copies,
// buffer writes, resizes, frees, losses).
void touch_write(Surface s);
// Before a sprite, font or shader that held calls may use is deleted or
// replaced.
void touch_resources();
// The content version of a surface (0 when it does not exist).
uint64_t surface_version(Surface s);
// Gives s a new content version.
void bump_version(SurfaceRec& r);

// Module resets.
void reset_sprites();
void reset_fonts();

}  // namespace rt::gfx::detail

namespace rt::gfx::detail {
// Names fonts of the game data for font_find.
void name_font(const std::string& name, Font f);
}  // namespace rt::gfx::detail
