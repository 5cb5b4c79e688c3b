// Back-stitch segments: extraction, drawing, the hit test and its info box.
#include <array>
#include <cstring>
#include <random>

#include "api/backstitch.h"
#include "build/project_pending.hpp"
#include "build/view/segments.hpp"
#include "ext/backstitch.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_view.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

using Record = std::array<int32_t, 5>;

// A stand-in for the extension's extraction: writes `records` or fails.
struct FakeExtraction {
  // The state is static because run is bound as a plain function pointer and has no object to read
  // it from. It outlasts a test, so each case sets the three fields before it extracts.
  static inline std::vector<Record> records;
  static inline bool fail = false;
  static inline int calls = 0;
  // Reads the capacity and the output address from the parameter block, writes the records there
  // and stores the number written back in the block. A failure returns -1 before the block is
  // read, though the call is still counted.
  static double run(void* block) {
    ++calls;
    if (fail) return -1;
    auto* p = static_cast<uint8_t*>(block);
    int32_t capacity;
    uint64_t out;
    std::memcpy(&capacity, p + TAVRIN_BS_EXTRACT_MAX_SEGMENTS, 4);
    std::memcpy(&out, p + TAVRIN_BS_EXTRACT_SEGMENTS, 8);
    // The written count is cut to the capacity, so the caller's buffer can't be overrun, while the
    // return value remains the full number of records.
    const auto n = static_cast<int32_t>(std::min<size_t>(records.size(), static_cast<size_t>(capacity)));
    for (int32_t i = 0; i < n; ++i)
      std::memcpy(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(out)) + 20 * i, records[i].data(), 20);
    std::memcpy(p + TAVRIN_BS_EXTRACT_SEGMENT_COUNT, &n, 4);
    return static_cast<double>(records.size());
  }
};

class Segments : public BuildViewTest {
 protected:
  void SetUp() override {
    BuildViewTest::SetUp();
    make_chart(10, 10, 3);
    target = rt::surface_create(64, 64);
  }
  // The bound function and the recorder switch are global, so they are undone here; otherwise a
  // later test would call the fake or go on recording.
  void TearDown() override {
    ext_extract_back_stitch_segments.bind(nullptr);
    rt::gfx::recorder_set_enabled(false);
    BuildViewTest::TearDown();
  }
  // Fills the tab's list directly, without an extraction. Records lie back to back, 20 bytes each:
  // x1, y1, x2, y2 in half stitches and then the colour word. The count is stored apart from the
  // buffer, and both have to be set together.
  void set_segments(const std::vector<Record>& list) {
    const rt::Buffer b = zeros(static_cast<int64_t>(list.size()) * 20);
    for (size_t i = 0; i < list.size(); ++i) std::memcpy(static_cast<uint8_t*>(rt::buffer_get_address(b)) + 20 * i, list[i].data(), 20);
    tab().buffBuildBackStitchSegments = b;
    tab().buildBackStitchSegmentCount = static_cast<double>(list.size());
  }
  // The drawing calls of one segment drawing.
  std::vector<rt::gfx::DrawCall> draw(double cell, double width, double colour, double alpha, ClipRect clip = {}) {
    rt::surface_set_target(target);
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    build_draw_back_stitch_segments(control.build[control.projectState.tabIndex], 0, 0, cell, width, colour,
                                    alpha, clip);
    std::vector<rt::gfx::DrawCall> out = rt::gfx::recorder_calls();
    rt::gfx::recorder_set_enabled(false);
    rt::surface_reset_target();
    return out;
  }
  static int count(const std::vector<rt::gfx::DrawCall>& calls, const std::string& name) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.name == name; }));
  }
  rt::Surface target;
};

TEST_F(Segments, ListCapacity) {
  struct Case {
    int64_t w, h, capacity;
  };
  // The expected values fit 2 * (w / 4 + 1) * (h / 4 + 1) with whole-number division: 80 gives 2 *
  // 21 * 21 = 882 and 10 x 8 gives 2 * 3 * 3. For 2400 this would be 722402, and the list stops at
  // 262144.
  const Case cases[] = {{80, 80, 882}, {800, 800, 80802}, {2400, 2400, 262144}, {10, 8, 2 * 3 * 3}};
  for (const Case& k : cases) EXPECT_EQ(back_stitch_segment_capacity(k.w, k.h), k.capacity) << k.w;
}

