/*
 * Checks when an Owned wrapper frees the runtime handle it holds, and when it must not. Each test
 * keeps a plain copy of the handle, which owns nothing, and asks the runtime whether the resource
 * still exists.
 */
#include "lib/owned.hpp"

#include <gtest/gtest.h>

#include <utility>

using namespace tavrin;

TEST(Owned, FreesItsHandleWhenDestroyedReplacedOrReset) {
  rt::DsList kept;
  {
    Owned<rt::DsList> a = rt::ds_list_create();
    kept = a;
    EXPECT_TRUE(rt::ds_exists(kept));
  }
  EXPECT_FALSE(rt::ds_exists(kept));  // destroyed with its owner

  Owned<rt::Buffer> b = rt::buffer_create(4, rt::buffer_fixed, 1);
  const rt::Buffer first = b;
  b = rt::buffer_create(4, rt::buffer_fixed, 1);
  EXPECT_FALSE(rt::buffer_exists(first));  // replaced
  EXPECT_TRUE(rt::buffer_exists(b));
  b = b.get();  // the same handle again stays
  EXPECT_TRUE(rt::buffer_exists(b));
  b.reset();
  EXPECT_TRUE(b.is_none());

  Owned<rt::DsMap> m = rt::ds_map_create();
  const rt::DsMap map = m;
  Owned<rt::DsMap> moved = std::move(m);
  EXPECT_TRUE(m.is_none());
  EXPECT_TRUE(rt::ds_exists(map));  // the move passed it on
  const rt::DsMap given = moved.release();
  EXPECT_TRUE(moved.is_none());
  EXPECT_TRUE(rt::ds_exists(given));
  // After release() no wrapper is responsible for the map, so the test destroys it itself.
  rt::ds_map_destroy(given);
}

TEST(Owned, AHandleFreedElsewhereIsNotFreedAgain) {
  Owned<rt::DsPriority> p = rt::ds_priority_create();
  // This frees the list behind the owner's back, so p still holds a dead handle when it is reset.
  rt::ds_priority_destroy(p);
  EXPECT_NO_THROW(p.reset());
}
