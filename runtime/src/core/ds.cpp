#include "rt/ds.hpp"

#include <cmath>
#include <list>
#include <unordered_map>

#include "registry.hpp"
#include "rt/math.hpp"

namespace rt {
namespace {

struct Entry {
  Value value;
  bool owned = false;  // a nested container destroyed with its parent
};

struct ListData {
  std::vector<Entry> items;
};

// Map keys compare exactly: the number 1 and the text "1" are different keys.
struct Key {
  ValueKind kind;
  double number = 0;
  std::string text;
  const void* identity = nullptr;

  explicit Key(const Value& v) : kind(v.kind()) {
    switch (kind) {
      case ValueKind::number:
      case ValueKind::boolean: number = as_number(v) == 0 ? 0.0 : as_number(v); break;
      case ValueKind::string: text = as_string(v); break;
      case ValueKind::list: number = as_list(v).id; break;
      case ValueKind::map: number = as_map(v).id; break;
      case ValueKind::array: identity = &as_array(v); break;
      case ValueKind::undefined: break;
    }
  }
  bool operator==(const Key&) const = default;
};

// Not noexcept on purpose: the standard library then keeps each node's hash
// code, so a lookup compares codes and never rehashes the keys it walks past.
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::size_t h = std::hash<int>()(static_cast<int>(k.kind));
    h ^= std::hash<double>()(k.number) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string>()(k.text) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<const void*>()(k.identity) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

struct MapEntry {
  Value key;
  Entry entry;
};

struct MapData {
  std::list<MapEntry> order;  // insertion order
  std::unordered_map<Key, std::list<MapEntry>::iterator, KeyHash> index;
};

struct GridData {
  int64_t w = 0, h = 0;
  std::vector<Value> cells;  // column x, row y at y * w + x
};

struct PriorityItem {
  Value value;
  double priority;
};

struct PriorityData {
  std::vector<PriorityItem> items;  // in the order added
};

detail::Registry<ListData>& lists() {
  static detail::Registry<ListData> r("list");
  return r;
}
detail::Registry<MapData>& maps() {
  static detail::Registry<MapData> r("map");
  return r;
}
detail::Registry<GridData>& grids() {
  static detail::Registry<GridData> r("grid");
  return r;
}
detail::Registry<PriorityData>& priorities() {
  static detail::Registry<PriorityData> r("priority queue");
  return r;
}

// Destroys the nested containers an entry owns.
void release(const Entry& e) {
  if (!e.owned) return;
  if (is_map(e.value)) {
    if (ds_exists(as_map(e.value))) ds_map_destroy(as_map(e.value));
  } else if (is_list(e.value)) {
    if (ds_exists(as_list(e.value))) ds_list_destroy(as_list(e.value));
  }
}

bool in_list(const ListData& d, int64_t pos) { return pos >= 0 && pos < static_cast<int64_t>(d.items.size()); }

void mark(DsList l, int64_t pos, bool want_map, const char* op) {
  auto& d = lists().get(l.id, op);
  if (!in_list(d, pos)) raise(std::string(op) + ": position outside the list");
  Entry& e = d.items[pos];
  if (want_map ? !is_map(e.value) : !is_list(e.value)) raise(std::string(op) + ": the entry holds no such container");
  e.owned = true;
}

// One hash lookup: the index slot is claimed first and filled once the
// entry is in the order list.
bool map_add_entry(DsMap m, const Value& key, Entry entry, const char* op) {
  auto& d = maps().get(m.id, op);
  auto [it, fresh] = d.index.try_emplace(Key(key), d.order.end());
  if (!fresh) return false;
  try {
    d.order.push_back({key, std::move(entry)});
  } catch (...) {
    d.index.erase(it);
    throw;
  }
  it->second = std::prev(d.order.end());
  return true;
}

const Entry* map_entry(DsMap m, const Value& key, const char* op) {
  auto& d = maps().get(m.id, op);
  auto it = d.index.find(Key(key));
  return it == d.index.end() ? nullptr : &it->second->entry;
}

}  // namespace

// ---- lists

DsList ds_list_create() { return DsList(lists().add(std::make_unique<ListData>())); }

void ds_list_destroy(DsList l) {
  auto d = lists().take(l.id);
  if (!d) raise("ds_list_destroy: list " + std::to_string(l.id) + " does not exist");
  for (const auto& e : d->items) release(e);
}

bool ds_exists(DsList l) { return lists().find(l.id) != nullptr; }
int64_t ds_list_count() { return static_cast<int64_t>(lists().size()); }
int64_t ds_map_count() { return static_cast<int64_t>(maps().size()); }

void ds_list_add(DsList l, const Value& v) { lists().get(l.id, "ds_list_add").items.push_back({v, false}); }
void ds_list_add_map(DsList l, DsMap m) { lists().get(l.id, "ds_list_add_map").items.push_back({Value(m), true}); }
void ds_list_add_list(DsList l, DsList c) { lists().get(l.id, "ds_list_add_list").items.push_back({Value(c), true}); }
void ds_list_mark_as_map(DsList l, int64_t pos) { mark(l, pos, true, "ds_list_mark_as_map"); }
void ds_list_mark_as_list(DsList l, int64_t pos) { mark(l, pos, false, "ds_list_mark_as_list"); }

void ds_list_insert(DsList l, int64_t pos, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_insert");
  if (pos < 0 || pos > static_cast<int64_t>(d.items.size())) raise("ds_list_insert: position outside the list");
  d.items.insert(d.items.begin() + pos, Entry{v, false});
}

void ds_list_delete(DsList l, int64_t pos) {
  auto& d = lists().get(l.id, "ds_list_delete");
  if (in_list(d, pos)) d.items.erase(d.items.begin() + pos);
}

Value ds_list_find_value(DsList l, int64_t pos) {
  auto& d = lists().get(l.id, "ds_list_find_value");
  return in_list(d, pos) ? d.items[pos].value : Value();
}

int64_t ds_list_find_index(DsList l, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_find_index");
  for (std::size_t i = 0; i < d.items.size(); ++i)
    if (values_equal(d.items[i].value, v)) return static_cast<int64_t>(i);
  return -1;
}

void ds_list_set(DsList l, int64_t pos, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_set");
  if (pos < 0) raise("ds_list_set: negative position");
  if (pos >= static_cast<int64_t>(d.items.size())) d.items.resize(pos + 1, Entry{Value(0.0), false});
  d.items[pos] = {v, false};
}

void ds_list_replace(DsList l, int64_t pos, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_replace");
  if (in_list(d, pos)) d.items[pos] = {v, false};
}

int64_t ds_list_size(DsList l) { return static_cast<int64_t>(lists().get(l.id, "ds_list_size").items.size()); }
bool ds_list_empty(DsList l) { return lists().get(l.id, "ds_list_empty").items.empty(); }
void ds_list_clear(DsList l) { lists().get(l.id, "ds_list_clear").items.clear(); }

void ds_list_sort(DsList l, bool ascending) {
  auto& items = lists().get(l.id, "ds_list_sort").items;
  std::stable_sort(items.begin(), items.end(), [&](const Entry& a, const Entry& b) {
    return ascending ? value_less(a.value, b.value) : value_less(b.value, a.value);
  });
}

void ds_list_shuffle(DsList l) {
  auto& items = lists().get(l.id, "ds_list_shuffle").items;
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random_index(i)]);
}

