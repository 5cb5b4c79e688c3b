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
  return std::strcmp(name, n) == 0 && args.size() == count && std::equal(args.begin(), args.end(), a) && text == t &&
         with == w && source == s;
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

// Draws the held calls now, each with the state it was made with; the rest
// of the frame draws at once.
void draw_held() {
  auto& st = state();
  FrameCapture& fc = st.capture;
  fc.deferring = false;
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
}

// Counts a call into the application surface, or keeps its key once the
// frame differs from the previous one.
void add_key(FrameCapture& fc, const char* name, const double* args, std::size_t count, const std::string& text,
             const DrawState& with, uint64_t source) {
  if (fc.repeating) {
    if (fc.repeated < fc.previous.size() && fc.previous[fc.repeated].matches(name, args, count, text, with, source)) {
      ++fc.repeated;
      return;
    }
    fc.keys.assign(fc.previous.begin(), fc.previous.begin() + static_cast<std::ptrdiff_t>(fc.repeated));
    fc.repeating = false;
  }
  fc.keys.push_back({name, std::vector<double>(args, args + count), text, with, source});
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

void draw_call(const char* name, std::initializer_list<double> args, const std::string& text, uint64_t source,
               std::function<void()> draw, Surface reads, bool uses_state) {
  draw_call_args(name, args.begin(), args.size(), text, source, std::move(draw), reads, uses_state);
}

void draw_call_args(const char* name, const double* args, std::size_t count, const std::string& text, uint64_t source,
                    std::function<void()> draw, Surface reads, bool uses_state, bool record) {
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
    DrawState with = current_state();
    if (!uses_state) {
      DrawState only;
      only.target = with.target;
      only.blend.write_mask = with.blend.write_mask;
      with = only;
    }
    add_key(fc, name, args, count, text, with, source);
    if (fc.deferring) {
      fc.held.push_back({with, std::move(draw)});
      if (!reads.is_none()) fc.held_reads.push_back(reads.id);
      return;
    }
  } else if (fc.deferring && held_reads(target)) {
    draw_held();
  }
  if (target == application_surface) st.window_watch.fire();
  draw();
  if (SurfaceRec* r = surface_rec(target)) bump_version(*r);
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
    fc.held.clear();
    fc.held_reads.clear();
    fc.deferring = false;
  } else {
    draw_held();
    ++fc.frames_drawn;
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