// The bound and fail fields steer the fake; calls, list and count are what is expected of it. A
// picture without segments still gets a list, with count 0, whereas a failed extraction gets none.
// An unbound function, a picture one byte short of w * h * 4 or a zero width has to be caught
// before the extension is called.
TEST_F(Segments, Extraction) {
  struct Case {
    const char* name;
    int w, h;
    int64_t bytes;
    bool bound, fail;
    std::vector<Record> records;
    bool calls, list;
    double count;
  };
  const std::vector<Record> two = {{{0, 0, 4, 0, static_cast<int32_t>(0xFF0000FFu)}}, {{2, 2, 2, 6, 0x00FF00}}};
  const Case cases[] = {
      {"found", 80, 80, 80 * 80 * 4, true, false, two, true, true, 2},
      {"none found", 80, 80, 80 * 80 * 4, true, false, {}, true, true, 0},
      {"failed", 80, 80, 80 * 80 * 4, true, true, two, true, false, 0},
      {"unbound", 80, 80, 80 * 80 * 4, false, false, two, false, false, 0},
      {"short picture", 80, 80, 80 * 80 * 4 - 1, true, false, two, false, false, 0},
      {"zero width", 0, 80, 80 * 80 * 4, true, false, two, false, false, 0},
  };
  for (const Case& k : cases) {
    BuildTab& t = tab();
    // The list and count of the previous case are dropped first, or a case that should give no
    // list would find the old one.
    t.buffBuildBackStitchSegments.reset();
    t.buildBackStitchSegmentCount = 0;
    t.buffBuildBackStitch = zeros(k.bytes);
    t.buildBackStitchWidth = k.w;
    t.buildBackStitchHeight = k.h;
    FakeExtraction::records = k.records;
    FakeExtraction::fail = k.fail;
    FakeExtraction::calls = 0;
    ext_extract_back_stitch_segments.bind(k.bound ? &FakeExtraction::run : nullptr);
    build_extract_back_stitch_segments(control.build[control.projectState.tabIndex]);
    EXPECT_EQ(FakeExtraction::calls > 0, k.calls) << k.name;
    EXPECT_EQ(rt::buffer_exists(t.buffBuildBackStitchSegments), k.list) << k.name;
    EXPECT_EQ(t.buildBackStitchSegmentCount, k.count) << k.name;
    if (k.list) {
      // The buffer keeps room for the full capacity of 882 records, 17640 bytes, however few were
      // found.
      EXPECT_EQ(rt::buffer_get_size(t.buffBuildBackStitchSegments), 882 * 20) << k.name;
    }
  }
}

TEST_F(Segments, DrawingWidthsEndsColoursAndAlpha) {
  set_segments({{{0, 0, 4, 0, static_cast<int32_t>(0xFF0000FFu)}}, {{2, 2, 2, 6, 0x00FF00}}});
  // An alpha unlike both the one drawn with and the one left behind shows what the drawing does to
  // it: the calls carry 0.5, and afterwards the alpha is 1, not the earlier 0.3.
  rt::draw_set_alpha(0.3);
  // Colour -1 means each record's own colour; another value, such as 255 below, replaces the
  // colour of every segment.
  auto thin = draw(8, 2.5, -1, 0.5);
  EXPECT_EQ(count(thin, "draw_line_width_colour"), 2);
  EXPECT_EQ(count(thin, "draw_circle_colour"), 0);
  EXPECT_EQ(thin[0].alpha, 0.5);
  EXPECT_EQ(thin[0].args[5], 0x0000FF);  // the colour word's low 24 bits
  EXPECT_EQ(thin[0].args[2], 16);        // 4 half stitches of 4 pixels
  EXPECT_EQ(rt::draw_get_alpha(), 1);
  auto wide = draw(8, 3, 255, 1);
  // From width 3 on each segment gets a disc at both ends, so two segments give four, with a
  // radius of half the width, 3 / 2 = 1.5. At 2.5 there are none.
  EXPECT_EQ(count(wide, "draw_circle_colour"), 4);
  for (const auto& c : wide) {
    // The colour is argument 3 of a disc call but argument 5 of a line call.
    EXPECT_EQ(c.args[c.name == "draw_circle_colour" ? 3 : 5], 255);
    if (c.name == "draw_circle_colour") {
      EXPECT_EQ(c.args[2], 1.5);
    }
  }
  // No segments: nothing drawn, the alpha untouched.
  tab().buildBackStitchSegmentCount = 0;
  rt::draw_set_alpha(0.3);
  EXPECT_TRUE(draw(8, 3, -1, 0.5).empty());
  EXPECT_NEAR(rt::draw_get_alpha(), 0.3, 1e-9);
}

