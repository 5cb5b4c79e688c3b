// Cameras, views and the view and GUI passes.
#include "gfx_internal.hpp"
#include "rt/error.hpp"
#include "rt/gfx_frame.hpp"
#include "rt/gfx_view.hpp"

namespace rt::gfx::detail {
namespace {

// Keeps cameras and views in the shared graphics state and turns a view into the transform and
// clip that a draw pass starts from. Camera handles are list indexes, checked for range and the
// alive flag on each use, so reads through a dead handle give a default and writes do nothing.
// Setters report a change only when a value differs. begin_view_pass installs the base target
// built by view_map, and window_to_room inverts that same map, so pointer positions and drawing
// agree.
CameraRec* cam(rt::Camera c) {
  auto& st = state();
  if (c.id < 0 || static_cast<size_t>(c.id) >= st.cameras.size()) return nullptr;
  auto& r = st.cameras[static_cast<size_t>(c.id)];
  return r.alive ? &r : nullptr;
}

View* view_at(int v) { return v >= 0 && v < kViewCount ? &state().views[v] : nullptr; }

// Room coordinates to target pixels for a view.
Affine view_map(const View& v) {
  Affine m;
  const CameraRec* c = cam(v.camera);
  // A missing, destroyed or zero-sized camera leaves only the port offset; this also keeps the
  // divisions below away from zero.
  if (!c || c->w == 0 || c->h == 0) {
    m.tx = v.xport;
    m.ty = v.yport;
    return m;
  }
  double sx = v.wport / c->w, sy = v.hport / c->h;
  double cx = c->x + c->w / 2, cy = c->y + c->h / 2;
  double co, si;
  rotation(c->angle, co, si);
  // Translate to the camera centre, rotate, scale into the port, move to the port centre.
  Affine to_centre{1, 0, 0, 1, -cx, -cy};
  Affine rotate{co, -si, si, co, 0, 0};
  Affine scale{sx, 0, 0, sy, v.xport + v.wport / 2.0, v.yport + v.hport / 2.0};
  // Rotation comes before scaling because sx and sy may differ, and the turn must happen in room
  // units. Example at angle 0: a 320x180 camera at (100, 50) has its centre at (260, 140); with a
  // 640x360 port at (0, 0), room point (100, 50) becomes (-160, -90), then (-320, -180), then (0,
  // 0).
  return to_centre.then(rotate).then(scale);
}

}  // namespace
}  // namespace rt::gfx::detail

