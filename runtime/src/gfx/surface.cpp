// Surfaces, the target stack and the frame passes.
#include <stb_image_write.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "../core/fileio.hpp"
#include "gfx_internal.hpp"
#include "rt/error.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_view.hpp"

namespace rt::gfx::detail {

// Built on the first call, so it is ready even for code that runs during static initialisation.
// reset() assigns a new value to the same object, so references to the State itself stay good.
State& state() {
  static State s;
  return s;
}

// Does not part the surface from a shared block, so a caller that means to write must call
// own_pixels first. A surface that does not exist gives an empty result.
SurfacePixels pixels_of(Surface s) {
  SurfaceRec* r = surface_rec(s);
  if (!r) return {};
  return {reinterpret_cast<uint8_t*>(r->px.data()), r->w, r->h};
}

// Gives the surface sole use of its pixels and turns a failed allocation into an error naming the
// operation. Pass keep as false only when every pixel is about to be replaced.
void own_pixels(SurfaceRec& r, const char* op, bool keep) {
  try {
    r.px.own(keep);
  } catch (const std::bad_alloc&) {
    rt::raise(std::string(op) + ": out of memory for a copy of a " + std::to_string(r.w) + " x " +
              std::to_string(r.h) + " surface");
  }
}

// Null for a negative id, an id past the end or a freed surface. The pointer leads into the
// surfaces vector, so it must not be kept across surface_create, which can move the records.
SurfaceRec* surface_rec(Surface s) {
  auto& st = state();
  if (s.id < 0 || static_cast<size_t>(s.id) >= st.surfaces.size()) return nullptr;
  SurfaceRec& r = st.surfaces[static_cast<size_t>(s.id)];
  return r.alive ? &r : nullptr;
}

namespace {

void check_size(int w, int h) {
  if (w < 1 || h < 1)
    rt::raise("surface size " + std::to_string(w) + " x " + std::to_string(h) + " is empty");
  // The product is taken in 64 bits: 32768 x 32768 x 4 is 2^32, which an int cannot hold.
  if (w > kSurfaceMaxSide || h > kSurfaceMaxSide || int64_t{w} * h * 4 > kSurfaceMaxBytes)
    rt::raise("surface size " + std::to_string(w) + " x " + std::to_string(h) + " is too large");
}

// Zeroed pixels for w x h; with reuse, in the surface's own block when it
// has room for them.
void allocate(SurfaceRec& r, int w, int h, bool reuse = false) {
  check_size(w, h);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (!reuse || !r.px.reuse(n)) {
    // The new store is complete before the swap, so if memory runs out the record still has its
    // old pixels and size.
    SurfaceStore px(n);  // zeroed
    r.px.swap(px);
  }
  r.w = w;
  r.h = h;
  r.alive = true;
  bump_version(r);
}

Target whole_surface(Surface s) {
  Target t;
  t.surface = s;
  if (SurfaceRec* r = surface_rec(s)) t.clip = {0, 0, r->w, r->h};
  return t;
}

}  // namespace

const Target& current_target() {
  auto& st = state();
  // The base target applies whenever no surface target has been pushed.
  return st.stack.empty() ? st.base : st.stack.back();
}

// Fills out for drawing on the current target. False means there is nothing to draw on: the
// surface is gone or the clip leaves no pixel.
bool current_canvas(Canvas& out) {
  const Target& t = current_target();
  SurfaceRec* r = surface_rec(t.surface);
  if (!r) return false;
  // Must come before the pointer is taken, since parting from a shared block moves the pixels to
  // another address.
  own_pixels(*r, "drawing", true);
  out.px = r->px.data();
  out.w = r->w;
  out.h = r->h;
  // The target's clip may reach beyond the surface, so it is cut here to keep writes inside the
  // pixels.
  out.clip = t.clip.intersect({0, 0, r->w, r->h});
  out.m = t.m;
  return !out.clip.empty();
}

void reset_targets() {
  auto& st = state();
  st.stack.clear();
  st.clips_saved.clear();
  st.base = whole_surface(application_surface);
  st.in_pass = false;
  st.pass_view = -1;
  st.view_current = 0;
}

}  // namespace rt::gfx::detail