TEST_F(Segments, DrawingCutsToTheRectangle) {
  // Across the left edge, through both edges, inside, above, on the top edge.
  set_segments({{{0, 4, 8, 4, 1}}, {{0, 6, 20, 6, 2}}, {{6, 6, 8, 8, 3}}, {{4, 0, 8, 0, 4}}, {{4, 2, 8, 2, 5}}});
  const ClipRect clip{10, 8, 40, 40};  // pixels; a half stitch is 4 pixels
  const auto calls = draw(8, 4, -1, 1, clip);
  std::vector<std::vector<double>> lines, discs;
  for (const auto& c : calls) (c.name == "draw_line_width_colour" ? lines : discs).push_back(c.args);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0][0], 10);  // starts at the left edge
  EXPECT_EQ(lines[0][2], 32);
  EXPECT_EQ(lines[1][0], 10);
  EXPECT_EQ(lines[1][2], 40);
  EXPECT_EQ(lines[3][1], 8);  // on the top edge
  // Discs: the first's own end, both ends of the inside one, both of the edge one.
  EXPECT_EQ(discs.size(), 5u);
}

TEST_F(Segments, HitTolerance) {
  set_segments({{{0, 4, 8, 4, 0x123456}}});  // y = 16 at 8 pixels per stitch
  struct Case {
    double width, tolerance;
  };
  // The tolerance is half the width plus 2, but at least 5: width 4 gives 4 and is raised to 5,
  // width 8 gives 6, width 12 gives 8. A pointer at exactly that distance still hits, and 0.01
  // further misses.
  for (const Case& k : {Case{1, 5}, Case{4, 5}, Case{8, 6}, Case{12, 8}}) {
    EXPECT_TRUE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 10, 16 + k.tolerance,
                                          0, 0, 8, k.width))
        << k.width;
    EXPECT_FALSE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 10,
                                           16 + k.tolerance + 0.01, 0, 0, 8, k.width))
        << k.width;
  }
  // Beyond the end, in line: measured to the end point.
  EXPECT_TRUE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 37, 16, 0, 0, 8, 1));
  EXPECT_FALSE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 37.5, 16, 0, 0, 8, 1));
  const auto hit =
      build_find_back_stitch_at(control.build[control.projectState.tabIndex], 10, 17, 0, 0, 8, 1);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->colour, 0x123456u);
  EXPECT_TRUE(hit->ownStart && hit->ownEnd);
}

TEST_F(Segments, HitTieClipAndMissingList) {
  // The first two records are equal but for their colour, which tells them apart in the result.
  // The third has no length and sits at 12, 12, so the pointer at 12, 13 is 1 away from it and 3
  // away from the lines at y = 16.
  set_segments({{{0, 4, 8, 4, 1}}, {{0, 4, 8, 4, 2}}, {{3, 3, 3, 3, 3}}});
  EXPECT_EQ(
      build_find_back_stitch_at(control.build[control.projectState.tabIndex], 10, 16, 0, 0, 8, 1)->colour,
      2u);  // the later of two equal
  EXPECT_EQ(
      build_find_back_stitch_at(control.build[control.projectState.tabIndex], 12, 13, 0, 0, 8, 1)->colour,
      3u);  // a point segment
  const ClipRect clip{8, 0, 24, 24};
  const auto cut =
      build_find_back_stitch_at(control.build[control.projectState.tabIndex], 20, 16, 0, 0, 8, 1, clip);
  ASSERT_TRUE(cut);
  // The hit returns the part inside the rectangle, 8 to 24 out of 0 to 32. Both own-end flags are
  // false as neither end is the segment's real one.
  EXPECT_EQ(cut->x1, 8);
  EXPECT_EQ(cut->x2, 24);
  EXPECT_FALSE(cut->ownStart || cut->ownEnd);
  EXPECT_FALSE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 4, 16, 0, 0, 8, 1,
                                         clip));  // pointer outside
  EXPECT_TRUE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 4, 16, 0, 0, 8, 1,
                                        ClipRect{0, 5, 0, 9}));  // right <= left: none
  // Only the buffer goes; the count still says 3, so the hit test has to check the list itself
  // before reading it.
  tab().buffBuildBackStitchSegments.reset();
  EXPECT_FALSE(build_find_back_stitch_at(control.build[control.projectState.tabIndex], 10, 16, 0, 0, 8, 1));
}