namespace rt {

using namespace gfx::detail;

namespace {

// Sets a view or camera field, counting the change only when the value is
// another (a layout pass sets every view each time).
template <class T>
void set_noting(T& field, const T& value) {
  // Cameras and surfaces pass through here as well as numbers, so their handle types need
  // operator==.
  if (field == value) return;
  field = value;
  note_change();
}

}  // namespace

Camera camera_create() {
  auto& st = state();
  CameraRec c;
  c.alive = true;
  st.cameras.push_back(c);
  return Camera(static_cast<int32_t>(st.cameras.size() - 1));
}

void camera_destroy(Camera c) {
  // The record stays in the list, so the ids of other cameras keep their meaning; a view still
  // holding this one falls back to the plain offset in view_map.
  if (auto* r = cam(c)) r->alive = false;
}
bool camera_exists(Camera c) { return cam(c) != nullptr; }

// A dead handle reads as 0, the same as a real 0; camera_exists tells them apart.
#define TAVRIN_CAMERA_GET(fn, field) \
  double fn(Camera c) {              \
    auto* r = cam(c);                \
    return r ? r->field : 0;         \
  }
TAVRIN_CAMERA_GET(camera_get_view_x, x)
TAVRIN_CAMERA_GET(camera_get_view_y, y)
TAVRIN_CAMERA_GET(camera_get_view_width, w)
TAVRIN_CAMERA_GET(camera_get_view_height, h)
TAVRIN_CAMERA_GET(camera_get_view_angle, angle)
TAVRIN_CAMERA_GET(camera_get_view_border_x, border_x)
TAVRIN_CAMERA_GET(camera_get_view_border_y, border_y)
TAVRIN_CAMERA_GET(camera_get_view_speed_x, speed_x)
TAVRIN_CAMERA_GET(camera_get_view_speed_y, speed_y)
#undef TAVRIN_CAMERA_GET

int64_t camera_get_view_target(Camera c) {
  auto* r = cam(c);
  return r ? r->target : -1;
}
void camera_set_view_pos(Camera c, double x, double y) {
  if (auto* r = cam(c)) set_noting(r->x, x), set_noting(r->y, y);
}
void camera_set_view_size(Camera c, double w, double h) {
  if (auto* r = cam(c)) set_noting(r->w, w), set_noting(r->h, h);
}
void camera_set_view_angle(Camera c, double angle) {
  if (auto* r = cam(c)) set_noting(r->angle, angle);
}
void camera_set_view_border(Camera c, double xborder, double yborder) {
  if (auto* r = cam(c)) set_noting(r->border_x, xborder), set_noting(r->border_y, yborder);
}
void camera_set_view_speed(Camera c, double xspeed, double yspeed) {
  if (auto* r = cam(c)) set_noting(r->speed_x, xspeed), set_noting(r->speed_y, yspeed);
}
void camera_set_view_target(Camera c, int64_t target) {
  if (auto* r = cam(c)) set_noting(r->target, target);
}

Camera view_get_camera(int view) {
  auto* v = view_at(view);
  return v ? v->camera : Camera();
}
void view_set_camera(int view, Camera c) {
  // The handle is stored unchecked and looked up again each time view_map runs.
  if (auto* v = view_at(view)) set_noting(v->camera, c);
}
bool view_get_visible(int view) {
  auto* v = view_at(view);
  return v && v->visible;
}
void view_set_visible(int view, bool visible) {
  if (auto* v = view_at(view)) set_noting(v->visible, visible);
}

// Port values are stored as given, negative sizes included; begin_view_pass clamps those for its
// clip.
#define TAVRIN_VIEW_PORT(getter, setter, field)    \
  int getter(int view) {                           \
    auto* v = view_at(view);                       \
    return v ? v->field : 0;                       \
  }                                                \
  void setter(int view, int value) {               \
    if (auto* v = view_at(view)) set_noting(v->field, value); \
  }
TAVRIN_VIEW_PORT(view_get_xport, view_set_xport, xport)
TAVRIN_VIEW_PORT(view_get_yport, view_set_yport, yport)
TAVRIN_VIEW_PORT(view_get_wport, view_set_wport, wport)
TAVRIN_VIEW_PORT(view_get_hport, view_set_hport, hport)
#undef TAVRIN_VIEW_PORT

Surface view_get_surface_id(int view) {
  auto* v = view_at(view);
  return v ? v->surface : Surface();
}
void view_set_surface_id(int view, Surface s) {
  if (auto* v = view_at(view)) set_noting(v->surface, s);
}

}  // namespace rt

namespace rt::gfx {

using namespace detail;

void begin_view_pass(int view) {
  View* v = view_at(view);
  // Unlike the setters, which ignore a bad index, starting a pass on one is an error.
  if (!v) rt::raise("begin_view_pass: no view " + std::to_string(view));
  auto& st = state();
  st.stack.clear();
  Surface target = surface_exists(v->surface) ? v->surface : application_surface;
  Target t;
  t.surface = target;
  t.m = view_map(*v);
  // The clip holds edges, not a size: port x 100 with width -20 gives 100 to 100, an empty span,
  // rather than 100 to 80.
  t.clip = {v->xport, v->yport, v->xport + std::max(v->wport, 0), v->yport + std::max(v->hport, 0)};
  if (SurfaceRec* r = surface_rec(target)) t.clip = t.clip.intersect({0, 0, r->w, r->h});
  st.base = t;
  st.in_pass = true;
  st.pass_view = view;
  st.view_current = view;
}

void begin_gui_pass() {
  auto& st = state();
  // Runs before the pass fields are set, since end_pass relies on this same call alone to close a
  // pass.
  reset_targets();
  st.in_pass = true;
  st.pass_view = -2;
}

void end_pass() { reset_targets(); }

bool window_to_room(int view, double wx, double wy, double& room_x, double& room_y) {
  View* v = view_at(view);
  // On false the room outputs are left untouched, so callers must test the result before using
  // them.
  if (!v || v->wport <= 0 || v->hport <= 0) return false;
  Affine m = view_map(*v);
  if (!m.invertible()) return false;
  m.inverse().apply(wx, wy, room_x, room_y);
  return true;
}

}  // namespace rt::gfx