void ds_list_copy(DsList dest, DsList src) {
  std::vector<Entry> copy = lists().get(src.id, "ds_list_copy").items;
  for (auto& e : copy) e.owned = false;
  lists().get(dest.id, "ds_list_copy").items = std::move(copy);
}

// ---- maps

DsMap ds_map_create() { return DsMap(maps().add(std::make_unique<MapData>())); }

void ds_map_destroy(DsMap m) {
  auto d = maps().take(m.id);
  if (!d) raise("ds_map_destroy: map " + std::to_string(m.id) + " does not exist");
  for (const auto& e : d->order) release(e.entry);
}

bool ds_exists(DsMap m) { return maps().find(m.id) != nullptr; }

void ds_map_set(DsMap m, const Value& key, const Value& value) {
  auto& d = maps().get(m.id, "ds_map_set");
  auto [it, fresh] = d.index.try_emplace(Key(key), d.order.end());
  if (!fresh) {
    it->second->entry = {value, false};
    return;
  }
  try {
    d.order.push_back({key, {value, false}});
  } catch (...) {
    d.index.erase(it);
    throw;
  }
  it->second = std::prev(d.order.end());
}

bool ds_map_add(DsMap m, const Value& key, const Value& value) { return map_add_entry(m, key, {value, false}, "ds_map_add"); }
bool ds_map_add_map(DsMap m, const Value& key, DsMap child) { return map_add_entry(m, key, {Value(child), true}, "ds_map_add_map"); }
bool ds_map_add_list(DsMap m, const Value& key, DsList child) {
  return map_add_entry(m, key, {Value(child), true}, "ds_map_add_list");
}

