// The rectangle editor: zone order (corner before edge before inside), the
// grabs' fixed corners, the move clamp and the crop pointer's rounding.
#include <gtest/gtest.h>

#include "image/tab/tools/rect_editor.hpp"

using namespace tavrin;

// With cell size 8, the left side is 100.25 + 2 * 8 = 116.25. The end cell counts in full, so the
// right side is 100.25 + (4 + 1) * 8 = 140.25 and the bottom is 50 + (3 + 1) * 8 = 82, although
// start and end row are both 3.
TEST(RectEditor, ScreenCornersCoverBothEndCells) {
  const RectScreen r = rect_screen_corners(2, 3, 4, 3, 8, 100.25, 50);
  EXPECT_EQ(r.x1, 116);  // 116.25 rounded
  EXPECT_EQ(r.y1, 74);
  EXPECT_EQ(r.x2, 140);
  EXPECT_EQ(r.y2, 82);
}

// Order decides wherever zones overlap: (105, 105) lies within the rectangle and also near its
// corner, and the corner wins. At (100, 169.9) the bottom left corner (100, 160) is 9.9 away and
// still grabs, while a distance of 10 does not. The edge band reaches 5 to both sides of the line;
// with edges off, x = 104 falls to the inside and x = 96 to the outside.
TEST(RectEditor, ZonesInOrderCornersThenEdgesThenInside) {
  const RectScreen r{100, 100, 200, 160};
  struct Case {
    double x, y;
    bool edges;
    RectZone zone;
    int cursor;
    double mirror;
  } cases[] = {
      {105, 105, true, RectZone::TopLeft, 13, -1},      // inside, but near the corner
      {192, 104, true, RectZone::TopRight, 13, 1},
      {206, 166, true, RectZone::BottomRight, 13, -1},  // outside, within 10
      {100, 169.9, true, RectZone::BottomLeft, 13, 1},
      {100, 170, true, RectZone::Outside, 7, 0},        // exactly 10 away: no corner
      {104, 130, true, RectZone::Left, 9, 0},
      {96, 130, true, RectZone::Left, 9, 0},
      {205, 130, true, RectZone::Right, 9, 0},
      {150, 95, true, RectZone::Top, 10, 0},
      {150, 165, true, RectZone::Bottom, 10, 0},
      {106, 130, true, RectZone::Inside, 11, 0},        // past the edge band
      {104, 130, false, RectZone::Inside, 11, 0},       // no edge zones
      {96, 130, false, RectZone::Outside, 7, 0},
      {150, 130, true, RectZone::Inside, 11, 0},
      {300, 300, true, RectZone::Outside, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const RectZone z = rect_zone(r, c.x, c.y, c.edges);
    EXPECT_EQ(z, c.zone);
    EXPECT_EQ(rect_zone_cursor(z), c.cursor);
    EXPECT_EQ(rect_zone_corner_mirror(z), c.mirror);
  }
}

// The origin is the corner that stays put while the pointer drags the other one. A fixed value of
// -1 leaves that axis free. Grabbing the left edge gives origin (6, 8) and fixedY 3, so the rows
// still span 3 to 8 while the column follows the pointer.
TEST(RectEditor, GrabsKeepTheOppositeCornerAndAnEdgeFixesTheOtherAxis) {
  // Rectangle cells (2, 3) .. (6, 8).
  struct Case {
    RectZone zone;
    RectGrab want;
  } cases[] = {
      {RectZone::TopLeft, {6, 8, -1, -1}},    {RectZone::TopRight, {2, 8, -1, -1}},
      {RectZone::BottomRight, {2, 3, -1, -1}}, {RectZone::BottomLeft, {6, 3, -1, -1}},
      {RectZone::Left, {6, 8, -1, 3}},         {RectZone::Right, {2, 3, -1, 8}},
      {RectZone::Top, {6, 8, 2, -1}},          {RectZone::Bottom, {2, 3, 6, -1}},
  };
  for (const Case& c : cases) {
    const RectGrab g = rect_zone_grab(c.zone, 2, 3, 6, 8);
    EXPECT_EQ(g.originX, c.want.originX);
    EXPECT_EQ(g.originY, c.want.originY);
    EXPECT_EQ(g.fixedX, c.want.fixedX);
    EXPECT_EQ(g.fixedY, c.want.fixedY);
  }
}

TEST(RectEditor, MoveClampsAtTheFarEdgeOnlyWhenAsked) {
  // A 3-wide rectangle (dist 2) on a 10-cell axis, grabbed 1 cell in.
  EXPECT_EQ(rect_move_start(5, 1, 2, 10, true), 4);
  // 12 - 1 = 11 would push the end to cell 13, so the start is held at 10 - 1 - 2 = 7.
  EXPECT_EQ(rect_move_start(12, 1, 2, 10, true), 7);  // ends on cell 9
  EXPECT_EQ(rect_move_start(0, 1, 2, 10, true), 0);
  // Without the clamp the plain difference comes back, even when it is negative or past the axis.
  EXPECT_EQ(rect_move_start(12, 1, 2, 10, false), 11);
  EXPECT_EQ(rect_move_start(0, 1, 2, 10, false), -1);
}

TEST(RectEditor, NearestGridLineRoundsHalvesAwayFromZero) {
  const double cases[][2] = {{5.6, 6}, {2.4, 2}, {2.5, 3}, {3.5, 4}, {0.5, 1}, {-0.5, -1}, {4, 4}};
  for (const auto& c : cases) EXPECT_EQ(round_half_away(c[0]), c[1]) << c[0];
}
