// The frame's picture. During a frame, drawing calls into the application
// surface are held with their drawing state. At the end of the frame they are
// drawn only when the frame differs from the previous one: another call,
// another state, another surface size, or a changed surface that a call reads.
// A still screen is then neither rasterized nor presented. Anything that needs
// the real pixels before the end (a pixel read, a change to a surface a held
// call reads) draws the held calls at once, and the frame counts as changed.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gfx_internal.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_text.hpp"

namespace rt::gfx::detail {

bool DrawKey::matches(const char* n, const double* a, std::size_t count, const std::string& t, const DrawState& w,
                      uint64_t s) const {
  // The cheap tests first; a still frame makes hundreds of these a frame.
  // Arguments compare bitwise: a NaN matches itself and -0 differs from 0,
  // which at worst draws a frame again.
  return source == s && args.size() == count && text.size() == t.size() &&
         (name == n || std::strcmp(name, n) == 0) &&
         (count == 0 || std::memcmp(args.data(), a, count * sizeof(double)) == 0) &&
         (t.empty() || std::memcmp(text.data(), t.data(), t.size()) == 0) && with == w;
}

bool DrawKey::operator==(const DrawKey& o) const {
  return matches(o.name, o.args.data(), o.args.size(), o.text, o.with, o.source);
}

namespace {

DrawState current_state() {
  auto& st = state();
  DrawState d;
  d.target = current_target();
  d.colour = st.colour;
  d.alpha = st.alpha;
  d.blend = st.blend;
  d.texfilter = st.texfilter;
  d.shader = st.shader;
  d.font = draw_get_font();
  d.halign = draw_get_halign();
  d.valign = draw_get_valign();
  return d;
}

void apply_state(const DrawState& d) {
  auto& st = state();
  st.colour = d.colour;
  st.alpha = d.alpha;
  st.blend = d.blend;
  st.texfilter = d.texfilter;
  st.shader = d.shader;
  draw_set_font(d.font);
  draw_set_halign(d.halign);
  draw_set_valign(d.valign);
}

// Whether the calls begin by setting every pixel of the application surface,
// so that drawing them again gives the same picture whatever it held before.
bool starts_with_full_clear(const std::vector<DrawKey>& keys) {
  if (keys.empty()) return false;
  const DrawKey& k = keys.front();
  if (std::strcmp(k.name, "draw_clear") != 0 && std::strcmp(k.name, "draw_clear_alpha") != 0) return false;
  const SurfaceRec* app = surface_rec(application_surface);
  const Clip& c = k.with.target.clip;
  return app != nullptr && k.with.target.surface == application_surface &&
         k.with.blend.write_mask == 0xFFFFFFFFu && c.x0 <= 0 && c.y0 <= 0 && c.x1 >= app->w && c.y1 >= app->h;
}

// Gives the calls repeated without a closure theirs from the previous frame;
// from then on every call of the frame holds its own.
void held_now(FrameCapture& fc) {
  if (!fc.lazy) return;
  fc.lazy = false;
  if (fc.repeating && fc.repeated > 0)
    fc.held.insert(fc.held.begin(), fc.previous_held.begin(),
                   fc.previous_held.begin() + static_cast<std::ptrdiff_t>(fc.repeated));
}

// Draws the held calls now, each with the state it was made with; the rest
// of the frame draws at once. The closures drawn during a frame are kept for
// the next one.
void draw_held() {
  auto& st = state();
  FrameCapture& fc = st.capture;
  fc.deferring = false;
  held_now(fc);
  if (fc.held.empty()) return;
  st.window_watch.fire();
  struct Restore {
    State& st;
    DrawState with = current_state();
    Target base = st.base;
    std::vector<Target> stack = st.stack;
    ~Restore() {
      apply_state(with);
      st.base = base;
      st.stack = std::move(stack);
      st.capture.replaying = false;
    }
  } restore{st};
  fc.replaying = true;
  std::vector<FrameCapture::Held> held = std::move(fc.held);
  fc.held.clear();
  fc.held_reads.clear();
  for (const FrameCapture::Held& h : held) {
    apply_state(h.with);
    st.stack.assign(1, h.with.target);
    h.draw();
  }
  if (SurfaceRec* app = surface_rec(application_surface)) bump_version(*app);
  if (fc.active) {
    if (fc.drawn.empty())
      fc.drawn = std::move(held);
    else
      fc.drawn.insert(fc.drawn.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
  }
}

// Counts a call into the application surface, or keeps its key once the
// frame differs from the previous one; true when it repeats the previous
// frame's call at its place.
bool add_key(FrameCapture& fc, const char* name, const double* args, std::size_t count, const std::string& text,
             const DrawState& with, uint64_t source) {
  if (fc.repeating) {
    if (fc.repeated < fc.previous.size() && fc.previous[fc.repeated].matches(name, args, count, text, with, source)) {
      ++fc.repeated;
      return true;
    }
    if (fc.deferring) held_now(fc);
    fc.keys.assign(fc.previous.begin(), fc.previous.begin() + static_cast<std::ptrdiff_t>(fc.repeated));
    fc.repeating = false;
  }
  fc.keys.push_back({name, std::vector<double>(args, args + count), text, with, source});
  return false;
}

bool held_reads(Surface s) {
  const auto& r = state().capture.held_reads;
  return std::find(r.begin(), r.end(), s.id) != r.end();
}

}  // namespace

uint64_t surface_version(Surface s) {
  const SurfaceRec* r = surface_rec(s);
  return r ? r->version : 0;
}

void bump_version(SurfaceRec& r) { r.version = ++state().next_version; }

void record_call(const char* name, const double* args, std::size_t count, const std::string& text) {
  auto& st = state();
  DrawCall c;
  c.name = name;
  c.args.assign(args, args + count);
  c.text = text;
  c.target = current_target().surface;
  c.blend = st.blend.mode;
  c.alpha = st.alpha;
  c.view = st.pass_view;
  st.calls.push_back(std::move(c));
}

CallFate begin_call(const char* name, const double* args, std::size_t count, const std::string& text,
                    uint64_t source, Surface reads, bool uses_state, bool record, DrawState& with) {
  auto& st = state();
  FrameCapture& fc = st.capture;
  if (st.recording && record) record_call(name, args, count, text);
  // A picture drawn from itself cannot be compared with the next frame's.
  if (reads == application_surface) {
    touch_read(reads);
    if (fc.active) fc.unrepeatable = true;
  }
  const Surface target = current_target().surface;
  if (fc.active && target == application_surface) {
    with = current_state();
    if (!uses_state) {
      DrawState only;
      only.target = with.target;
      only.blend.write_mask = with.blend.write_mask;
      with = only;
    }
    const bool repeated = add_key(fc, name, args, count, text, with, source);
    if (fc.deferring) {
      if (!reads.is_none()) fc.held_reads.push_back(reads.id);
      return repeated && fc.lazy ? CallFate::Repeated : CallFate::Hold;
    }
    fc.closures_complete = false;
  } else if (fc.deferring && held_reads(target)) {
    draw_held();
  }
  if (target == application_surface) st.window_watch.fire();
  return CallFate::Draw;
}

void hold_call(const DrawState& with, std::function<void()> draw, Surface) {
  state().capture.held.push_back({with, std::move(draw)});
}

void drawn_now() {
  if (SurfaceRec* r = surface_rec(current_target().surface)) bump_version(*r);
}

void touch_read(Surface s) {
  const FrameCapture& fc = state().capture;
  if (fc.deferring && s == application_surface) draw_held();
}

void touch_write(Surface s) {
  if (s == application_surface) state().window_watch.fire();
  FrameCapture& fc = state().capture;
  if (!fc.replaying) {
    if (fc.deferring && (s == application_surface || held_reads(s))) draw_held();
    if (s == application_surface && fc.active) fc.unrepeatable = true;
  }
  if (SurfaceRec* r = surface_rec(s)) bump_version(*r);
}

void touch_resources() {
  FrameCapture& fc = state().capture;
  if (fc.deferring) draw_held();
  if (fc.active) {
    fc.unrepeatable = true;
  } else {
    fc.previous_valid = false;
  }
}

}  // namespace rt::gfx::detail

namespace rt::gfx {

using namespace detail;

void frame_capture_begin() {
  FrameCapture& fc = state().capture;
  fc.held.clear();
  fc.held_reads.clear();
  fc.keys.clear();
  fc.drawn.clear();
  fc.closures_complete = true;
  fc.lazy = fc.previous_held.size() == fc.previous.size();
  fc.repeated = 0;
  fc.repeating = true;
  fc.unrepeatable = false;
  // The surface was drawn, resized or lost since the last frame ended.
  if (surface_version(application_surface) != fc.app_version_after) fc.previous_valid = false;
  fc.active = fc.deferring = true;
}

bool frame_capture_end() {
  FrameCapture& fc = state().capture;
  if (!fc.active) return true;
  const bool all_repeated = fc.repeating && fc.repeated == fc.previous.size();
  const bool same = fc.deferring && fc.previous_valid && !fc.unrepeatable && all_repeated &&
                    starts_with_full_clear(fc.previous);
  if (same) {
    // The previous frame's closures still stand for this one's calls, unless
    // this frame made its own.
    if (!fc.lazy) fc.previous_held = std::move(fc.held);
    fc.held.clear();
    fc.held_reads.clear();
    fc.deferring = false;
  } else {
    draw_held();
    ++fc.frames_drawn;
    if (fc.closures_complete)
      fc.previous_held = std::move(fc.drawn);
    else
      fc.previous_held.clear();
    fc.drawn.clear();
  }
  fc.active = false;
  // This frame's keys become the previous ones.
  if (fc.repeating)
    fc.previous.resize(fc.repeated);
  else
    fc.previous.swap(fc.keys);
  fc.keys.clear();
  fc.previous_valid = !fc.unrepeatable && starts_with_full_clear(fc.previous);
  fc.app_version_after = surface_version(application_surface);
  return !same;
}

uint64_t frames_drawn() { return state().capture.frames_drawn; }

SurfacePixels window_pixels() {
  touch_read(application_surface);
  return pixels_of(application_surface);
}

uint64_t window_pixels_version() { return surface_version(application_surface); }

void watch_window_pixels(std::function<void()> before_change) {
  state().window_watch.before_change = std::move(before_change);
}

}  // namespace rt::gfx