bool ds_map_replace(DsMap m, const Value& key, const Value& value) {
  bool existed = ds_map_exists(m, key);
  ds_map_set(m, key, value);
  return existed;
}

Value ds_map_find_value(DsMap m, const Value& key) {
  const Entry* e = map_entry(m, key, "ds_map_find_value");
  return e ? e->value : Value();
}

bool ds_map_exists(DsMap m, const Value& key) { return map_entry(m, key, "ds_map_exists") != nullptr; }

void ds_map_delete(DsMap m, const Value& key) {
  auto& d = maps().get(m.id, "ds_map_delete");
  auto it = d.index.find(Key(key));
  if (it == d.index.end()) return;
  d.order.erase(it->second);
  d.index.erase(it);
}

int64_t ds_map_size(DsMap m) { return static_cast<int64_t>(maps().get(m.id, "ds_map_size").order.size()); }
bool ds_map_empty(DsMap m) { return maps().get(m.id, "ds_map_empty").order.empty(); }

void ds_map_clear(DsMap m) {
  auto& d = maps().get(m.id, "ds_map_clear");
  d.index.clear();
  d.order.clear();
}

Value ds_map_find_first(DsMap m) {
  auto& d = maps().get(m.id, "ds_map_find_first");
  return d.order.empty() ? Value() : d.order.front().key;
}

Value ds_map_find_last(DsMap m) {
  auto& d = maps().get(m.id, "ds_map_find_last");
  return d.order.empty() ? Value() : d.order.back().key;
}

Value ds_map_find_next(DsMap m, const Value& key) {
  auto& d = maps().get(m.id, "ds_map_find_next");
  auto it = d.index.find(Key(key));
  if (it == d.index.end()) return Value();
  auto next = std::next(it->second);
  return next == d.order.end() ? Value() : next->key;
}

Array ds_map_keys_to_array(DsMap m) {
  Array out;
  for (const auto& e : maps().get(m.id, "ds_map_keys_to_array").order) out.push_back(e.key);
  return out;
}

Array ds_map_values_to_array(DsMap m) {
  Array out;
  for (const auto& e : maps().get(m.id, "ds_map_values_to_array").order) out.push_back(e.entry.value);
  return out;
}

void ds_map_for_each(DsMap m, const std::function<void(const Value& key, const Value& value)>& fn) {
  for (const auto& e : maps().get(m.id, "ds_map_for_each").order) fn(e.key, e.entry.value);
}

void ds_map_copy(DsMap dest, DsMap src) {
  std::vector<MapEntry> copy(maps().get(src.id, "ds_map_copy").order.begin(), maps().get(src.id, "ds_map_copy").order.end());
  ds_map_clear(dest);
  for (auto& e : copy) map_add_entry(dest, e.key, {e.entry.value, false}, "ds_map_copy");
}

bool ds_map_is_map(DsMap m, const Value& key) {
  const Entry* e = map_entry(m, key, "ds_map_is_map");
  return e && e->owned && is_map(e->value);
}

bool ds_map_is_list(DsMap m, const Value& key) {
  const Entry* e = map_entry(m, key, "ds_map_is_list");
  return e && e->owned && is_list(e->value);
}

// ---- grids

DsGrid ds_grid_create(int64_t w, int64_t h) {
  if (w < 0 || h < 0 || (h > 0 && w > (int64_t{1} << 31) / h)) raise("ds_grid_create: bad size");
  auto d = std::make_unique<GridData>();
  d->w = w;
  d->h = h;
  d->cells.assign(static_cast<std::size_t>(w * h), Value(0.0));
  return DsGrid(grids().add(std::move(d)));
}

void ds_grid_destroy(DsGrid g) {
  if (!grids().take(g.id)) raise("ds_grid_destroy: grid " + std::to_string(g.id) + " does not exist");
}

bool ds_exists(DsGrid g) { return grids().find(g.id) != nullptr; }
int64_t ds_grid_width(DsGrid g) { return grids().get(g.id, "ds_grid_width").w; }
int64_t ds_grid_height(DsGrid g) { return grids().get(g.id, "ds_grid_height").h; }

namespace {
Value* grid_cell(DsGrid g, int64_t x, int64_t y, const char* op) {
  auto& d = grids().get(g.id, op);
  if (x < 0 || y < 0 || x >= d.w || y >= d.h) return nullptr;
  return &d.cells[static_cast<std::size_t>(y * d.w + x)];
}
}  // namespace

Value ds_grid_get(DsGrid g, int64_t x, int64_t y) {
  Value* c = grid_cell(g, x, y, "ds_grid_get");
  return c ? *c : Value();
}