namespace rt {

using namespace gfx::detail;

Surface surface_create(int w, int h) {
  auto& st = state();
  if (st.surfaces.empty()) st.surfaces.emplace_back();  // id 0 is the application surface
  SurfaceRec r;
  // Done on a local record, so a refused size or failed allocation adds no surface to the list.
  allocate(r, w, h);
  st.surfaces.push_back(std::move(r));
  // Ids are indexes and freed slots are not reused here, so an old handle to a freed surface does
  // not come to mean a newer one.
  return Surface(static_cast<int32_t>(st.surfaces.size() - 1));
}

void surface_free(Surface s) {
  if (s == application_surface) return;
  if (SurfaceRec* r = surface_rec(s)) {
    touch_write(s);
    r->alive = false;
    // Swapping with an empty store drops the surface's hold on its block at once; a buffer sharing
    // the block keeps it.
    decltype(r->px)().swap(r->px);
  }
}

bool surface_exists(Surface s) { return surface_rec(s) != nullptr; }
int64_t surface_count() {
  const auto& st = state();
  int64_t n = 0;
  // Counting starts at 1 to leave out the application surface.
  for (size_t i = 1; i < st.surfaces.size(); ++i) n += st.surfaces[i].alive ? 1 : 0;
  return n;
}

// The old content is not kept: the surface is all zero at its new size.
void surface_resize(Surface s, int w, int h) {
  SurfaceRec* r = surface_rec(s);
  if (!r) rt::raise("surface_resize: surface " + std::to_string(s.id) + " does not exist");
  // Checked ahead of touch_write so that a refused size leaves everything as it was.
  check_size(w, h);
  touch_write(s);
  // The window may still show the application surface's old pixels.
  allocate(*r, w, h, s != application_surface);
  // Surface targets on this surface cover it whole at its new size; a pass
  // keeps its port (clipped to the surface when drawing).
  auto& st = state();
  if (st.base.surface == s && !st.in_pass) st.base.clip = {0, 0, w, h};
  for (auto& t : st.stack)
    if (t.surface == s) t.clip = {0, 0, w, h};
}

int surface_get_width(Surface s) {
  SurfaceRec* r = surface_rec(s);
  return r ? r->w : -1;
}
int surface_get_height(Surface s) {
  SurfaceRec* r = surface_rec(s);
  return r ? r->h : -1;
}

// Pushes a target covering the whole surface with a default transform. Each call needs its own
// surface_reset_target to bring back the target before it.
bool surface_set_target(Surface s) {
  SurfaceRec* r = surface_rec(s);
  if (!r) rt::raise("surface_set_target: surface " + std::to_string(s.id) + " does not exist");
  Target t;
  t.surface = s;
  t.clip = {0, 0, r->w, r->h};
  state().stack.push_back(t);
  return true;
}

bool surface_reset_target() {
  auto& st = state();
  // The base target is not on the stack and cannot be popped; a surplus reset just returns false.
  if (st.stack.empty()) return false;
  st.stack.pop_back();
  return true;
}

Surface surface_get_target() { return current_target().surface; }

void draw_clip_push(double x1, double y1, double x2, double y2) {
  auto& st = state();
  Target& t = st.stack.empty() ? st.base : st.stack.back();
  // Saved before narrowing, so draw_clip_pop restores exactly this clip.
  st.clips_saved.push_back(t.clip);
  // The rectangle's corners in target pixels; a pixel is kept when its
  // centre lies inside, so rectangles sharing an edge split the pixels.
  double xs[4], ys[4];
  t.m.apply(x1, y1, xs[0], ys[0]);
  t.m.apply(x2, y1, xs[1], ys[1]);
  t.m.apply(x1, y2, xs[2], ys[2]);
  t.m.apply(x2, y2, xs[3], ys[3]);
  // The clamp keeps values within int range. Edges 0.5 and 2.5 become 0 and 2, covering pixels 0
  // and 1, and a neighbour starting at 2.5 begins at pixel 2.
  auto edge = [](double v) { return to_int(std::ceil(std::clamp(v, -1e9, 1e9) - 0.5)); };
  // Under a rotation or mirroring any corner can be the outermost, so the clip is the box around
  // all four.
  const Clip r{edge(*std::min_element(xs, xs + 4)), edge(*std::min_element(ys, ys + 4)),
               edge(*std::max_element(xs, xs + 4)), edge(*std::max_element(ys, ys + 4))};
  t.clip = t.clip.intersect(r);
  // An empty result is reduced to zero size, so that x1 and y1 never lie below x0 and y0.
  if (t.clip.empty()) t.clip = {t.clip.x0, t.clip.y0, t.clip.x0, t.clip.y0};
}

void draw_clip_pop() {
  auto& st = state();
  if (st.clips_saved.empty()) return;
  // Saved clips form one list for all targets, so a push and its pop must happen under the same
  // target.
  Target& t = st.stack.empty() ? st.base : st.stack.back();
  t.clip = st.clips_saved.back();
  st.clips_saved.pop_back();
}

uint32_t surface_getpixel_ext(Surface s, double x, double y) {
  touch_read(s);
  SurfaceRec* r = surface_rec(s);
  // Written as negated comparisons so that NaN is refused as well.
  if (!r || !(x >= 0) || !(y >= 0)) return 0;
  double fx = std::floor(x), fy = std::floor(y);
  // Compared as doubles before any cast, so huge coordinates are refused too. On a surface 10
  // wide, (2.7, 1.2) reads index 1 * 10 + 2 = 12.
  if (fx >= r->w || fy >= r->h) return 0;
  return r->px[static_cast<size_t>(fy) * static_cast<size_t>(r->w) + static_cast<size_t>(fx)];
}

Colour surface_getpixel(Surface s, double x, double y) { return Colour(surface_getpixel_ext(s, x, y)); }

// Copies raw pixels row by row, alpha included, with no blending, write mask or target clip.
void surface_copy_part(Surface dest, int x, int y, Surface src, int xs, int ys, int ws, int hs) {
  SurfaceRec* d = surface_rec(dest);
  SurfaceRec* s = surface_rec(src);
  if (!d || !s) rt::raise("surface_copy: surface does not exist");
  touch_read(src);
  touch_write(dest);
  // Has to precede taking the source pointer: when both surfaces are the same, this can move the
  // source's pixels too.
  own_pixels(*d, "surface_copy", true);
  // Clip the source part to the source, then the placed part to the destination.
  Clip part = Clip{xs, ys, xs + std::max(ws, 0), ys + std::max(hs, 0)}.intersect({0, 0, s->w, s->h});
  if (part.empty()) return;
  // What was cut from the source's left or top shifts the placement by as much. With x = 10, xs =
  // -3 and ws = 8 the part is columns 0 to 5 and lands at 13.
  int dx0 = x + (part.x0 - xs), dy0 = y + (part.y0 - ys);
  Clip placed =
      Clip{dx0, dy0, dx0 + (part.x1 - part.x0), dy0 + (part.y1 - part.y0)}.intersect({0, 0, d->w, d->h});
  if (placed.empty()) return;
  int n = placed.x1 - placed.x0;
  // A copy onto itself may overlap: go through a copy of the source rows.
  std::vector<uint32_t> rows;
  const uint32_t* from = s->px.data();
  int from_w = s->w;
  if (d == s) {
    rows.assign(s->px.begin(), s->px.end());
    from = rows.data();
  }
  for (int py = placed.y0; py < placed.y1; ++py) {
    // Maps back from destination to source, so what the destination cuts off is skipped: if dx0 is
    // -2, reading starts two columns into the part.
    int sy = part.y0 + (py - dy0), sx = part.x0 + (placed.x0 - dx0);
    std::memcpy(&d->px[static_cast<size_t>(py) * static_cast<size_t>(d->w) + static_cast<size_t>(placed.x0)],
                from + static_cast<size_t>(sy) * static_cast<size_t>(from_w) + static_cast<size_t>(sx),
                static_cast<size_t>(n) * 4);
  }
}

void surface_copy(Surface dest, int x, int y, Surface src) {
  SurfaceRec* s = surface_rec(src);
  if (!s) rt::raise("surface_copy: surface does not exist");
  surface_copy_part(dest, x, y, src, 0, 0, s->w, s->h);
}

bool surface_save(Surface s, const std::string& path) {
  touch_read(s);
  SurfaceRec* r = surface_rec(s);
  if (!r || path.empty()) return false;
  // The image is written under a temporary name and then renamed, so a failed write does not leave
  // a half-written file at path.
  std::string tmp = detail::temporary_name_for(path);
  if (!stbi_write_png(tmp.c_str(), r->w, r->h, 4, r->px.data(), r->w * 4)) {
    std::remove(tmp.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The pointer may be written through: the pixels count as changed.
SurfacePixels surface_pixels(Surface s) {
  touch_write(s);
  if (SurfaceRec* r = surface_rec(s)) own_pixels(*r, "surface_pixels", true);
  // The address is fetched last because own_pixels may have moved the pixels to a new block.
  return pixels_of(s);
}

// No copy is made, so the address may lie in a block shared with a buffer and must only be read.
const uint8_t* surface_get_read_address(Surface s) {
  touch_read(s);
  return pixels_of(s).data;
}

int view_current() { return state().view_current; }
int display_get_width() { return state().display_w; }
int display_get_height() { return state().display_h; }

}  // namespace rt

namespace rt::gfx {

using namespace detail;

void set_display_size(int w, int h) {
  state().display_w = w;
  state().display_h = h;
}

void application_surface_fit(int w, int h) {
  auto& st = state();
  // Slot 0 must exist before it is indexed; this can run before any surface_create.
  if (st.surfaces.empty()) st.surfaces.emplace_back();
  SurfaceRec& r = st.surfaces[0];
  if (!r.alive || r.w != w || r.h != h) {
    // The window may still show the old pixels: let a watcher copy them first.
    if (r.alive) st.window_watch.fire();
    allocate(r, w, h);
  }
  // During a pass the base target belongs to that pass and is left alone.
  if (!st.in_pass) st.base = Target{application_surface, {}, {0, 0, w, h}};
}

void lose_all_surfaces() {
  auto& st = state();
  // A loop of its own, so that every surface is touched while all of them still have their pixels.
  // The slots remain afterwards, so old ids are refused rather than reused.
  for (size_t id = 0; id < st.surfaces.size(); ++id) touch_write(Surface(static_cast<int32_t>(id)));
  for (auto& r : st.surfaces) {
    r.alive = false;
    decltype(r.px)().swap(r.px);
  }
}

void reset() {
  auto& st = state();
  st = State();
  reset_sprites();
  reset_fonts();
  // Comes after the state is replaced, since it sets up the base target inside the new state.
  reset_targets();
}

}  // namespace rt::gfx
