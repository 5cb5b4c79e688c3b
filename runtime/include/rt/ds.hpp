#pragma once
// Containers named by handles: lists, maps, grids and priority queues, plus
// the array helpers. A handle is never reused after its container is
// destroyed, so a stale handle is caught by ds_exists and by every operation
// (which raises rt::Error on a container that does not exist).
//
// Maps iterate in insertion order: find_first gives the oldest key still
// present, find_next the one added after it; setting an existing key keeps its
// place. keys_to_array and values_to_array follow the same order.
//
// A nested list or map added with the _add_map / _add_list twins (or marked
// with ds_list_mark_as_*) belongs to its parent: destroying the parent
// destroys it, and JSON writes it as a nested object or array. A handle set
// with the plain setters is a reference only: it is written to JSON the same
// way but not destroyed with the parent.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "rt/error.hpp"
#include "rt/value.hpp"

namespace rt {

// Lists.
DsList ds_list_create();
void ds_list_destroy(DsList l);
bool ds_exists(DsList l);
// The number of live lists, and of live maps (leak checks in tests).
int64_t ds_list_count();
int64_t ds_map_count();
void ds_list_add(DsList l, const Value& v);
template <class... More>
void ds_list_add(DsList l, const Value& v, const More&... more) {
  ds_list_add(l, v);
  (ds_list_add(l, Value(more)), ...);
}
void ds_list_add_map(DsList l, DsMap m);   // the list owns m
void ds_list_add_list(DsList l, DsList c);  // the list owns c
void ds_list_mark_as_map(DsList l, int64_t pos);
void ds_list_mark_as_list(DsList l, int64_t pos);
// Inserts before pos (0..size).
void ds_list_insert(DsList l, int64_t pos, const Value& v);
void ds_list_delete(DsList l, int64_t pos);  // nothing outside 0..size-1
// undefined outside 0..size-1.
Value ds_list_find_value(DsList l, int64_t pos);
// First position holding an equal value, -1 when none.
int64_t ds_list_find_index(DsList l, const Value& v);
// Sets position pos; a position past the end extends the list with 0s.
void ds_list_set(DsList l, int64_t pos, const Value& v);
void ds_list_replace(DsList l, int64_t pos, const Value& v);  // only inside the list
int64_t ds_list_size(DsList l);
bool ds_list_empty(DsList l);
void ds_list_clear(DsList l);
void ds_list_sort(DsList l, bool ascending);  // in value_less order, stable
void ds_list_shuffle(DsList l);               // with the runtime's random generator
void ds_list_copy(DsList dest, DsList src);   // dest becomes a shallow copy of src

// Maps.
DsMap ds_map_create();
void ds_map_destroy(DsMap m);
bool ds_exists(DsMap m);
void ds_map_set(DsMap m, const Value& key, const Value& value);
// Adds the key only when it is not there yet; true when added.
bool ds_map_add(DsMap m, const Value& key, const Value& value);
bool ds_map_add_map(DsMap m, const Value& key, DsMap child);    // m owns child
bool ds_map_add_list(DsMap m, const Value& key, DsList child);  // m owns child
bool ds_map_replace(DsMap m, const Value& key, const Value& value);  // true when the key existed
Value ds_map_find_value(DsMap m, const Value& key);  // undefined when missing
bool ds_map_exists(DsMap m, const Value& key);
void ds_map_delete(DsMap m, const Value& key);
int64_t ds_map_size(DsMap m);
bool ds_map_empty(DsMap m);
void ds_map_clear(DsMap m);
Value ds_map_find_first(DsMap m);                    // undefined for an empty map
Value ds_map_find_next(DsMap m, const Value& key);  // undefined after the last key
Value ds_map_find_last(DsMap m);
Array ds_map_keys_to_array(DsMap m);
Array ds_map_values_to_array(DsMap m);
void ds_map_copy(DsMap dest, DsMap src);  // dest becomes a shallow copy of src
// Calls fn(key, value) for every entry in iteration order, without a lookup
// per key (for large maps). fn must not add or delete entries of m.
void ds_map_for_each(DsMap m, const std::function<void(const Value& key, const Value& value)>& fn);
// Whether the value at key is a nested container the map owns.
bool ds_map_is_map(DsMap m, const Value& key);
bool ds_map_is_list(DsMap m, const Value& key);

// Grids of w × h cells, all 0 when created.
DsGrid ds_grid_create(int64_t w, int64_t h);
void ds_grid_destroy(DsGrid g);
bool ds_exists(DsGrid g);
int64_t ds_grid_width(DsGrid g);
int64_t ds_grid_height(DsGrid g);
Value ds_grid_get(DsGrid g, int64_t x, int64_t y);  // undefined outside the grid
void ds_grid_set(DsGrid g, int64_t x, int64_t y, const Value& v);  // raises outside
// Adds to the cell: numbers add, texts append.
void ds_grid_add(DsGrid g, int64_t x, int64_t y, const Value& v);
void ds_grid_resize(DsGrid g, int64_t w, int64_t h);  // kept cells stay, new ones 0
void ds_grid_clear(DsGrid g, const Value& v);

// Priority queues; equal priorities leave in the order they were added.
DsPriority ds_priority_create();
void ds_priority_destroy(DsPriority p);
bool ds_exists(DsPriority p);
void ds_priority_add(DsPriority p, const Value& v, double priority);
int64_t ds_priority_size(DsPriority p);
bool ds_priority_empty(DsPriority p);
void ds_priority_clear(DsPriority p);
Value ds_priority_find_min(DsPriority p);  // undefined when empty
Value ds_priority_find_max(DsPriority p);
Value ds_priority_delete_min(DsPriority p);
Value ds_priority_delete_max(DsPriority p);
void ds_priority_delete_value(DsPriority p, const Value& v);
Value ds_priority_find_priority(DsPriority p, const Value& v);  // undefined when absent

// Arrays (std::vector of any element type).
template <class T>
std::vector<T> array_create(int64_t n, const T& value = T{}) {
  if (n < 0) raise("array_create: negative size");
  return std::vector<T>(static_cast<std::size_t>(n), value);
}
template <class T>
int64_t array_length(const std::vector<T>& a) {
  return static_cast<int64_t>(a.size());
}
template <class T, class... U>
void array_push(std::vector<T>& a, U&&... values) {
  (a.push_back(std::forward<U>(values)), ...);
}
// Removes count elements from index (both clamped to the array).
template <class T>
void array_delete(std::vector<T>& a, int64_t index, int64_t count) {
  auto n = static_cast<int64_t>(a.size());
  if (index < 0 || index >= n || count <= 0) return;
  count = std::min(count, n - index);
  a.erase(a.begin() + index, a.begin() + index + count);
}
template <class T>
void array_resize(std::vector<T>& a, int64_t n) {
  if (n < 0) raise("array_resize: negative size");
  a.resize(static_cast<std::size_t>(n));
}
// Sorts ascending or descending by operator< (value_less for values); stable.
template <class T>
void array_sort(std::vector<T>& a, bool ascending) {
  auto less = [](const T& x, const T& y) {
    if constexpr (std::is_same_v<T, Value>)
      return value_less(x, y);
    else
      return x < y;
  };
  if (ascending)
    std::stable_sort(a.begin(), a.end(), less);
  else
    std::stable_sort(a.begin(), a.end(), [&](const T& x, const T& y) { return less(y, x); });
}
// Sorts with a comparator that returns a negative number when x goes before
// y, a positive one when y goes before x and 0 when they are equal; stable.
template <class T, class Compare>
  requires std::is_invocable_r_v<double, Compare, const T&, const T&>
void array_sort(std::vector<T>& a, Compare compare) {
  std::stable_sort(a.begin(), a.end(), [&](const T& x, const T& y) { return compare(x, y) < 0; });
}

}  // namespace rt