TEST_F(Segments, InfoBoxLookUpOrder) {
  BuildTab& t = tab();
  // The number in a title is the position in this list counted from 1, and the first match wins:
  // 0x222222 stands at positions 2 and 3 and is shown as "2.)".
  t.buildSymbolsToColors = {0x111111, 0x222222, 0x222222};
  t.mapBuildColorInfo[0x222222] = {"Tab red", "321", ""};
  t.mapBuildColorInfo[0x444444] = {"Unlisted", "444", ""};
  control.catalogue.mapAllColorsToInfo = rt::ds_map_create();
  auto add = [&](uint32_t colour, const char* descr, const char* dmc) {
    const rt::DsMap info = rt::ds_map_create();
    rt::ds_map_set(info, "descr", descr);
    rt::ds_map_set(info, "DMC", dmc);
    rt::ds_map_add_map(control.catalogue.mapAllColorsToInfo, static_cast<double>(colour), info);
  };
  // 0x222222 is also in the tab's own map, so this entry must lose to it. 0x111111 is in the
  // catalogue alone and falls through to it. A colour found in neither gets the plain title and an
  // empty text.
  add(0x222222, "Catalogue red", "999");
  add(0x111111, "Catalogue grey", "415");
  struct Case {
    uint32_t colour;
    const char *title, *text;
  };
  const Case cases[] = {
      {0x222222, "2.) Back stitch - Tab red", "DMC 321"},  // the tab's entry, the first symbol
      {0x111111, "1.) Back stitch - Catalogue grey", "DMC 415"},
      {0x444444, "Back stitch - Unlisted", "DMC 444"},  // no symbol of the colour
      {0x555555, "Back stitch", ""},
  };
  for (const Case& k : cases) {
    const BackStitchInfoText info = build_back_stitch_info_text(control.build[control.projectState.tabIndex],
                                                                control.catalogue, k.colour);
    EXPECT_EQ(info.title, k.title);
    EXPECT_EQ(info.text, k.text);
  }
}

