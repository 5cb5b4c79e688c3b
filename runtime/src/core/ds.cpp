/*
 * Keeps lists, maps, grids and priority queues behind id handles: the ds_ functions look the id up
 * in the registry for that type and work on the data found there, so copies of a handle reach the
 * same container. List and map entries can own a nested list or map, and destroying the parent
 * then destroys the child through release. Maps pair an insertion-ordered record vector with a
 * hash table, which makes lookups quick and walks ordered. Value lookups that find nothing give a
 * default Value.
 */
#include "rt/ds.hpp"

#include <cmath>
#include <algorithm>
#include <stdexcept>

#include "registry.hpp"
#include "rt/math.hpp"

namespace rt {
namespace {

struct Entry {
  Value value;
  // Acted on only by release, which the two destroy functions call. Overwriting or removing an
  // entry drops the mark and leaves the nested container alive.
  bool owned = false;  // a nested container destroyed with its parent
};

struct ListData {
  std::vector<Entry> items;
};

// Map keys compare exactly (Value's ==): the number 1 and the text "1" are
// different keys, as are true and 1.
std::size_t key_hash(const Value& v) {
  uint64_t h = 0;
  switch (v.kind()) {
    case ValueKind::number:
    case ValueKind::boolean: {
      double d = as_number(v);
      h = std::hash<double>()(d == 0 ? 0.0 : d);  // -0 and 0 are one key
      break;
    }
    case ValueKind::string: h = std::hash<std::string>()(as_string(v)); break;
    case ValueKind::list: h = static_cast<uint64_t>(as_list(v).id); break;
    case ValueKind::map: h = static_cast<uint64_t>(as_map(v).id); break;
    // The address stands in for the array, so its elements play no part in the hash.
    case ValueKind::array: h = reinterpret_cast<uintptr_t>(&as_array(v)); break;
    case ValueKind::undefined: break;
  }
  // Mix in the kind, then spread the bits: the table indexes by the low bits
  // and ids are small consecutive numbers.
  h ^= static_cast<uint64_t>(v.kind()) * 0x9e3779b97f4a7c15ULL;
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return static_cast<std::size_t>(h);
}

// One record per key, kept in insertion order in one vector, with an
// open-addressed table of record numbers beside it: a key costs one record
// and one 4-byte cell instead of two allocated nodes. A deleted record stays
// as a dead one until the next rebuild packs the vector.
struct MapSlot {
  Value key;
  Entry entry;
  // Kept so that a rebuild need not hash keys again and a probe can reject most other keys without
  // comparing values.
  std::size_t hash = 0;
  bool live = true;
};

// The table is empty or a power of two in size, so hash & mask picks a cell. It always keeps some
// kEmpty cells, since every probe loop ends at one. Record pointers handed out by find and insert
// hold only until the vector next grows or is packed.
struct MapData {
  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kDeleted = UINT32_MAX;

  std::vector<MapSlot> slots;  // insertion order
  std::vector<uint32_t> table; // kEmpty, kDeleted or slot number + 1
  std::size_t live = 0;
  // Deleted cells count too, because probes must still step over them.
  std::size_t usedCells = 0;   // cells that are not kEmpty

  // The table cell holding key, or npos.
  std::size_t find_cell(const Value& key, std::size_t h) const {
    if (table.empty()) return npos;
    const std::size_t mask = table.size() - 1;
    // Linear probing that wraps at the end: with 16 cells, a key whose home is cell 15 tries 15,
    // then 0, then 1. A kDeleted cell is passed over, as the key may lie beyond it.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const uint32_t t = table[i];
      if (t == kEmpty) return npos;
      if (t != kDeleted) {
        const MapSlot& s = slots[t - 1];
        if (s.hash == h && s.key == key) return i;
      }
    }
  }

  MapSlot* find(const Value& key) {
    const std::size_t c = find_cell(key, key_hash(key));
    return c == npos ? nullptr : &slots[table[c] - 1];
  }

