// Object registry and the set of live instances.
#include "rt/instance.hpp"

#include <algorithm>
#include <unordered_map>

#include "rt/crash.hpp"
#include "rt/error.hpp"
#include "world.hpp"

namespace rt {

// Creates, finds, walks and destroys the game's instances, and tests their masks for overlap.
// object_register stores a factory whose list position is the object index, and
// instance_create_depth uses it to add an instance to the World singleton, which owns it.
// Destroying only marks an instance dead and drops its id; purge_dead frees the memory later, when
// no walk is running. Pointers therefore stay valid while events run, and walks and queries skip
// the dead. InstanceAccess is the way in to the private fields that this bookkeeping needs.
struct InstanceAccess {
  static void init(Instance& i, InstanceId id, ObjectIndex object, uint64_t order) {
    i.id_ = id;
    i.object_index_ = object;
    i.order_ = order;
    i.alive_ = true;
  }
  static bool alive(const Instance& i) { return i.alive_; }
  static void kill(Instance& i) { i.alive_ = false; }
  static uint64_t order(const Instance& i) { return i.order_; }
};

namespace {

struct ObjectType {
  std::string name;
  std::function<std::unique_ptr<Instance>()> factory;
  // One bit per alarm, tested through alarm_bit.
  uint32_t alarm_events = 0;
};

std::vector<ObjectType>& objects() {
  static std::vector<ObjectType> list;
  return list;
}

struct World {
  std::vector<std::unique_ptr<Instance>> instances;  // creation order; dead ones until purged
  // Holds live instances only: an id is erased as soon as its instance is destroyed, before the
  // memory goes.
  std::unordered_map<InstanceId, Instance*> by_id;
  InstanceId next_id = first_instance_id;
  uint64_t next_order = 0;
  int walks = 0;  // walks in progress; memory is freed only when none is
  // Set when a dead instance is waiting in the list, so that purge_dead can return at once in
  // other frames.
  bool dirty = false;
  uint64_t changes = 0;  // instances made or destroyed so far
  // The drawing order last given, and `changes` then.
  std::vector<Instance*> drawn;
  // Starts at the largest value so that it does not match `changes`, and the first draw_order
  // builds its list.
  uint64_t drawn_changes = ~uint64_t{0};
};

World& world() {
  static World w;
  return w;
}

std::function<MaskRect(Sprite)>& mask_hook() {
  static std::function<MaskRect(Sprite)> hook;
  return hook;
}

// A mask set on the instance wins over the sprite's mask from the hook. With neither, the default
// MaskRect is returned without scaling or moving it.
MaskRect mask_of(const Instance& i) {
  MaskRect m;
  if (i.mask_set) {
    m = {i.mask_left, i.mask_top, i.mask_right, i.mask_bottom};
  } else if (!i.sprite_index.is_none() && mask_hook()) {
    m = mask_hook()(i.sprite_index);
  } else {
    return m;
  }
  if (m.right < m.left || m.bottom < m.top) return MaskRect{};
  // Scale the inclusive box about the origin; a negative scale mirrors it.
  double l = m.left * i.image_xscale, r = (m.right + 1) * i.image_xscale - 1;
  double t = m.top * i.image_yscale, b = (m.bottom + 1) * i.image_yscale - 1;
  // Right and bottom are inclusive, so the far edge is scaled as right + 1 and then reduced by 1.
  // For 0 to 15, a scale of 2 gives 0 to 31. A scale of -1 swaps the edges and gives -16 to -1,
  // still 16 wide.
  if (i.image_xscale < 0) l = (m.right + 1) * i.image_xscale, r = m.left * i.image_xscale - 1;
  if (i.image_yscale < 0) t = (m.bottom + 1) * i.image_yscale, b = m.top * i.image_yscale - 1;
  return {i.x + l, i.y + t, i.x + r, i.y + b};
}

bool boxes_overlap(const MaskRect& a, const MaskRect& b) {
  // An inverted box is empty and overlaps nothing. Edges are inclusive: 0 to 15 meets 15 to 30,
  // but not 16 to 30.
  if (a.right < a.left || b.right < b.left || a.bottom < a.top || b.bottom < b.top) return false;
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The object index must be equal, unless the caller passes `all`.
bool matches(const Instance& i, ObjectIndex object) {
  return InstanceAccess::alive(i) && (object == all || i.object_index() == object);
}

}  // namespace

double Instance::bbox_left() const { return mask_of(*this).left; }
double Instance::bbox_top() const { return mask_of(*this).top; }
double Instance::bbox_right() const { return mask_of(*this).right; }
double Instance::bbox_bottom() const { return mask_of(*this).bottom; }

ObjectIndex object_register(const char* name, std::function<std::unique_ptr<Instance>()> factory,
                            uint32_t alarm_events) {
  objects().push_back({name, std::move(factory), alarm_events});
  return static_cast<ObjectIndex>(objects().size() - 1);
}

bool object_has_alarm_event(ObjectIndex object, int index) {
  // Alarms run from 0 to 11. The range is checked before the list is indexed and the bit is made.
  if (object < 0 || object >= object_count() || index < 0 || index >= 12) return false;
  return (objects()[static_cast<size_t>(object)].alarm_events & alarm_bit(index)) != 0;
}

// An unknown index gives a fixed text and does not raise. The reference to a real name holds until
// the next object_register, which may move the list.
const std::string& object_get_name(ObjectIndex object) {
  static const std::string none = "<undefined>";
  if (object < 0 || object >= object_count()) return none;
  return objects()[static_cast<size_t>(object)].name;
}

int object_count() { return static_cast<int>(objects().size()); }

void set_sprite_mask_hook(std::function<MaskRect(Sprite)> hook) { mask_hook() = std::move(hook); }

Instance* instance_create_depth(double x, double y, double depth, ObjectIndex object) {
  if (object < 0 || object >= object_count()) raise("instance_create_depth: unknown object " + std::to_string(object));
  World& w = world();
  // The factory runs before the list is touched, so if it throws, no half-made instance is left
  // behind.
  std::unique_ptr<Instance> made = objects()[static_cast<size_t>(object)].factory();
  Instance* i = made.get();
  InstanceAccess::init(*i, w.next_id++, object, w.next_order++);
  ++w.changes;
  i->x = i->xstart = x;
  i->y = i->ystart = y;
  i->depth = depth;
  w.instances.push_back(std::move(made));
  w.by_id[i->id()] = i;
  // Create runs last, when the position, depth and id are set and the instance can already be
  // found by other code. If Create destroys the instance, the returned pointer is to a dead one
  // that remains until it is purged.
  detail::run_event(*i, "Create", [&] { i->on_create(); });
  return i;
}

void instance_destroy(Instance* i) {
  if (i == nullptr || !InstanceAccess::alive(*i)) return;
  // Dead first, so a Destroy event that destroys itself again does nothing.
  InstanceAccess::kill(*i);
  // Counting the change here makes draw_order drop its kept list, which still points to this
  // instance, before the memory is freed.
  ++world().changes;
  world().by_id.erase(i->id());
  world().dirty = true;
  detail::run_event(*i, "Destroy", [&] { i->on_destroy(); });
}

void instance_destroy(int32_t id_or_object) {
  // Numbers from first_instance_id up are instance ids; lower ones select by object. An id that is
  // no longer known gives null, which the pointer overload ignores.
  if (id_or_object >= first_instance_id) {
    instance_destroy(instance_get(id_or_object));
  } else {
    detail::walk_instances(id_or_object, [](Instance& i) { instance_destroy(&i); });
  }
}

Instance* instance_get(InstanceId id) {
  auto it = world().by_id.find(id);
  return it == world().by_id.end() ? nullptr : it->second;
}

bool instance_exists(int32_t id_or_object) {
  if (id_or_object >= first_instance_id) return instance_get(id_or_object) != nullptr;
  return instance_find(id_or_object, 0) != noone;
}

int instance_number(ObjectIndex object) {
  int n = 0;
  for (auto& i : world().instances) n += matches(*i, object) ? 1 : 0;
  return n;
}

InstanceId instance_find(ObjectIndex object, int n) {
  if (n < 0) return noone;
  for (auto& i : world().instances) {
    // n goes down only on a match, because && skips the right side otherwise. With n = 1, the
    // first match lowers it to 0 and the second is returned.
    if (matches(*i, object) && n-- == 0) return i->id();
  }
  return noone;
}

// Tests self as if it stood at x, y by shifting its box, without moving the instance. With several
// hits, the one created first is returned.
InstanceId instance_place(const Instance& self, double x, double y, ObjectIndex object) {
  MaskRect box = mask_of(self);
  double dx = x - self.x, dy = y - self.y;
  box.left += dx, box.right += dx, box.top += dy, box.bottom += dy;
  for (auto& i : world().instances) {
    if (i.get() != &self && matches(*i, object) && boxes_overlap(box, mask_of(*i))) return i->id();
  }
  return noone;
}

InstanceId instance_position(double x, double y, ObjectIndex object) {
  // A box with equal edges is not empty under the inclusive test, so it works as a single point.
  MaskRect point{x, y, x, y};
  for (auto& i : world().instances) {
    if (matches(*i, object) && boxes_overlap(point, mask_of(*i))) return i->id();
  }
  return noone;
}

void with(ObjectIndex object, const std::function<void(Instance&)>& fn) {
  detail::walk_instances(object, [&](Instance& i) { fn(i); });
}

void event_user(Instance& self, int index) {
  // The event name is offset by 10: index 3 runs as "Other_13".
  detail::run_event(self, "Other_" + std::to_string(10 + index), [&] { self.on_user_event(index); });
}

namespace detail {

void walk_instances(ObjectIndex object, const std::function<void(Instance&)>& fn) {
  World& w = world();
  // fn may create instances, which can move the list's storage, so the walk goes over a copy.
  // Instances created during the walk are not visited.
  std::vector<Instance*> snapshot;
  snapshot.reserve(w.instances.size());
  for (auto& i : w.instances) {
    if (matches(*i, object)) snapshot.push_back(i.get());
  }
  ++w.walks;
  // The destructor lowers the count even when fn throws; otherwise purge_dead would stay blocked.
  // A count is used and not a flag because walks can be nested.
  struct Done {
    World& w;
    ~Done() { --w.walks; }
  } done{w};
  for (Instance* i : snapshot) {
    // Checked again because an earlier call of fn may have destroyed this instance after the copy
    // was made.
    if (InstanceAccess::alive(*i)) fn(*i);
  }
}

std::vector<Instance*> draw_order() {
  // Higher depth first, so lower depth ends on top; ties in creation order.
  const auto before = [](const Instance* a, const Instance* b) {
    return a->depth > b->depth || (a->depth == b->depth && InstanceAccess::order(*a) < InstanceAccess::order(*b));
  };
  // The last order is kept: a frame with the instances and depths of the
  // last one (every frame at rest) finds it still in order and sorts nothing.
  World& w = world();
  // An equal count means that nothing was made or destroyed, so the kept pointers are still good.
  // Depth can change without being counted, which is why the order is checked too, in one linear
  // pass.
  if (w.changes == w.drawn_changes && std::is_sorted(w.drawn.begin(), w.drawn.end(), before)) return w.drawn;
  std::vector<Instance*> list;
  list.reserve(w.instances.size());
  for (auto& i : w.instances) {
    if (InstanceAccess::alive(*i)) list.push_back(i.get());
  }
  // std::sort does not keep ties in place by itself; the creation number in the comparison does
  // that.
  std::sort(list.begin(), list.end(), before);
  w.drawn = list;
  w.drawn_changes = w.changes;
  return list;
}

bool instance_alive(const Instance& i) { return InstanceAccess::alive(i); }

void purge_dead() {
  World& w = world();
  // During a walk the dead stay, since the walk's copy may still point to them. The dirty flag
  // remains set, so a later call removes them.
  if (w.walks > 0 || !w.dirty) return;
  std::erase_if(w.instances, [](const std::unique_ptr<Instance>& i) { return !InstanceAccess::alive(*i); });
  w.dirty = false;
}

// Frees the instances without running their Destroy events, so it must not be called while a walk
// still uses them. Ids start over, while the registered objects stay. `changes` keeps counting,
// and the reset drawn_changes forces a new drawing order.
void clear_instances() {
  World& w = world();
  w.instances.clear();
  w.by_id.clear();
  w.next_id = first_instance_id;
  w.next_order = 0;
  w.walks = 0;
  w.dirty = false;
  w.drawn.clear();
  w.drawn_changes = ~uint64_t{0};
}

}  // namespace detail
}  // namespace rt