// Drawing and the hit test visit only indexed candidates, with the output of
// a scan of every record.
TEST_F(Segments, IndexGivesTheFullScansResult) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coord(-20, 400), len(-12, 12);
  std::vector<Record> list;
  for (int i = 0; i < 3000; ++i) {
    const int x = coord(rng), y = coord(rng);
    // Each of these 3000 records carries its list index as its colour, which the hit test hands
    // back. Every seventh reaches 300 half stitches down, so it passes through regions far from
    // its start, and a zero length in both directions gives a point.
    list.push_back({{x, y, x + len(rng), y + (i % 7 == 0 ? 300 : len(rng)), i}});
  }
  // Its ends lie far outside the area of the others, yet it crosses the whole of it, so an index
  // that looked at end points alone would lose it.
  list.push_back({{-100000, 5, 100000, 5, 9999}});  // far ends
  set_segments(list);
  for (int probe = 0; probe < 200; ++probe) {
    const double mx = std::uniform_real_distribution<double>(-50, 900)(rng);
    const double my = std::uniform_real_distribution<double>(-50, 900)(rng);
    // The cell size alternates between 5.5 and 4 and the origin is fractional and partly negative,
    // so a probe has to be turned back into half stitches correctly before the index is searched.
    const double cell = probe % 2 ? 4 : 5.5, ox = -13.25, oy = 7.5;
    // The scan: the nearest within the tolerance, a later one on a tie.
    const double tol = 5;
    double best = tol * tol;
    int expected = -1;
    for (size_t i = 0; i < list.size(); ++i) {
      const double ax = ox + list[i][0] * cell / 2, ay = oy + list[i][1] * cell / 2;
      const double bx = ox + list[i][2] * cell / 2, by = oy + list[i][3] * cell / 2;
      const double ex = bx - ax, ey = by - ay, l = ex * ex + ey * ey;
      // u is the place on the segment nearest the pointer, clamped to 0 to 1 so that beyond an end
      // the distance is to the end point. A point segment would divide by zero, so it takes u = 0.
      const double u = l > 1e-5 ? std::clamp(((mx - ax) * ex + (my - ay) * ey) / l, 0.0, 1.0) : 0;
      const double dx = ax + u * ex - mx, dy = ay + u * ey - my, d = dx * dx + dy * dy;
      // The small margin lets a later record take over on a tie despite rounding, as the hit test
      // does.
      if (d <= best + 1e-5) {
        best = d;
        expected = static_cast<int>(i);
      }
    }
    const auto hit =
        build_find_back_stitch_at(control.build[control.projectState.tabIndex], mx, my, ox, oy, cell, 1);
    EXPECT_EQ(hit ? static_cast<int>(hit->colour) : -1, expected) << mx << "," << my;
  }
  // Drawing in view 1 (camera 0, 0, 900 x 600): the records a scan keeps.
  rt::camera_set_view_pos(rt::view_get_camera(1), 100, 80);
  const auto calls = draw(4, 1, -1, 1);
  std::vector<int> drawn, kept;
  for (const auto& c : calls) drawn.push_back(static_cast<int>(c.args[5]));
  for (size_t i = 0; i < list.size(); ++i) {
    const double x1 = list[i][0] * 2.0, x2 = list[i][2] * 2.0, y1 = list[i][1] * 2.0, y2 = list[i][3] * 2.0;
    // The view starts at 100, 80 and is widened by the line width of 1 on each side, giving 99 to
    // 1001 and 79 to 681. A half stitch is 2 pixels at cell size 4. Bounding boxes that only touch
    // the limit are kept.
    if (std::max(x1, x2) < 99 || std::min(x1, x2) > 1001 || std::max(y1, y2) < 79 || std::min(y1, y2) > 681) continue;
    kept.push_back(list[i][4] & 0xFFFFFF);
  }
  // The vectors are compared in order, so the index must also hand out its candidates in list
  // order, or overlapping lines would be painted differently.
  EXPECT_EQ(drawn, kept);
}

