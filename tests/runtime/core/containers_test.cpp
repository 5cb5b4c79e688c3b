/*
 * These tests pin down the runtime's dynamic values and the handle-based containers built on them:
 * maps, lists, grids and priority queues, plus the array helpers. A container is reached through a
 * handle that must be created first and destroyed once, so the tests end by releasing what they
 * made. Reads that miss tend to answer undefined, while stale handles and impossible writes raise
 * rt::Error. Maps get the closest look, since their walk order has to survive overwrites, deletes,
 * growth and changes made during a walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "rt/strings.hpp"

namespace {

TEST(Values, KindsAndAccessors) {
  EXPECT_TRUE(rt::is_undefined(rt::Value()));
  EXPECT_TRUE(rt::is_undefined(rt::undefined));
  EXPECT_TRUE(rt::is_number(rt::Value(3)));
  EXPECT_TRUE(rt::is_string(rt::Value("x")));
  // A bool converts to a number, but text does not, even when it reads as one: "1" raises below.
  EXPECT_DOUBLE_EQ(rt::as_number(rt::Value(true)), 1);
  EXPECT_TRUE(rt::as_bool(rt::Value(0.75)));
  // Exactly one half counts as false; a number has to lie above it to be true.
  EXPECT_FALSE(rt::as_bool(rt::Value(0.5)));
  EXPECT_THROW(rt::as_number(rt::Value("1")), rt::Error);
  EXPECT_THROW(rt::as_string(rt::Value(1)), rt::Error);
  // A fractional number prints with two decimals, while the whole number 1 in the next check
  // prints without any.
  EXPECT_EQ(rt::string(rt::Value(2.5)), "2.50");
  EXPECT_EQ(rt::string(rt::Value(rt::Array{1, "a"})), "[1, a]");
  // Numbers compare with a small tolerance, so a gap of 0.000001 is still equal. Values of
  // different kinds stay unequal even if they would print alike.
  EXPECT_TRUE(rt::values_equal(rt::Value(1.0), rt::Value(1.000001)));
  EXPECT_FALSE(rt::values_equal(rt::Value(1), rt::Value("1")));
}

TEST(Maps, IterateInInsertionOrder) {
  rt::DsMap m = rt::ds_map_create();
  // The "!" marks the first value written. Only "mid!" is left at the end, because "alpha" is
  // overwritten and "zeta" is deleted and added anew.
  for (const char* k : {"zeta", "alpha", "mid"}) rt::ds_map_set(m, k, std::string(k) + "!");
  rt::ds_map_set(m, 7, "seven");
  rt::ds_map_set(m, "alpha", "again");  // keeps its place
  rt::ds_map_delete(m, "zeta");
  rt::ds_map_set(m, "zeta", "back");  // re-added at the end

  std::vector<rt::Value> walked;
  // Undefined ends the walk. It is also the answer for a key the map does not hold, so deleting
  // the current key before asking for the next one would end a walk early.
  for (rt::Value k = rt::ds_map_find_first(m); !rt::is_undefined(k); k = rt::ds_map_find_next(m, k)) walked.push_back(k);
  // The order goes zeta, alpha, mid, 7; then alpha, mid, 7 after the delete; then zeta comes back
  // in last place.
  const std::vector<rt::Value> expected{"alpha", "mid", 7, "zeta"};
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(rt::ds_map_keys_to_array(m), expected);
  EXPECT_EQ(rt::ds_map_values_to_array(m), (rt::Array{"again", "mid!", "seven", "back"}));
  EXPECT_TRUE(rt::is_undefined(rt::ds_map_find_next(m, "missing")));
  rt::ds_map_destroy(m);
}

TEST(Maps, KeysAndLookups) {
  rt::DsMap m = rt::ds_map_create();
  EXPECT_TRUE(rt::is_undefined(rt::ds_map_find_first(m)));
  EXPECT_TRUE(rt::ds_map_add(m, 1, "number"));
  EXPECT_TRUE(rt::ds_map_add(m, "1", "text"));  // a different key
  EXPECT_FALSE(rt::ds_map_add(m, 1, "again"));   // add never replaces
  EXPECT_EQ(rt::ds_map_find_value(m, 1), rt::Value("number"));
  EXPECT_EQ(rt::ds_map_find_value(m, "1"), rt::Value("text"));
  EXPECT_TRUE(rt::is_undefined(rt::ds_map_find_value(m, 2)));
  EXPECT_FALSE(rt::ds_map_exists(m, 2));
  EXPECT_EQ(rt::ds_map_size(m), 2);
  rt::ds_map_clear(m);
  EXPECT_TRUE(rt::ds_map_empty(m));
  rt::ds_map_destroy(m);
}

// Random sets, adds and deletes against a plain model of an ordered map:
// the walk order, sizes and lookups must agree through every table rebuild
// and after deleted entries are packed away.
TEST(Maps, AgreeWithAModelThroughGrowthAndDeletes) {
  // The fixed seed makes the sequence the same on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  rt::DsMap m = rt::ds_map_create();
  std::vector<std::pair<rt::Value, rt::Value>> model;  // insertion order
  auto model_find = [&](const rt::Value& k) {
    return std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == k; });
  };
  for (int step = 0; step < 20000; ++step) {
    // With 700 possible keys and 20000 steps, a key comes up about 28 times on average, which
    // mixes overwrites, failed adds, deletes of absent keys and re-adds.
    const int n = static_cast<int>(rng() % 700);
    // Multiples of three become text keys and the rest numbers, so both kinds share one table. A
    // given n has one kind throughout.
    const rt::Value key = (n % 3 == 0) ? rt::Value(std::to_string(n)) : rt::Value(static_cast<double>(n));
    // Half of the steps set, a fifth add and three tenths delete.
    const int op = static_cast<int>(rng() % 10);
    if (op < 5) {
      rt::ds_map_set(m, key, step);
      auto it = model_find(key);
      if (it == model.end()) {
        model.emplace_back(key, step);
      } else {
        it->second = step;
      }
    } else if (op < 7) {
      // Worked out from the model before it changes: add must report true exactly when the key was
      // absent.
      const bool fresh = model_find(key) == model.end();
      EXPECT_EQ(rt::ds_map_add(m, key, -step), fresh);
      if (fresh) model.emplace_back(key, -step);
    } else {
      // The key may well be absent here; the delete must then change nothing and raise nothing.
      rt::ds_map_delete(m, key);
      auto it = model_find(key);
      if (it != model.end()) model.erase(it);
    }
    // A full comparison walks the whole map, so it runs only every 997 steps and once more after
    // the last step.
    if (step % 997 == 0 || step == 19999) {
      ASSERT_EQ(rt::ds_map_size(m), static_cast<int64_t>(model.size()));
      std::vector<std::pair<rt::Value, rt::Value>> walked;
      for (rt::Value k = rt::ds_map_find_first(m); !rt::is_undefined(k); k = rt::ds_map_find_next(m, k))
        walked.emplace_back(k, rt::ds_map_find_value(m, k));
      // Comparing the pairs as sequences checks keys, values and order at once. The assert stops
      // at the first mismatch, since later steps would only repeat it.
      ASSERT_EQ(walked, model);
      // Calling back() on an empty vector is undefined behaviour, so the last key is compared only
      // when there is one.
      if (!model.empty()) {
        EXPECT_EQ(rt::ds_map_find_last(m), model.back().first);
      }
    }
  }
  rt::ds_map_destroy(m);
}

TEST(Maps, KeyIdentity) {
  rt::DsMap m = rt::ds_map_create();
  rt::ds_map_set(m, 0.0, "zero");
  // The two zeros compare equal but differ in their bits, so a lookup based on raw bits alone
  // would miss this entry.
  EXPECT_EQ(rt::ds_map_find_value(m, -0.0), rt::Value("zero"));  // -0 and 0 are one key
  rt::ds_map_set(m, true, "yes");
  // As a key, true keeps its kind even though as_number turns it into 1.
  EXPECT_EQ(rt::ds_map_find_value(m, 1.0), rt::Value());  // true is not the number 1
  EXPECT_EQ(rt::ds_map_size(m), 2);
  rt::ds_map_destroy(m);
}

TEST(Maps, ForEachSurvivesChangesToTheMapItWalks) {
  rt::DsMap m = rt::ds_map_create();
  for (int i = 0; i < 40; ++i) rt::ds_map_set(m, i, i);
  int seen = 0;
  rt::ds_map_for_each(m, [&](const rt::Value& k, const rt::Value&) {
    ++seen;
    // Keys 0 to 39 add 1000 to 1039, none of which collide, so the map doubles to 80 entries while
    // the callback still runs 40 times.
    rt::ds_map_set(m, rt::as_number(k) + 1000, 0);  // grows the table while walking
  });
  EXPECT_EQ(seen, 40);  // the walk covers the entries it started with
  EXPECT_EQ(rt::ds_map_size(m), 80);
  rt::DsMap gone = rt::ds_map_create();
  for (int i = 0; i < 5; ++i) rt::ds_map_set(gone, i, i);
  int calls = 0;
  rt::ds_map_for_each(gone, [&](const rt::Value&, const rt::Value&) {
    // The map is destroyed during the second of five calls, and the remaining three still receive
    // their entries. It must not be destroyed again after the walk, as a second destroy raises.
    if (++calls == 2) rt::ds_map_destroy(gone);
  });
  EXPECT_EQ(calls, 5);  // the snapshot is walked to its end
  EXPECT_FALSE(rt::ds_exists(gone));
  rt::ds_map_destroy(m);
}

TEST(Containers, StaleHandlesAreRefused) {
  rt::DsMap m = rt::ds_map_create();
  rt::ds_map_destroy(m);
  EXPECT_FALSE(rt::ds_exists(m));
  EXPECT_THROW(rt::ds_map_find_value(m, "k"), rt::Error);
  EXPECT_THROW(rt::ds_map_destroy(m), rt::Error);
  // Creating a map right after a destroy is where a reused id would show. If ids came back, the
  // old handle m would silently reach the new map.
  rt::DsMap next = rt::ds_map_create();
  EXPECT_NE(next.id, m.id);  // ids are not reused
  rt::ds_map_destroy(next);
  // A default-made handle refers to no container and is refused like a destroyed one.
  EXPECT_FALSE(rt::ds_exists(rt::DsList()));
  EXPECT_THROW(rt::ds_list_size(rt::DsList()), rt::Error);
}

// The add_map and add_list calls hand the child over to its parent, while a plain set stores only
// a reference. Destroying the parent must therefore reach in_list, two levels down through
// owned_list, but leave referenced alone for the test to destroy.
TEST(Containers, OwnedChildrenGoWithTheirParent) {
  rt::DsMap parent = rt::ds_map_create();
  rt::DsMap owned = rt::ds_map_create();
  rt::DsMap referenced = rt::ds_map_create();
  rt::DsList owned_list = rt::ds_list_create();
  rt::DsMap in_list = rt::ds_map_create();
  rt::ds_list_add_map(owned_list, in_list);
  rt::ds_map_add_map(parent, "owned", owned);
  rt::ds_map_add_list(parent, "list", owned_list);
  rt::ds_map_set(parent, "ref", referenced);
  rt::ds_map_add_map(parent, "self", parent);  // a cycle must not loop
  rt::ds_map_destroy(parent);
  EXPECT_FALSE(rt::ds_exists(owned));
  EXPECT_FALSE(rt::ds_exists(owned_list));
  EXPECT_FALSE(rt::ds_exists(in_list));
  EXPECT_TRUE(rt::ds_exists(referenced));
  rt::ds_map_destroy(referenced);
}

TEST(Lists, Operations) {
  rt::DsList l = rt::ds_list_create();
  rt::ds_list_add(l, 3, "b", 1);
  // The list is now a, 3, b, 1, which puts the number 1 at index 3.
  rt::ds_list_insert(l, 0, "a");
  EXPECT_EQ(rt::ds_list_size(l), 4);
  EXPECT_EQ(rt::ds_list_find_value(l, 0), rt::Value("a"));
  EXPECT_TRUE(rt::is_undefined(rt::ds_list_find_value(l, 4)));
  EXPECT_TRUE(rt::is_undefined(rt::ds_list_find_value(l, -1)));
  EXPECT_EQ(rt::ds_list_find_index(l, 1), 3);
  EXPECT_EQ(rt::ds_list_find_index(l, "zz"), -1);
  rt::ds_list_delete(l, 1);
  rt::ds_list_delete(l, 99);  // outside: nothing
  EXPECT_EQ(rt::ds_list_size(l), 3);
  // The list holds a, b, 1 at this point. Writing index 5 fills 3 and 4 with zeros and brings the
  // size to 6.
  rt::ds_list_set(l, 5, "far");  // extends with zeros
  EXPECT_EQ(rt::ds_list_find_value(l, 4), rt::Value(0));
  // An ascending sort puts numbers before text.
  rt::ds_list_sort(l, true);
  std::vector<rt::Value> got;
  for (int64_t i = 0; i < rt::ds_list_size(l); ++i) got.push_back(rt::ds_list_find_value(l, i));
  EXPECT_EQ(got, (std::vector<rt::Value>{0, 0, 1, "a", "b", "far"}));
  rt::DsList c = rt::ds_list_create();
  rt::ds_list_copy(c, l);
  // Clearing the source after the copy shows that the copy keeps its own six elements.
  rt::ds_list_clear(l);
  EXPECT_TRUE(rt::ds_list_empty(l));
  EXPECT_EQ(rt::ds_list_size(c), 6);
  rt::ds_list_shuffle(c);
  EXPECT_EQ(rt::ds_list_size(c), 6);
  // Inserting past the end raises, unlike set, which extends the list, and delete, which ignores
  // the index.
  EXPECT_THROW(rt::ds_list_insert(c, 9, 1), rt::Error);
  rt::ds_list_destroy(l);
  rt::ds_list_destroy(c);
}

TEST(Grids, CellsAddAndResize) {
  rt::DsGrid g = rt::ds_grid_create(3, 2);
  EXPECT_EQ(rt::ds_grid_get(g, 2, 1), rt::Value(0));  // zero-filled
  rt::ds_grid_add(g, 2, 1, 5);
  rt::ds_grid_add(g, 2, 1, 2.5);
  EXPECT_EQ(rt::ds_grid_get(g, 2, 1), rt::Value(7.5));
  // With width 3 the last column is 2. Reading outside gives undefined, but writing outside
  // raises.
  EXPECT_TRUE(rt::is_undefined(rt::ds_grid_get(g, 3, 0)));
  EXPECT_THROW(rt::ds_grid_set(g, 0, 2, 1), rt::Error);
  rt::ds_grid_set(g, 0, 0, "t");
  // Adding text to text joins it; adding a number to a text cell raises.
  rt::ds_grid_add(g, 0, 0, "u");
  EXPECT_EQ(rt::ds_grid_get(g, 0, 0), rt::Value("tu"));
  EXPECT_THROW(rt::ds_grid_add(g, 0, 0, 1), rt::Error);
  // Going from 3 by 2 to 4 by 1 keeps the cells that fit both sizes, drops the second row and
  // fills the new column with zeros.
  rt::ds_grid_resize(g, 4, 1);
  EXPECT_EQ(rt::ds_grid_width(g), 4);
  EXPECT_EQ(rt::ds_grid_height(g), 1);
  EXPECT_EQ(rt::ds_grid_get(g, 0, 0), rt::Value("tu"));
  EXPECT_EQ(rt::ds_grid_get(g, 3, 0), rt::Value(0));
  EXPECT_THROW(rt::ds_grid_create(-1, 2), rt::Error);
  rt::ds_grid_destroy(g);
}

TEST(Priorities, MinMaxAndTies) {
  rt::DsPriority p = rt::ds_priority_create();
  rt::ds_priority_add(p, "b", 2);
  rt::ds_priority_add(p, "a", 1);
  rt::ds_priority_add(p, "a2", 1);
  rt::ds_priority_add(p, "c", 3);
  EXPECT_EQ(rt::ds_priority_find_max(p), rt::Value("c"));
  // "a" and "a2" share priority 1, and the one added first leaves first.
  EXPECT_EQ(rt::ds_priority_delete_min(p), rt::Value("a"));
  EXPECT_EQ(rt::ds_priority_delete_min(p), rt::Value("a2"));
  EXPECT_EQ(rt::ds_priority_find_priority(p, "b"), rt::Value(2));
  rt::ds_priority_delete_value(p, "b");
  EXPECT_EQ(rt::ds_priority_size(p), 1);
  rt::ds_priority_clear(p);
  // Taking from an empty queue answers undefined instead of raising.
  EXPECT_TRUE(rt::is_undefined(rt::ds_priority_delete_max(p)));
  rt::ds_priority_destroy(p);
}

TEST(Arrays, Helpers) {
  auto a = rt::array_create<rt::Value>(2, 0);
  rt::array_push(a, rt::Value("z"), rt::Value(-1));
  EXPECT_EQ(rt::array_length(a), 4);
  rt::array_sort(a, true);
  EXPECT_EQ(a, (rt::Array{-1, 0, 0, "z"}));
  rt::array_sort(a, false);
  EXPECT_EQ(a, (rt::Array{"z", 0, 0, -1}));
  // The count runs past the end and is cut to the three elements left after index 1.
  rt::array_delete(a, 1, 10);
  EXPECT_EQ(a, (rt::Array{"z"}));
  // Growing an array fills it with undefined, where a list extended by set gets zeros.
  rt::array_resize(a, 3);
  EXPECT_TRUE(rt::is_undefined(a[2]));

  // A comparator: negative keeps x first; equal elements keep their order.
  std::vector<std::pair<int, char>> v{{2, 'a'}, {1, 'b'}, {2, 'c'}, {0, 'd'}};
  rt::array_sort(v, [](const auto& x, const auto& y) { return double(x.first - y.first); });
  EXPECT_EQ(v, (std::vector<std::pair<int, char>>{{0, 'd'}, {1, 'b'}, {2, 'a'}, {2, 'c'}}));
}

}  // namespace
