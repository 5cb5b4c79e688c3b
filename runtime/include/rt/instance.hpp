#pragma once
// Objects and instances. An object type is a C++ class derived from
// rt::Instance that overrides the events it has; it names itself with a static
// member `object_name`. Instances are owned by the runtime; an InstanceId stays
// valid as a number after the instance is gone, and instance_exists tells.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "rt/handles.hpp"

namespace rt {

using ObjectIndex = int32_t;
using InstanceId = int32_t;

inline constexpr InstanceId noone = -4;
// Instance ids start here and are never reused within a game.
inline constexpr InstanceId first_instance_id = 100001;
inline constexpr ObjectIndex all = -3;

class AsyncLoad;

class Instance {
 public:
  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  virtual ~Instance() = default;

  // Built-in variables.
  double x = 0, y = 0;
  double xstart = 0, ystart = 0;
  double depth = 0;
  bool visible = true;
  double image_index = 0;
  double image_alpha = 1;
  double image_xscale = 1, image_yscale = 1;
  Sprite sprite_index;
  // Collision mask relative to (x, y), inclusive corners; used when
  // mask_set is true, otherwise the sprite's mask (through the mask hook).
  bool mask_set = false;
  double mask_left = 0, mask_top = 0, mask_right = -1, mask_bottom = -1;
  // Alarms count down once per step on objects with an event for them; -1
  // is idle.
  std::array<double, 12> alarm{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  InstanceId id() const { return id_; }
  ObjectIndex object_index() const { return object_index_; }

  // Bounding box in room coordinates (inclusive corners). An instance with
  // no mask has an empty box (right < left) and collides with nothing.
  double bbox_left() const;
  double bbox_top() const;
  double bbox_right() const;
  double bbox_bottom() const;

  // Events. Each default does nothing.
  virtual void on_create() {}
  virtual void on_destroy() {}
  virtual void on_begin_step() {}
  virtual void on_alarm(int /*index*/) {}
  virtual void on_key_press(int /*vk*/) {}
  virtual void on_step() {}
  virtual void on_end_step() {}
  virtual void on_async_dialog() {}
  virtual void on_async_http() {}
  virtual void on_draw() {}
  virtual void on_draw_gui() {}
  virtual void on_game_end() {}
  virtual void on_user_event(int /*index*/) {}

 private:
  friend struct InstanceAccess;
  InstanceId id_ = noone;
  ObjectIndex object_index_ = -1;
  uint64_t order_ = 0;
  bool alive_ = false;
};

// Object types. object_index<T>() registers T on first use.
template <class T>
concept ObjectType = std::derived_from<T, Instance> && std::default_initializable<T> && requires {
  { T::object_name } -> std::convertible_to<const char*>;
};

// The alarms an object has events for, bit i for alarm i. An object type
// names them with a static member `alarm_events` (alarm_bit(0) |
// alarm_bit(2), ...); without one, overriding on_alarm gives it an event for
// every alarm, and not overriding it none.
inline constexpr uint32_t alarm_bit(int index) { return uint32_t{1} << index; }
inline constexpr uint32_t all_alarm_events = 0xFFFu;
template <class T>
constexpr uint32_t alarm_events_of() {
  if constexpr (requires { T::alarm_events; }) {
    return static_cast<uint32_t>(T::alarm_events) & all_alarm_events;
  } else if constexpr (std::is_same_v<decltype(&T::on_alarm), void (Instance::*)(int)>) {
    return 0;
  } else {
    return all_alarm_events;
  }
}

// The per-frame events an object type has, one bit each: the frame loop
// visits only the instances of objects with the event. An object type has
// the events it overrides (events_of<T>()).
inline constexpr uint32_t event_begin_step = 1u << 0, event_step = 1u << 1, event_end_step = 1u << 2,
                          event_key_press = 1u << 3, event_async_dialog = 1u << 4, event_async_http = 1u << 5;
inline constexpr uint32_t all_frame_events = (1u << 6) - 1;
template <class T>
constexpr uint32_t events_of() {
  uint32_t e = 0;
  if constexpr (!std::is_same_v<decltype(&T::on_begin_step), void (Instance::*)()>) e |= event_begin_step;
  if constexpr (!std::is_same_v<decltype(&T::on_step), void (Instance::*)()>) e |= event_step;
  if constexpr (!std::is_same_v<decltype(&T::on_end_step), void (Instance::*)()>) e |= event_end_step;
  if constexpr (!std::is_same_v<decltype(&T::on_key_press), void (Instance::*)(int)>) e |= event_key_press;
  if constexpr (!std::is_same_v<decltype(&T::on_async_dialog), void (Instance::*)()>) e |= event_async_dialog;
  if constexpr (!std::is_same_v<decltype(&T::on_async_http), void (Instance::*)()>) e |= event_async_http;
  return e;
}

ObjectIndex object_register(const char* name, std::function<std::unique_ptr<Instance>()> factory,
                            uint32_t alarm_events = 0, uint32_t events = all_frame_events);
const std::string& object_get_name(ObjectIndex object);
// Whether the object has an event for the alarm.
bool object_has_alarm_event(ObjectIndex object, int index);
// Number of registered object types; indices run from 0.
int object_count();

template <ObjectType T>
ObjectIndex object_index() {
  static const ObjectIndex index =
      object_register(T::object_name, [] { return std::make_unique<T>(); }, alarm_events_of<T>(), events_of<T>());
  return index;
}

// Creation runs the Create event before it returns.
Instance* instance_create_depth(double x, double y, double depth, ObjectIndex object);
template <ObjectType T>
T* instance_create_depth(double x, double y, double depth) {
  return static_cast<T*>(instance_create_depth(x, y, depth, object_index<T>()));
}

// Runs the Destroy event once and removes the instance; its memory is freed
// when no event or iteration can still see it. A number below
// first_instance_id names an object: every instance of it is destroyed.
void instance_destroy(int32_t id_or_object);
void instance_destroy(Instance* instance);

// A number below first_instance_id names an object, and then the question is
// whether any instance of it lives.
bool instance_exists(int32_t id_or_object);
template <ObjectType T>
bool instance_exists() {
  return instance_exists(object_index<T>());
}
// The live instance with this id, or null.
Instance* instance_get(InstanceId id);
template <ObjectType T>
T* instance_get(InstanceId id) {
  Instance* i = instance_get(id);
  return (i != nullptr && i->object_index() == object_index<T>()) ? static_cast<T*>(i) : nullptr;
}

int instance_number(ObjectIndex object);
template <ObjectType T>
int instance_number() {
  return instance_number(object_index<T>());
}
// The n-th live instance of the object in creation order, or noone.
InstanceId instance_find(ObjectIndex object, int n);
// The first instance of the object whose box would overlap self's box with
// self moved to (x, y); self is never its own match.
InstanceId instance_place(const Instance& self, double x, double y, ObjectIndex object);
// The first instance of the object whose box contains the point.
InstanceId instance_position(double x, double y, ObjectIndex object);

// The `with` construct: calls fn for every instance of the object that lives
// when the walk starts, in creation order. Instances created during the walk
// are not visited; instances destroyed during it are skipped.
void with(ObjectIndex object, const std::function<void(Instance&)>& fn);
template <ObjectType T, class Fn>
void with(Fn&& fn) {
  with(object_index<T>(), [&](Instance& i) { fn(static_cast<T&>(i)); });
}

// Runs user event index of the instance at once.
void event_user(Instance& self, int index);

// Supplies the collision mask of a sprite relative to the instance position
// at scale 1 (inclusive corners); the graphics side installs it.
struct MaskRect {
  double left = 0, top = 0, right = -1, bottom = -1;
};
void set_sprite_mask_hook(std::function<MaskRect(Sprite)> hook);

}  // namespace rt