// A drawing with the numbers of one before it reuses that drawing's lines
// and their pixels: after every change of view, origin, cell size, width,
// colour, rectangle or list (and back), the lines drawn are the ones a scan
// of every record keeps, and over a background of its own each time the
// pixels are those of the lines drawn one call each.
TEST_F(Segments, RepeatedDrawingsFollowEveryChange) {
  std::mt19937 rng(8);
  // Dense enough for the pixels to be kept between drawings.
  std::uniform_int_distribution<int> coord(-20, 300), len(-12, 12);
  auto make = [&](int shift) {
    std::vector<Record> list;
    for (int i = 0; i < 4000; ++i) {
      const int x = coord(rng) + shift, y = coord(rng);
      list.push_back({{x, y, x + len(rng), y + len(rng), 0x010203 * (i % 50)}});
    }
    return list;
  };
  struct Step {
    double viewX, viewY, ox, oy, cell, width, colour;
    ClipRect clip;
  };
  // The base step; the others are copies that change one thing, except sized, which changes cell
  // size and width together.
  const Step a{100, 80, 0.3, 0.7, 4, 1, -1, {}};
  Step colour = a, moved = a, origin = a, sized = a, rect = a;
  colour.colour = 255;
  moved.viewX = 140;
  origin.ox = 5.3;
  sized.cell = 6;
  sized.width = 2;
  // With false as its last value the rectangle only selects lines: the expected ones below keep
  // their full length and aren't cut at its edges as in DrawingCutsToTheRectangle.
  rect.clip = {50.5, 60.5, 300.5, 200.5, false};
  // The second a repeats the first unchanged, the case for reuse. Later steps return to a after
  // other values, so lines or pixels kept from a step in between would show up as a difference.
  const Step steps[] = {a, a, colour, a, moved, origin, sized, rect, a, moved, a};
  constexpr int kW = 1060, kH = 700;  // view 1 at its furthest, and the widths
  const rt::Surface drawnAt = rt::surface_create(kW, kH), reference = rt::surface_create(kW, kH);
  const rt::Buffer backdrop = zeros(int64_t{kW} * kH * 4), picture = zeros(int64_t{kW} * kH * 4);
  // Both surfaces are read through the one picture buffer, so the pixels are copied into a vector
  // before the next read overwrites them.
  auto pixels_of = [&](rt::Surface s) {
    rt::buffer_get_surface(picture, s, 0);
    const auto* p = static_cast<const uint32_t*>(rt::buffer_get_address(picture));
    return std::vector<uint32_t>(p, p + int64_t{kW} * kH);
  };
  uint32_t seed = 1;
  // The first list ends on step a and the second begins with it, so at that point nothing but the
  // list has changed and a reuse that compares only the numbers would draw the old lines.
  for (const int shift : {0, 7}) {
    const std::vector<Record> list = make(shift);
    set_segments(list);
    for (size_t n = 0; n < std::size(steps); ++n) {
      const Step& k = steps[n];
      rt::camera_set_view_pos(rt::view_get_camera(1), k.viewX, k.viewY);
      rt::surface_set_target(target);
      rt::gfx::recorder_set_enabled(true);
      rt::gfx::recorder_clear();
      // This drawing goes to the small target and is there for its recorded calls. The same call
      // is made again below on the full-size surface, right after it and with equal numbers, so
      // that its pixels can come from reuse.
      build_draw_back_stitch_segments(control.build[control.projectState.tabIndex], k.ox, k.oy, k.cell,
                                      k.width, k.colour, 1, k.clip);
      std::vector<std::vector<double>> drawn, kept;
      // Argument 4 is left out; the ends and the colour are what is compared.
      for (const auto& c : rt::gfx::recorder_calls()) drawn.push_back({c.args[0], c.args[1], c.args[2], c.args[3], c.args[5]});
      rt::gfx::recorder_set_enabled(false);
      rt::surface_reset_target();
      // A rectangle whose right isn't beyond its left means none, and the limits are then the 900
      // x 600 view widened by the line width on each side.
      const bool clipped = k.clip.right > k.clip.left;
      const double left = clipped ? k.clip.left : k.viewX - k.width, top = clipped ? k.clip.top : k.viewY - k.width;
      const double right = clipped ? k.clip.right : k.viewX + 900 + k.width;
      const double bottom = clipped ? k.clip.bottom : k.viewY + 600 + k.width;
      for (const Record& r : list) {
        const double x1 = k.ox + r[0] * k.cell / 2, y1 = k.oy + r[1] * k.cell / 2;
        const double x2 = k.ox + r[2] * k.cell / 2, y2 = k.oy + r[3] * k.cell / 2;
        if (std::max(x1, x2) < left || std::min(x1, x2) > right || std::max(y1, y2) < top ||
            std::min(y1, y2) > bottom)
          continue;
        kept.push_back({x1, y1, x2, y2, k.colour == -1 ? static_cast<double>(r[4] & 0xFFFFFF) : k.colour});
      }
      EXPECT_EQ(drawn, kept) << "list " << shift << ", step " << n;
      // The pixels, over a new background.
      auto* b = static_cast<uint32_t*>(rt::buffer_get_address(backdrop));
      std::mt19937 shade(seed++);
      // The top byte is cut to 0 or 0x80 in every third pixel and is random in the rest, so the
      // lines are blended over many kinds of background. The seed rises with each step, so pixels
      // that carried an earlier background along would differ.
      for (int64_t p = 0; p < int64_t{kW} * kH; ++p) b[p] = shade() & (p % 3 ? 0xFFFFFFFFu : 0x80FFFFFFu);
      rt::buffer_set_surface(backdrop, drawnAt, 0);
      rt::buffer_set_surface(backdrop, reference, 0);
      rt::surface_set_target(drawnAt);
      build_draw_back_stitch_segments(control.build[control.projectState.tabIndex], k.ox, k.oy, k.cell,
                                      k.width, k.colour, 1, k.clip);
      rt::surface_reset_target();
      rt::surface_set_target(reference);
      // The reference draws the kept lines one by one in list order. The widths here are 1 and 2,
      // too thin for end discs, so lines alone are enough.
      for (const auto& l : kept)
        rt::draw_line_width_colour(l[0], l[1], l[2], l[3], k.width, rt::Colour(static_cast<uint32_t>(l[4])),
                                   rt::Colour(static_cast<uint32_t>(l[4])));
      rt::surface_reset_target();
      EXPECT_TRUE(pixels_of(drawnAt) == pixels_of(reference)) << "pixels, list " << shift << ", step " << n;
    }
  }
  rt::surface_free(drawnAt);
  rt::surface_free(reference);
}

}  // namespace
