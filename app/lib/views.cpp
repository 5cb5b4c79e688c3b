/*
 * Gives numbered access to view and camera properties and creates instances at depths looked up by
 * object name. view_get and view_set_internal both turn the number into a switch case through
 * property_index, and their cases mirror each other, so a new property needs a case in both.
 * view_set and view_set_pp wrap that pair and differ in whether they read after or before the
 * write.
 */
#include "lib/views.hpp"

#include <string_view>

#include "rt/gfx_view.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

// The property number as a whole number 0-16 (matched with the number
// tolerance), or -1.
int property_index(double property) {
  // The upper bound has to grow with the switches in view_get and view_set_internal; a case above
  // it would not be reached.
  for (int k = 0; k <= 16; ++k)
    if (rt::eq(property, k)) return k;
  return -1;
}

// Depths at which instances of the objects are created; any other object
// gets 0.
struct DepthEntry {
  std::string_view object;
  double depth;
};
// object_get_depth compares these names as text, so an entry must match the registered object name
// exactly; one that doesn't is passed over silently and the object gets depth 0.
constexpr DepthEntry kObjectDepths[] = {
    {"o_developer", -500}, {"o_button", -110}, {"o_messageBox", -100},
    {"o_sliderButton", -20}, {"o_rectangleBlast", -10}, {"o_control", 0},
};

}  // namespace

double view_get(double property, int view) {
  rt::Camera cam = rt::view_get_camera(view);
  switch (property_index(property)) {
    case 0: return rt::camera_get_view_x(cam);
    case 1: return rt::camera_get_view_y(cam);
    case 2: return rt::camera_get_view_width(cam);
    case 3: return rt::camera_get_view_height(cam);
    case 4: return rt::camera_get_view_angle(cam);
    case 5: return rt::camera_get_view_border_x(cam);
    case 6: return rt::camera_get_view_border_y(cam);
    case 7: return rt::camera_get_view_speed_x(cam);
    case 8: return rt::camera_get_view_speed_y(cam);
    case 9: return static_cast<double>(rt::camera_get_view_target(cam));
    case 10: return rt::view_get_visible(view) ? 1 : 0;
    case 11: return rt::view_get_xport(view);
    case 12: return rt::view_get_yport(view);
    case 13: return rt::view_get_wport(view);
    case 14: return rt::view_get_hport(view);
    case 15: return cam.id;
    case 16: return rt::view_get_surface_id(view).id;
    default: return -1;
  }
}

void view_set_internal(double property, int view, double value) {
  rt::Camera cam = rt::view_get_camera(view);
  // Cases 11 to 16 need whole numbers and use this truncated copy, while the camera's position and
  // size take the value as given: 12.7 becomes 12 as a port x but is passed on as 12.7 as a camera
  // x.
  int port = rt::trunc_int32(value);
  switch (property_index(property)) {
    // The camera setters for position, size, border and speed take both axes at once, so the axis
    // that is not being changed is read from the camera and passed back.
    case 0: rt::camera_set_view_pos(cam, value, rt::camera_get_view_y(cam)); break;
    case 1: rt::camera_set_view_pos(cam, rt::camera_get_view_x(cam), value); break;
    case 2: rt::camera_set_view_size(cam, value, rt::camera_get_view_height(cam)); break;
    case 3: rt::camera_set_view_size(cam, rt::camera_get_view_width(cam), value); break;
    case 4: rt::camera_set_view_angle(cam, value); break;
    case 5: rt::camera_set_view_border(cam, value, rt::camera_get_view_border_y(cam)); break;
    case 6: rt::camera_set_view_border(cam, rt::camera_get_view_border_x(cam), value); break;
    case 7: rt::camera_set_view_speed(cam, value, rt::camera_get_view_speed_y(cam)); break;
    case 8: rt::camera_set_view_speed(cam, rt::camera_get_view_speed_x(cam), value); break;
    case 9: rt::camera_set_view_target(cam, rt::trunc_int(value)); break;
    case 10: rt::view_set_visible(view, rt::truth(value)); break;
    case 11: rt::view_set_xport(view, port); break;
    case 12: rt::view_set_yport(view, port); break;
    case 13: rt::view_set_wport(view, port); break;
    case 14: rt::view_set_hport(view, port); break;
    case 15: rt::view_set_camera(view, rt::Camera(port)); break;
    case 16: rt::view_set_surface_id(view, rt::Surface(port)); break;
    default: break;
  }
}

double view_set(double property, int view, double value) {
  view_set_internal(property, view, value);
  // Returns what the view holds after the write, which can differ from the value passed in: a port
  // x of 12.7 is written as 12.
  return view_get(property, view);
}

double view_set_pp(double property, int view, double value) {
  // Has to be read before the write, or the caller would get the new value and could not restore
  // the old one.
  double before = view_get(property, view);
  view_set_internal(property, view, value);
  return before;
}

void view_set_ext(ProjectTab& tab, double x, double y) {
  view_set(0, 1, x);
  view_set(1, 1, y);
  // Read back from the camera rather than copied from x and y, so the tab records the position the
  // camera actually holds.
  tab.lastViewXView = view_get(0, 1);
  tab.lastViewYView = view_get(1, 1);
}

double object_get_depth(rt::ObjectIndex object) {
  // Guards the name lookup below: -1, which object_find returns for an unknown name, ends here
  // with depth 0.
  if (object < 0 || object >= rt::object_count()) return 0;
  const std::string& name = rt::object_get_name(object);
  for (const DepthEntry& e : kObjectDepths)
    if (e.object == name) return e.depth;
  return 0;
}

rt::Instance* instance_create(double x, double y, rt::ObjectIndex object) {
  return rt::instance_create_depth(x, y, object_get_depth(object), object);
}

rt::ObjectIndex object_find(const std::string& name) {
  // Scans in index order, so if two objects shared a name the lower index would be returned.
  for (rt::ObjectIndex i = 0; i < rt::object_count(); ++i)
    if (rt::object_get_name(i) == name) return i;
  return -1;
}

rt::Value init_background() { return rt::undefined; }
rt::Value init_view() { return rt::undefined; }

}  // namespace tavrin