  // Packs the live records and rebuilds the table for at least `want` keys.
  void rebuild(std::size_t want) {
    // Moves live records down over dead ones, which keeps their insertion order. Record numbers
    // change here, so the old table cells mean nothing until the table is refilled below.
    if (live != slots.size()) {
      std::size_t out = 0;
      for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].live) {
          if (out != i) slots[out] = std::move(slots[i]);
          ++out;
        }
      slots.resize(out);
    }
    // The spare key in the test leaves room for one more: want = 11 gives 48 < 48, false, so 16
    // cells do; want = 12 gives 48 < 52, so the table doubles to 32.
    std::size_t cells = 16;
    while (cells * 3 < (want + 1) * 4) cells *= 2;  // at most 3/4 full
    // A cell holds the record number + 1 in 32 bits and the top value means kDeleted, so record
    // numbers must stay below it.
    if (slots.size() >= kDeleted - 1) throw std::length_error("map too large");
    table.assign(cells, kEmpty);
    const std::size_t mask = cells - 1;
    // The keys are known to be distinct, so each record takes the first free cell without
    // comparing keys.
    for (std::size_t n = 0; n < slots.size(); ++n) {
      std::size_t i = slots[n].hash & mask;
      while (table[i] != kEmpty) i = (i + 1) & mask;
      table[i] = static_cast<uint32_t>(n + 1);
    }
    // The fresh table has no deleted cells left to count.
    usedCells = slots.size();
  }

  // Adds key unless present; returns the record and whether it is new.
  std::pair<MapSlot*, bool> insert(const Value& key, Entry entry) {
    const std::size_t h = key_hash(key);
    const std::size_t c = find_cell(key, h);
    if (c != npos) return {&slots[table[c] - 1], false};
    // Keeps used cells at 3/4 or less. A map without a table gets 16 cells on its first key; with
    // 12 cells used, the next key gives 52 > 48, and 12 live keys then ask for 24, which makes 64
    // cells. When many cells are merely deleted, the rebuild mostly clears them out.
    if ((usedCells + 1) * 4 > table.size() * 3) rebuild(std::max<std::size_t>(live + 1, live * 2));
    // Grows before anything changes, so a failed allocation leaves the map as it was.
    if (slots.size() == slots.capacity()) slots.reserve(std::max<std::size_t>(16, slots.size() * 2));
    const std::size_t mask = table.size() - 1;
    // find_cell has already shown that the key is absent, so the first deleted cell can be reused.
    // Only taking a kEmpty cell raises usedCells.
    std::size_t i = h & mask;
    while (table[i] != kEmpty && table[i] != kDeleted) i = (i + 1) & mask;
    if (table[i] == kEmpty) ++usedCells;
    slots.push_back({key, std::move(entry), h, true});
    // The size after the push is the record number + 1: the first record stores 1, which leaves 0
    // free for kEmpty.
    table[i] = static_cast<uint32_t>(slots.size());
    ++live;
    return {&slots.back(), true};
  }

  // A missing key is ignored. The cell becomes kDeleted, not kEmpty: if A and B both start at cell
  // 3 and B went to 4, an empty cell 3 would end the search for B too early.
  void erase(const Value& key) {
    const std::size_t c = find_cell(key, key_hash(key));
    if (c == npos) return;
    MapSlot& s = slots[table[c] - 1];
    // Lets go of the key and value at once, though the dead record stays in the vector.
    s = MapSlot{Value(), Entry{}, 0, false};
    table[c] = kDeleted;
    --live;
    // Limits how many dead records a walk must skip. With 33 records, the erase that leaves 16
    // live ones packs them (32 < 33); at 32 records or fewer they stay until an insert rebuilds.
    if (slots.size() > 32 && live * 2 < slots.size()) rebuild(live);
  }

  // Dropping the table as well is consistent: find_cell returns early on an empty table, and the
  // next insert builds a new one.
  void clear() {
    slots.clear();
    table.clear();
    live = usedCells = 0;
  }

  // Runs fn straight over the vector in insertion order, so fn must not add to or erase from this
  // same map.
  template <typename Fn>
  void for_each_live(Fn&& fn) const {
    for (const MapSlot& s : slots)
      if (s.live) fn(s);
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

struct GridData {
  int64_t w = 0, h = 0;
  // Holds w * h values; the size and the width must change together, or cells would be read from
  // the wrong rows.
  std::vector<Value> cells;  // column x, row y at y * w + x
};

struct PriorityItem {
  Value value;
  double priority;
};

struct PriorityData {
  std::vector<PriorityItem> items;  // in the order added
};

// Each kind has its own registry, built on first use, so it is ready even when called during
// static initialization elsewhere.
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

// Turns a handle already stored in the list into an owned one. The kind must match want_map; op is
// the public caller's name for the error text.
void mark(DsList l, int64_t pos, bool want_map, const char* op) {
  auto& d = lists().get(l.id, op);
  if (!in_list(d, pos)) raise(std::string(op) + ": position outside the list");
  Entry& e = d.items[pos];
  if (want_map ? !is_map(e.value) : !is_list(e.value)) raise(std::string(op) + ": the entry holds no such container");
  e.owned = true;
}

// Returns false when the key is already there; the old entry then stays and the new one is
// dropped.
bool map_add_entry(DsMap m, const Value& key, Entry entry, const char* op) {
  return maps().get(m.id, op).insert(key, std::move(entry)).second;
}

// The pointer is for immediate use: a later insert or erase on the map can move the entry.
const Entry* map_entry(DsMap m, const Value& key, const char* op) {
  MapSlot* s = maps().get(m.id, op).find(key);
  return s ? &s->entry : nullptr;
}

}  // namespace

