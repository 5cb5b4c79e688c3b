/*
 * Reads and writes view settings by property number and checks the outcome both through the same
 * numbered calls and through the rt camera and surface functions beneath them. The empty Instance
 * types only supply object names, against which depth on creation and lookup by name are checked.
 * The tests lean on the starting state that HeadlessGame provides, such as a camera of height 600
 * on view 1.
 */
#include <gtest/gtest.h>

#include "game_fixture.hpp"
#include "lib/views.hpp"
#include "rt/gfx_surface.hpp"

using namespace tavrin;

namespace {

struct Tab : rt::Instance {
  static constexpr const char* object_name = "o_tab";
};
struct Button : rt::Instance {
  static constexpr const char* object_name = "o_button";
};
struct MessageBox : rt::Instance {
  static constexpr const char* object_name = "o_messageBox";
};
struct Developer : rt::Instance {
  static constexpr const char* object_name = "o_developer";
};
struct Slider : rt::Instance {
  static constexpr const char* object_name = "o_sliderButton";
};

}  // namespace

using ViewProperties = HeadlessGame;

TEST_F(ViewProperties, EachPropertyReadsBackWhatWasWritten) {
  const int view = 2;
  struct Case {
    int property;
    double value;
  };
  // No two values are alike, so a write that landed on another property would be caught by the
  // read-backs below. Numbers 15 and 16 take camera and surface handles and have their own test.
  const Case cases[] = {{0, 12.5}, {1, -7},  {2, 320}, {3, 200}, {4, 15}, {5, 3}, {6, 4},
                        {7, 2},    {8, -2},  {9, 100005}, {10, 0}, {11, 10}, {12, 20}, {13, 640}, {14, 480}};
  for (const Case& c : cases) EXPECT_EQ(view_set(c.property, view, c.value), c.value) << "property " << c.property;
  EXPECT_EQ(view_get(0, view), 12.5);  // later writes kept the other coordinate
  EXPECT_EQ(view_get(2, view), 320);
  EXPECT_EQ(view_get(5, view), 3);
  EXPECT_EQ(view_get(7, view), 2);
  EXPECT_EQ(view_get(10, view), 0);
  EXPECT_FALSE(rt::view_get_visible(view));
}

TEST_F(ViewProperties, OneCoordinateWriteKeepsTheOther) {
  rt::camera_set_view_pos(rt::view_get_camera(1), 5, 6);
  view_set(0, 1, 50);
  EXPECT_EQ(rt::camera_get_view_y(rt::view_get_camera(1)), 6);
  view_set(2, 1, 111);
  EXPECT_EQ(rt::camera_get_view_height(rt::view_get_camera(1)), 600);
  // view_set_pp returns the old value, where view_set returns the new one; 6 is still there
  // because writing property 0 left y alone.
  EXPECT_EQ(view_set_pp(1, 1, 9), 6);  // the value before the write
  EXPECT_EQ(view_get(1, 1), 9);
}

TEST_F(ViewProperties, CameraAndSurfaceByHandleNumber) {
  rt::Camera other = rt::camera_create();
  rt::camera_set_view_size(other, 3, 4);
  EXPECT_EQ(view_set(15, 3, other.id), other.id);
  EXPECT_EQ(rt::view_get_camera(3), other);
  // Size properties are read through whichever camera is attached, so the height is now the 4
  // given to the new camera.
  EXPECT_EQ(view_get(3, 3), 4);
  rt::Surface s = rt::surface_create(8, 8);
  EXPECT_EQ(view_set(16, 3, s.id), s.id);
  EXPECT_EQ(rt::view_get_surface_id(3), s);
}

TEST_F(ViewProperties, PropertyNumbersOutside0To16) {
  double before = view_get(0, 1);
  // 2.5 must be refused rather than rounded to a neighbour, and 17 is the first number past the
  // last property.
  for (double property : {17.0, -1.0, 2.5, 100.0}) {
    EXPECT_EQ(view_get(property, 1), -1) << property;
    EXPECT_EQ(view_set(property, 1, 99), -1) << property;
  }
  EXPECT_EQ(view_get(0, 1), before);
  EXPECT_EQ(view_get(1.000001, 1), view_get(1, 1));  // within the number tolerance
}

TEST_F(ViewProperties, SetExtRecordsTheCameraPositionOfTheActiveTab) {
  control.projectState.tabIndex = 3;
  view_set_ext(control.project[control.projectState.tabIndex], 40, 70);
  EXPECT_EQ(control.project[3].lastViewXView, 40);
  EXPECT_EQ(control.project[3].lastViewYView, 70);
  // A tab other than the active one must stay untouched.
  EXPECT_EQ(control.project[0].lastViewXView, 0);
  EXPECT_EQ(view_get(0, 1), 40);
  EXPECT_EQ(view_get(1, 1), 70);
}

TEST_F(ViewProperties, InstancesAreCreatedAtTheirObjectsDepth) {
  struct Case {
    rt::Instance* instance;
    double depth;
  };
  const Case cases[] = {
      {instance_create<Tab>(1, 2), 0},         {instance_create<Button>(0, 0), -110},
      {instance_create<MessageBox>(0, 0), -100}, {instance_create<Developer>(0, 0), -500},
      {instance_create<Slider>(0, 0), -20},
  };
  for (const Case& c : cases) EXPECT_EQ(c.instance->depth, c.depth) << rt::object_get_name(c.instance->object_index());
  EXPECT_EQ(cases[0].instance->x, 1);
  EXPECT_EQ(cases[0].instance->y, 2);
  EXPECT_EQ(object_get_depth(-1), 0);
  // Unknown indices give 0, which is also Tab's real depth, so a depth of 0 does not tell whether
  // an object exists. Lookup by name reports a missing object as -1 instead.
  EXPECT_EQ(object_get_depth(100000), 0);
  EXPECT_EQ(object_find("o_button"), rt::object_index<Button>());
  EXPECT_EQ(object_find("o_nothing"), -1);
}