void ds_grid_set(DsGrid g, int64_t x, int64_t y, const Value& v) {
  Value* c = grid_cell(g, x, y, "ds_grid_set");
  if (!c) raise("ds_grid_set: cell outside the grid");
  *c = v;
}

void ds_grid_add(DsGrid g, int64_t x, int64_t y, const Value& v) {
  Value* c = grid_cell(g, x, y, "ds_grid_add");
  if (!c) raise("ds_grid_add: cell outside the grid");
  if (is_numeric(*c) && is_numeric(v))
    *c = as_number(*c) + as_number(v);
  else if (is_string(*c) && is_string(v))
    *c = as_string(*c) + as_string(v);
  else
    raise("ds_grid_add: cannot add " + std::string(kind_name(v.kind())) + " to " + kind_name(c->kind()));
}

void ds_grid_resize(DsGrid g, int64_t w, int64_t h) {
  auto& d = grids().get(g.id, "ds_grid_resize");
  if (w < 0 || h < 0 || (h > 0 && w > (int64_t{1} << 31) / h)) raise("ds_grid_resize: bad size");
  std::vector<Value> cells(static_cast<std::size_t>(w * h), Value(0.0));
  for (int64_t y = 0; y < std::min(h, d.h); ++y)
    for (int64_t x = 0; x < std::min(w, d.w); ++x) cells[y * w + x] = std::move(d.cells[y * d.w + x]);
  d.cells = std::move(cells);
  d.w = w;
  d.h = h;
}

void ds_grid_clear(DsGrid g, const Value& v) {
  auto& d = grids().get(g.id, "ds_grid_clear");
  std::fill(d.cells.begin(), d.cells.end(), v);
}

// ---- priority queues

DsPriority ds_priority_create() { return DsPriority(priorities().add(std::make_unique<PriorityData>())); }

void ds_priority_destroy(DsPriority p) {
  if (!priorities().take(p.id)) raise("ds_priority_destroy: priority queue " + std::to_string(p.id) + " does not exist");
}

bool ds_exists(DsPriority p) { return priorities().find(p.id) != nullptr; }

void ds_priority_add(DsPriority p, const Value& v, double priority) {
  auto& d = priorities().get(p.id, "ds_priority_add");
  d.items.push_back({v, priority});
}

int64_t ds_priority_size(DsPriority p) { return static_cast<int64_t>(priorities().get(p.id, "ds_priority_size").items.size()); }
bool ds_priority_empty(DsPriority p) { return priorities().get(p.id, "ds_priority_empty").items.empty(); }
void ds_priority_clear(DsPriority p) { priorities().get(p.id, "ds_priority_clear").items.clear(); }

namespace {
// Position of the lowest (or highest) priority, the earliest added among equals.
std::ptrdiff_t priority_pick(const PriorityData& d, bool highest) {
  if (d.items.empty()) return -1;
  std::size_t best = 0;
  for (std::size_t i = 1; i < d.items.size(); ++i) {
    double a = d.items[i].priority, b = d.items[best].priority;
    if (highest ? a > b : a < b) best = i;
  }
  return static_cast<std::ptrdiff_t>(best);
}

Value priority_take(DsPriority p, bool highest, bool remove, const char* op) {
  auto& d = priorities().get(p.id, op);
  auto i = priority_pick(d, highest);
  if (i < 0) return Value();
  Value v = d.items[i].value;
  if (remove) d.items.erase(d.items.begin() + i);
  return v;
}
}  // namespace

Value ds_priority_find_min(DsPriority p) { return priority_take(p, false, false, "ds_priority_find_min"); }
Value ds_priority_find_max(DsPriority p) { return priority_take(p, true, false, "ds_priority_find_max"); }
Value ds_priority_delete_min(DsPriority p) { return priority_take(p, false, true, "ds_priority_delete_min"); }
Value ds_priority_delete_max(DsPriority p) { return priority_take(p, true, true, "ds_priority_delete_max"); }

void ds_priority_delete_value(DsPriority p, const Value& v) {
  auto& items = priorities().get(p.id, "ds_priority_delete_value").items;
  for (auto it = items.begin(); it != items.end(); ++it)
    if (values_equal(it->value, v)) {
      items.erase(it);
      return;
    }
}

Value ds_priority_find_priority(DsPriority p, const Value& v) {
  for (const auto& item : priorities().get(p.id, "ds_priority_find_priority").items)
    if (values_equal(item.value, v)) return Value(item.priority);
  return Value();
}

}  // namespace rt