// ---- lists

DsList ds_list_create() { return DsList(lists().add(std::make_unique<ListData>())); }

void ds_list_destroy(DsList l) {
  // The list leaves the registry before its entries are released, so a list that owns itself,
  // directly or through a child, is found missing and the recursion ends.
  auto d = lists().take(l.id);
  if (!d) raise("ds_list_destroy: list " + std::to_string(l.id) + " does not exist");
  for (const auto& e : d->items) release(e);
}

bool ds_exists(DsList l) { return lists().find(l.id) != nullptr; }
int64_t ds_list_count() { return static_cast<int64_t>(lists().size()); }
int64_t ds_map_count() { return static_cast<int64_t>(maps().size()); }

void ds_list_add(DsList l, const Value& v) { lists().get(l.id, "ds_list_add").items.push_back({v, false}); }
// The list takes over the map: destroying the list destroys it too. ds_list_add with the same
// handle stores it without ownership.
void ds_list_add_map(DsList l, DsMap m) { lists().get(l.id, "ds_list_add_map").items.push_back({Value(m), true}); }
void ds_list_add_list(DsList l, DsList c) { lists().get(l.id, "ds_list_add_list").items.push_back({Value(c), true}); }
void ds_list_mark_as_map(DsList l, int64_t pos) { mark(l, pos, true, "ds_list_mark_as_map"); }
void ds_list_mark_as_list(DsList l, int64_t pos) { mark(l, pos, false, "ds_list_mark_as_list"); }

// A position equal to the size is allowed and appends; anything beyond raises.
void ds_list_insert(DsList l, int64_t pos, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_insert");
  if (pos < 0 || pos > static_cast<int64_t>(d.items.size())) raise("ds_list_insert: position outside the list");
  d.items.insert(d.items.begin() + pos, Entry{v, false});
}

// A position outside the list is ignored. Later entries move down by one, so a loop that deletes
// as it goes should run from the end.
void ds_list_delete(DsList l, int64_t pos) {
  auto& d = lists().get(l.id, "ds_list_delete");
  if (in_list(d, pos)) d.items.erase(d.items.begin() + pos);
}

Value ds_list_find_value(DsList l, int64_t pos) {
  auto& d = lists().get(l.id, "ds_list_find_value");
  return in_list(d, pos) ? d.items[pos].value : Value();
}

// Compares with values_equal, not the exact == used for map keys, and returns the first match or
// -1.
int64_t ds_list_find_index(DsList l, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_find_index");
  for (std::size_t i = 0; i < d.items.size(); ++i)
    if (values_equal(d.items[i].value, v)) return static_cast<int64_t>(i);
  return -1;
}

// Writing past the end grows the list and fills the gap with 0: setting position 4 in a list of 2
// gives 5 entries, with 0 at positions 2 and 3.
void ds_list_set(DsList l, int64_t pos, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_set");
  if (pos < 0) raise("ds_list_set: negative position");
  if (pos >= static_cast<int64_t>(d.items.size())) d.items.resize(pos + 1, Entry{Value(0.0), false});
  d.items[pos] = {v, false};
}

// Unlike ds_list_set, this never grows the list and ignores a position outside it.
void ds_list_replace(DsList l, int64_t pos, const Value& v) {
  auto& d = lists().get(l.id, "ds_list_replace");
  if (in_list(d, pos)) d.items[pos] = {v, false};
}

int64_t ds_list_size(DsList l) { return static_cast<int64_t>(lists().get(l.id, "ds_list_size").items.size()); }
bool ds_list_empty(DsList l) { return lists().get(l.id, "ds_list_empty").items.empty(); }
void ds_list_clear(DsList l) { lists().get(l.id, "ds_list_clear").items.clear(); }

