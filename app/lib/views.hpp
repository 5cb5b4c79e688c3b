#pragma once
// Views and cameras by property number, and instance creation at the depth
// of the object's entry in the depth table.
//
// Properties 0-9 belong to the view's camera: 0 x, 1 y, 2 width, 3 height,
// 4 angle, 5 and 6 horizontal and vertical border, 7 and 8 horizontal and
// vertical speed, 9 followed instance. 10-16 belong to the view: 10 visible,
// 11-14 port x, y, width, height, 15 camera, 16 surface.
#include <string>

#include "project/project_state.hpp"
#include "rt/instance.hpp"
#include "rt/value.hpp"

namespace tavrin {

// The property's value; -1 for a number outside 0-16.
double view_get(double property, int view);
// Writes the property, then reads it back.
double view_set(double property, int view, double value);
// Reads the property, writes it and returns the value read before.
double view_set_pp(double property, int view, double value);
// Writes the property; a number outside 0-16 writes nothing. A write of one
// coordinate keeps the camera's other one.
void view_set_internal(double property, int view, double value);
// Moves the camera of view 1 and records its position in the tab's record
// (the active tab's).
void view_set_ext(ProjectTab& tab, double x, double y);

// The object's depth from the depth table, 0 for objects without an entry.
double object_get_depth(rt::ObjectIndex object);
rt::Instance* instance_create(double x, double y, rt::ObjectIndex object);
template <rt::ObjectType T>
T* instance_create(double x, double y) {
  return static_cast<T*>(instance_create(x, y, rt::object_index<T>()));
}
// The index of the registered object of that name, or -1.
rt::ObjectIndex object_find(const std::string& name);

rt::Value init_background();
rt::Value init_view();

}  // namespace tavrin