void ds_list_sort(DsList l, bool ascending) {
  auto& items = lists().get(l.id, "ds_list_sort").items;
  // Descending order swaps the arguments instead of reversing the result, so equal values keep
  // their order both ways.
  std::stable_sort(items.begin(), items.end(), [&](const Entry& a, const Entry& b) {
    return ascending ? value_less(a.value, b.value) : value_less(b.value, a.value);
  });
}

void ds_list_shuffle(DsList l) {
  auto& items = lists().get(l.id, "ds_list_shuffle").items;
  // Swaps each position, from the last down, with a random one at or below it. random_index(i)
  // must return a value below i.
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random_index(i)]);
}

// Copies the source before touching dest, so both may be the same list. Nested containers are
// shared, not cloned, and the copy owns none of them, so they are not destroyed along with it.
void ds_list_copy(DsList dest, DsList src) {
  std::vector<Entry> copy = lists().get(src.id, "ds_list_copy").items;
  for (auto& e : copy) e.owned = false;
  lists().get(dest.id, "ds_list_copy").items = std::move(copy);
}

// ---- maps

DsMap ds_map_create() { return DsMap(maps().add(std::make_unique<MapData>())); }

void ds_map_destroy(DsMap m) {
  // Taken out first, as for lists: releasing a child may destroy other maps, but cannot reach this
  // one again.
  auto d = maps().take(m.id);
  if (!d) raise("ds_map_destroy: map " + std::to_string(m.id) + " does not exist");
  d->for_each_live([](const MapSlot& s) { release(s.entry); });
}

bool ds_exists(DsMap m) { return maps().find(m.id) != nullptr; }

// An existing key keeps its place in the insertion order and only its entry is replaced, which
// also ends any ownership of the old value.
void ds_map_set(DsMap m, const Value& key, const Value& value) {
  auto [slot, fresh] = maps().get(m.id, "ds_map_set").insert(key, {value, false});
  if (!fresh) slot->entry = {value, false};
}

bool ds_map_add(DsMap m, const Value& key, const Value& value) { return map_add_entry(m, key, {value, false}, "ds_map_add"); }
// On false the map was not stored, so the child still belongs to the caller.
bool ds_map_add_map(DsMap m, const Value& key, DsMap child) { return map_add_entry(m, key, {Value(child), true}, "ds_map_add_map"); }
bool ds_map_add_list(DsMap m, const Value& key, DsList child) {
  return map_add_entry(m, key, {Value(child), true}, "ds_map_add_list");
}

// A missing key is added as well; the result only tells whether it was there before.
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

void ds_map_delete(DsMap m, const Value& key) { maps().get(m.id, "ds_map_delete").erase(key); }

// Counts live records, as slots may also hold dead ones.
int64_t ds_map_size(DsMap m) { return static_cast<int64_t>(maps().get(m.id, "ds_map_size").live); }
bool ds_map_empty(DsMap m) { return maps().get(m.id, "ds_map_empty").live == 0; }

void ds_map_clear(DsMap m) { maps().get(m.id, "ds_map_clear").clear(); }

Value ds_map_find_first(DsMap m) {
  for (const MapSlot& s : maps().get(m.id, "ds_map_find_first").slots)
    if (s.live) return s.key;
  return Value();
}

Value ds_map_find_last(DsMap m) {
  const auto& slots = maps().get(m.id, "ds_map_find_last").slots;
  for (auto it = slots.rbegin(); it != slots.rend(); ++it)
    if (it->live) return it->key;
  return Value();
}

// Finds the record by key and then steps along the vector. A key that is no longer in the map
// gives the same result as the end, so a walk that deletes must fetch the next key first.
Value ds_map_find_next(DsMap m, const Value& key) {
  auto& d = maps().get(m.id, "ds_map_find_next");
  const MapSlot* s = d.find(key);
  if (!s) return Value();
  for (const MapSlot* p = s + 1; p != d.slots.data() + d.slots.size(); ++p)
    if (p->live) return p->key;
  return Value();
}

Array ds_map_keys_to_array(DsMap m) {
  Array out;
  maps().get(m.id, "ds_map_keys_to_array").for_each_live([&](const MapSlot& s) { out.push_back(s.key); });
  return out;
}

// Follows the same order as ds_map_keys_to_array, so with no change in between, index i in both
// arrays is one pair.
Array ds_map_values_to_array(DsMap m) {
  Array out;
  maps().get(m.id, "ds_map_values_to_array").for_each_live([&](const MapSlot& s) { out.push_back(s.entry.value); });
  return out;
}

void ds_map_for_each(DsMap m, const std::function<void(const Value& key, const Value& value)>& fn) {
  // Walks a snapshot: fn may change or destroy the map without upsetting the walk.
  std::vector<std::pair<Value, Value>> pairs;
  auto& d = maps().get(m.id, "ds_map_for_each");
  pairs.reserve(d.live);
  d.for_each_live([&](const MapSlot& s) { pairs.emplace_back(s.key, s.entry.value); });
  for (const auto& [k, v] : pairs) fn(k, v);
}

void ds_map_copy(DsMap dest, DsMap src) {
  std::vector<std::pair<Value, Value>> copy;
  // The pairs are copied before dest is cleared, so copying a map onto itself keeps its contents.
  // Ownership is left behind, as in ds_list_copy.
  maps().get(src.id, "ds_map_copy").for_each_live([&](const MapSlot& s) { copy.emplace_back(s.key, s.entry.value); });
  ds_map_clear(dest);
  auto& d = maps().get(dest.id, "ds_map_copy");
  // Sizes the table once for all pairs: 100 pairs get 256 cells, and none of the inserts below has
  // to rebuild.
  d.rebuild(copy.size());
  for (auto& [k, v] : copy) d.insert(k, {v, false});
}

// True only for a map the entry owns, added with ds_map_add_map; a map handle stored by ds_map_set
// gives false.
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
  // Dividing instead of multiplying avoids overflow in w * h and allows at most 2^31 cells. For h
  // = 1000 the limit is w = 2147483. A zero height skips the division.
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
// Returns null outside the grid, so each caller decides whether that is an error: ds_grid_get
// gives a default Value, the writers raise. In a grid 5 wide, cell (3, 2) is index 13. The pointer
// is good until the grid is resized or destroyed.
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

// Adds two numbers or joins two strings; a mix raises and leaves the cell as it was.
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
  // New cells start at 0, and the old vector stays in place until the copy is complete.
  std::vector<Value> cells(static_cast<std::size_t>(w * h), Value(0.0));
  // Keeps the part both sizes share. Each value needs a new index because the row length changes:
  // going from 3 to 5 wide, cell (0, 1) moves from index 3 to 5. d.w must keep the old width until
  // this loop ends.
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

// Just appends; the order is worked out by a scan on each lookup, and the same value may be added
// more than once.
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
    // The strict comparison keeps the earlier item on a tie: for priorities 5, 2, 2 the lowest is
    // position 1 and the highest position 0.
    if (highest ? a > b : a < b) best = i;
  }
  return static_cast<std::ptrdiff_t>(best);
}

// Serves all four find and delete functions. An empty queue gives a default Value.
Value priority_take(DsPriority p, bool highest, bool remove, const char* op) {
  auto& d = priorities().get(p.id, op);
  auto i = priority_pick(d, highest);
  if (i < 0) return Value();
  // Copied out before the erase, which destroys the item. The erase keeps the others in order, so
  // ties still go to the earliest added.
  Value v = d.items[i].value;
  if (remove) d.items.erase(d.items.begin() + i);
  return v;
}
}  // namespace

Value ds_priority_find_min(DsPriority p) { return priority_take(p, false, false, "ds_priority_find_min"); }
Value ds_priority_find_max(DsPriority p) { return priority_take(p, true, false, "ds_priority_find_max"); }
Value ds_priority_delete_min(DsPriority p) { return priority_take(p, false, true, "ds_priority_delete_min"); }
Value ds_priority_delete_max(DsPriority p) { return priority_take(p, true, true, "ds_priority_delete_max"); }

// Removes only the earliest added match; further equal values stay, and no match changes nothing.
void ds_priority_delete_value(DsPriority p, const Value& v) {
  auto& items = priorities().get(p.id, "ds_priority_delete_value").items;
  for (auto it = items.begin(); it != items.end(); ++it)
    if (values_equal(it->value, v)) {
      items.erase(it);
      return;
    }
}

// With duplicates, reports the priority of the earliest added one, the same item
// ds_priority_delete_value would remove.
Value ds_priority_find_priority(DsPriority p, const Value& v) {
  for (const auto& item : priorities().get(p.id, "ds_priority_find_priority").items)
    if (values_equal(item.value, v)) return Value(item.priority);
  return Value();
}

}  // namespace rt
