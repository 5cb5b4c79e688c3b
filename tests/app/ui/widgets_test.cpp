// Toasts, pills, the info box and the drawing aids, through the draw recorder.
#include <cmath>

#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"
#include "ui/pills.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"
#include "ui_fixture.hpp"

namespace tavrin::test {
namespace {

using Args = std::vector<double>;

// Sets up drawing tests that need no game data: a palette, and cameras made by hand for the two
// views that show toasts. The work area's camera sits at (100, 50) and is 400 x 300, so expected
// positions include that offset, and its centre is at x = 300.
class WidgetsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    set_colour_palette(c->schemes);
    for (int v : {kViewWorkArea, kViewInfoPage}) {
      rt::Camera cam = rt::camera_create();
      rt::view_set_camera(v, cam);
    }
    rt::camera_set_view_pos(rt::view_get_camera(kViewWorkArea), 100, 50);
    rt::camera_set_view_size(rt::view_get_camera(kViewWorkArea), 400, 300);
  }
  double role(int r) const { return palette_colour(c->schemes, c->settings, r); }
  // Runs the toast pass as the view's pass.
  void toast_pass(int view) {
    // The drawing has to happen between the begin and end of a pass, because the toast reacts to
    // which view is being drawn.
    rt::gfx::begin_view_pass(view);
    draw_toast_message(c->ui, c->schemes, c->settings);
    rt::gfx::end_pass();
  }
  // Ends the frame: the toast passes that follow belong to the next one.
  void next_frame() {
    // A toast counts down once a frame, so tests step here between passes that should count
    // separately. The recorder is cleared after the step and then holds only what the following
    // passes draw.
    rt::game_step(1);
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
  }
};

TEST_F(WidgetsTest, InfoBoxFitsItsWiderLineAndDoublesForASecondLine) {
  // The height is that of the first text, doubled when a second one is given. A single space
  // counts as a second text, giving 2 lines. "a#b" has two lines already, so with "c" the box is 4
  // lines high though the text fills three.
  struct Case {
    std::string first, second, widest;
    double lines;
  } cases[] = {
      {"Color: $FF0000", "", "Color: $FF0000", 1},
      {"x", "DMC: 310 and more", "DMC: 310 and more", 2},
      {"x", " ", "x", 2},
      {"a#b", "c", "a", 4},
  };
  for (const Case& k : cases) {
    rt::gfx::recorder_clear();
    draw_info_box(c->schemes, c->settings, 20, 30, k.first, k.second);
    const auto boxes = drawn("draw_roundrect_colour_ext");
    ASSERT_EQ(boxes.size(), 2u);
    // The expected width is the larger of the named line and the joined text, so a row need not
    // name the widest line exactly.
    const double w = rt::string_width(k.widest) > rt::string_width(rt::string_hash_to_newline(k.first + "#" + k.second))
                         ? rt::string_width(k.widest)
                         : rt::string_width(rt::string_hash_to_newline(k.first + "#" + k.second));
    const double h = rt::string_height("x") * k.lines;
    // Two rectangles share the same bounds, 5 pixels outside the text on each side: first the
    // fill, then the black outline, told apart by the last argument.
    EXPECT_EQ(boxes[0].args, (Args{15, 25, 20 + w + 5, 30 + h + 5, 10, 10, role(21), role(21), 0})) << k.first;
    EXPECT_EQ(boxes[1].args, (Args{15, 25, 20 + w + 5, 30 + h + 5, 10, 10, 0, 0, 1}));
    const auto text = drawn("draw_text_colour");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, rt::string_hash_to_newline(k.first + "#" + k.second));
    EXPECT_EQ(text[0].args[2], role(3));
  }
  // Makes sure that the second row really has a wider second line; otherwise it would not test the
  // width.
  EXPECT_GT(rt::string_width("DMC: 310 and more"), rt::string_width("x"));
}

TEST_F(WidgetsTest, ToastSlidesInStaysAndLapses) {
  display_toast_message(c->ui, "Image copied", 15);
  std::vector<double> ys;
  for (int i = 0; i < 15; ++i) {
    next_frame();
    toast_pass(kViewWorkArea);
    const auto text = drawn("draw_text_colour");
    ASSERT_EQ(text.size(), 1u);
    // Takes off the camera's y of 50, so the list holds positions relative to the top of the view.
    ys.push_back(text[0].args[1] - 50);
    const double w = rt::string_width("Image copied");
    // The text is centred on the view, 100 + 400 / 2 less half its width, and floored to a whole
    // pixel.
    EXPECT_EQ(text[0].args[0], std::floor(100 + 200 - w / 2));
  }
  // Each frame draws first and then moves by 2, so the first position is -20. Steps of 2 from
  // there pass over the resting place: 4, then 6, then back to 5.
  EXPECT_EQ(ys, (std::vector<double>{-20, -18, -16, -14, -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 5}));
  // The timer has run out, but the toast is not reset until a later pass finds it at 0.
  EXPECT_EQ(c->ui.toastTimer, 0);
  // A second toast keeps the position.
  display_toast_message(c->ui, "All colors converted to DMC colors", 2);
  next_frame();
  toast_pass(kViewWorkArea);
  EXPECT_EQ(drawn("draw_text_colour").at(0).args[1] - 50, 5);
  next_frame();
  toast_pass(kViewWorkArea);
  EXPECT_EQ(c->ui.toastTimer, 0);
  next_frame();
  toast_pass(kViewTopPanel);  // any view resets an expired toast
  EXPECT_TRUE(drawn("draw_text_colour").empty());
  EXPECT_EQ(c->ui.toastTimer, -1);
  EXPECT_EQ(c->ui.toastMessageY, -20);
}

TEST_F(WidgetsTest, ToastCountsFramesThatDrawTheWorkAreaOrInformationPage) {
  display_toast_message(c->ui, "x", 10);
  next_frame();
  toast_pass(kViewTopPanel);
  toast_pass(kViewLeftPane);
  toast_pass(kViewSettingsPage);
  // None of these three views counts a frame for the toast, so the timer still holds its first
  // value.
  EXPECT_EQ(c->ui.toastTimer, 10);
  // Both views in one frame: drawn in each, counted once.
  toast_pass(kViewWorkArea);
  toast_pass(kViewInfoPage);
  // The second pass draws the toast too but leaves the count alone: the timer goes from 10 to 9
  // and y from -20 to -18, one step for both.
  EXPECT_EQ(drawn("draw_text_colour").size(), 2u);
  EXPECT_EQ(c->ui.toastTimer, 9);
  EXPECT_EQ(c->ui.toastMessageY, -18);
  next_frame();
  toast_pass(kViewInfoPage);
  EXPECT_EQ(c->ui.toastTimer, 8);
  EXPECT_EQ(c->ui.toastMessageY, -16);

  // A duration of 0 is an expired toast from the start: the first pass draws nothing and resets
  // it.
  display_toast_message(c->ui, "gone", 0);
  next_frame();
  toast_pass(kViewWorkArea);
  EXPECT_TRUE(drawn("draw_text_colour").empty());
  EXPECT_EQ(c->ui.toastTimer, -1);
  EXPECT_EQ(c->ui.toastMessageY, -20);

  // Wider than the view: past both sides equally.
  const std::string wide(200, 'W');
  display_toast_message(c->ui, wide, 5);
  next_frame();
  toast_pass(kViewWorkArea);
  // The view runs from 100 to 500. The overhang is 100 - x on the left and x + width - 500 on the
  // right, and the floored x may make them differ by up to a pixel.
  const double x = drawn("draw_text_colour").at(0).args[0];
  EXPECT_LT(x, 100);
  EXPECT_NEAR((100 - x) - (x + rt::string_width(wide) - 500), 0, 1);
}

struct PillCase {
  const char* name;
  double margin;
  double want_left, want_top, want_right_extra, want_bottom_extra;
};

TEST_F(WidgetsTest, PillGeometryFollowsTheMargin) {
  c->projectState.tabIndex = 0;
  const double w = rt::string_width("Apply"), h = rt::string_height("Apply");
  // The two margins separate the forms. The tab toggle keeps a corner of 15 at both, the global
  // toggle has 15 at margin 10 and 10 at margin 4, and the cycle pill stays at 10.
  for (double p : {10.0, 4.0}) {
    rt::gfx::recorder_clear();
    draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 0, 0, 50, 60, "Apply", "Apply", p, false);
    const auto fill = drawn("draw_roundrect_colour_ext").at(0);
    // The fill lies a pixel inside the margin at the left, top and right, and 4 inside at the
    // bottom. With margin 10 it starts at (41, 51); with margin 4 at (47, 57).
    EXPECT_EQ(fill.args, (Args{50 - p + 1, 60 - p + 1, 50 + w + p - 1, 60 + h + p - 4, 15, 15, role(4), role(4), 0}));
    rt::gfx::recorder_clear();
    draw_gms2_toggle_global_button(c->schemes, c->settings, 0, 50, 60, "Manage Stash", "Manage Stash", p, false);
    EXPECT_EQ(drawn("draw_roundrect_colour_ext").at(0).args[4], p == 10 ? 15 : 10);
    rt::gfx::recorder_clear();
    draw_gms2_cycle_3_global_button(c->schemes, c->settings, 2, 50, 60, "Index", "Stitch Count", "Color", p, true, false);
    EXPECT_EQ(drawn("draw_roundrect_colour_ext").at(0).args[4], 10);
  }
}

TEST_F(WidgetsTest, PillAlphasUnderAFadedPanel) {
  c->projectState.tabIndex = 0;
  program().cursorInWindow = kViewWorkArea;
  rt::headless::mouse_move(60, 65);
  rt::game_step(1);
  rt::gfx::recorder_set_enabled(true);
  // The tab toggle scales the alpha it finds: at 0.5 its shade is 0.5 * 0.75 = 0.375 and its
  // disabled form 0.25, and it leaves 0.5 behind. The global toggle and the cycle pill ignore it,
  // draw from 1 and leave 1.
  struct Case {
    const char* name;
    int op;
    bool disabled;
    Args want;  // fill, shade (-1 none), label alpha, alpha after
    bool hover;
  } cases[] = {
      {"toggle", 0, false, {0.5, 0.375, 0.5, 0.5}, true},
      {"toggle disabled", 0, true, {0.25, -1, 0.25, 0.5}, false},
      {"global", 1, false, {1, 0.8, 1, 1}, true},
      {"global disabled", 1, true, {0.5, -1, 0.5, 1}, false},
      {"cycle", 2, false, {1, 0.75, 1, 1}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Set again for each case, because some of the pills leave the alpha at 1.
    rt::draw_set_alpha(0.5);
    rt::gfx::recorder_clear();
    bool hover = false;
    if (k.op == 0) hover = draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 0, 1, 55, 60, "Line", "Pencil", 10, k.disabled);
    if (k.op == 1) hover = draw_gms2_toggle_global_button(c->schemes, c->settings, 4, 55, 60, "Cream", "Teal", 10, k.disabled);
    if (k.op == 2) hover = draw_gms2_cycle_3_global_button(c->schemes, c->settings, 2, 55, 60, "Index", "Count", "Color", 10, true, k.disabled);
    EXPECT_EQ(hover, k.hover);
    const auto rects = drawn("draw_roundrect_colour_ext");
    // A second rectangle, the black shade, is drawn only under the pointer, so a disabled pill has
    // just its fill.
    ASSERT_EQ(rects.size(), k.want[1] < 0 ? 1u : 2u);
    EXPECT_DOUBLE_EQ(rects[0].alpha, k.want[0]);
    if (k.want[1] >= 0) {
      EXPECT_DOUBLE_EQ(rects[1].alpha, k.want[1]);
      EXPECT_EQ(rects[1].args[6], 0);
    }
    const auto text = drawn("draw_text_colour").at(0);
    EXPECT_DOUBLE_EQ(text.args.back(), k.want[2]);
    // The label turns white under the pointer; otherwise it takes its palette colour, also when
    // disabled.
    EXPECT_EQ(text.args[2], k.hover ? 0xFFFFFF : role(3));
    EXPECT_DOUBLE_EQ(rt::draw_get_alpha(), k.want[3]);
  }
  rt::draw_set_alpha(1);
}

TEST_F(WidgetsTest, PillHoversOnlyOverTheWorkAreaOrOnTheSettingsPage) {
  c->projectState.tabIndex = 0;
  rt::headless::mouse_move(60, 65);
  rt::game_step(1);
  rt::gfx::recorder_set_enabled(true);
  // The pointer stays over the pill in these calls; only cursorInWindow differs, so it alone
  // decides the result.
  for (double region : {0.0, 2.0}) {
    program().cursorInWindow = region;
    EXPECT_FALSE(draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 0, 1, 55, 60, "Line", "Pencil", 10, false));
  }
  program().cursorInWindow = 1;
  EXPECT_TRUE(draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 0, 1, 55, 60, "Line", "Pencil", 10, false));
  // The region is the right one here, but the pill is far from the pointer, so both conditions are
  // needed.
  EXPECT_FALSE(draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 0, 1, 5000, 60, "Line", "Pencil", 10, false));
}

TEST_F(WidgetsTest, PillLabelsAndNotAvailable) {
  // Records one pill and returns the text it drew. The cases pass their drawing as functions, so
  // each runs only after the recorder has been cleared.
  auto label = [&](auto draw) {
    rt::gfx::recorder_clear();
    draw();
    return drawn("draw_text_colour").at(0).text;
  };
  c->projectState.tabIndex = 1;
  // One state of 1, one of -1, and the rest as they start: the cases below cover the second label,
  // "N/A" and the first label.
  c->ui[1].GMS2ButtonState[1][4] = 1;
  c->ui[1].GMS2ButtonState[1][5] = -1;
  c->schemes.GMS2GlobalButtonState[2] = 1;
  // A cycle pill has three labels, for states 0 to 2, so 7 has none and shows "N/A".
  c->schemes.GMS2GlobalButtonState[3] = 7;
  struct Case {
    const char* name;
    std::function<void()> draw;
    const char* want;
  } cases[] = {
      {"on", [&] { draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 1, 4, 0, 0, "Page 1", "Page 2", 10, false); }, "Page 2"},
      {"off", [&] { draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 1, 3, 0, 0, "Hide", "Show", 10, false); }, "Hide"},
      {"stored -1", [&] { draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 1, 5, 0, 0, "Hide", "Show", 10, false); }, "N/A"},
      {"row outside", [&] { draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 2, 1, 0, 0, "a", "b", 10, false); }, "N/A"},
      {"number outside", [&] { draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 1, 99, 0, 0, "a", "b", 10, false); }, "N/A"},
      {"no tab", [&] { c->projectState.tabIndex = -1; draw_gms2_toggle_button(c->schemes, c->settings, pill_tab(c->ui, c->projectState.tabIndex), 1, 1, 0, 0, "a", "b", 4, false); c->projectState.tabIndex = 1; }, "N/A"},
      {"cycle state 1", [&] { draw_gms2_cycle_3_global_button(c->schemes, c->settings, 2, 0, 0, "Index", "Count", "Color", 4, true, false); }, "Count"},
      {"cycle disabled without flag", [&] { draw_gms2_cycle_3_global_button(c->schemes, c->settings, 2, 0, 0, "Index", "Count", "Color", 4, false, true); }, "Count"},
      {"cycle disabled with flag", [&] { draw_gms2_cycle_3_global_button(c->schemes, c->settings, 2, 0, 0, "Index", "Count", "Color", 4, true, true); }, "N/A"},
      {"cycle state out of range", [&] { draw_gms2_cycle_3_global_button(c->schemes, c->settings, 3, 0, 0, "Index", "Count", "Color", 4, false, false); }, "N/A"},
      {"global number outside", [&] { draw_gms2_toggle_global_button(c->schemes, c->settings, 40, 0, 0, "Off", "On", 4, false); }, "Off"},
  };
  // An index outside the table gives "N/A" for a tab's toggle but the first label for a global
  // one. The "no tab" case puts tabIndex back to 1, which the cases after it would otherwise lack.
  for (const Case& k : cases) EXPECT_EQ(label(k.draw), k.want) << k.name;
}

TEST_F(WidgetsTest, RingsAreOnePixelEdgesWithRoundedCorners) {
  // Coordinates round with halves to even: 2.5 becomes 2 and 3.5 becomes 4. Three rings of four
  // edges each make the twelve rectangles.
  draw_rectangle_cursor_outline(2.5, 3.5, 10, 12);
  const auto r = drawn("draw_rectangle_colour");
  ASSERT_EQ(r.size(), 12u);
  // Outermost ring, black, from (2 - 2, 4 - 2) to (12, 14): top, bottom, left, right.
  EXPECT_EQ(r[0].args, (Args{0, 2, 12, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r[1].args, (Args{0, 14, 12, 14, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r[2].args, (Args{0, 2, 0, 14, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r[3].args, (Args{12, 2, 12, 14, 0, 0, 0, 0, 0}));
  // The colours alternate from the outside in: black, white, black. Entries 4 and 8 are the top
  // edges of the second and third rings.
  EXPECT_EQ(r[4].args[4], 0xFFFFFF);
  EXPECT_EQ(r[8].args, (Args{2, 4, 10, 4, 0, 0, 0, 0, 0}));

  rt::gfx::recorder_clear();
  draw_rectangle_black_outline(2.5, 3.5, 10, 12);
  const auto b = drawn("draw_rectangle_colour");
  ASSERT_EQ(b.size(), 8u);
  // This form has two rings, so the outer one is a single pixel out: from (2 - 1, 4 - 1) to (11,
  // 13), black around white.
  EXPECT_EQ(b[0].args, (Args{1, 3, 11, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b[4].args, (Args{2, 4, 10, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0}));

  // One ring is drawn for each pixel of width begun: 2.5 gives 3 rings, while 0 and a negative
  // width give none.
  for (auto [width, rings] : {std::pair{0.0, 0}, {-1.0, 0}, {1.0, 1}, {2.5, 3}}) {
    rt::gfx::recorder_clear();
    draw_rectangle_color_outline(0, 0, 20, 20, width, rt::Colour(0xFF));
    EXPECT_EQ(drawn("draw_rectangle_colour").size(), 4u * rings) << width;
  }
}

TEST_F(WidgetsTest, DashedLines) {
  // A dash starts every dash + gap pixels and the last is cut at the line's end. With 10 and 6 on
  // a line of 40 the starts are 0, 16 and 32, and the third ends at 40. A step of 0 or less, such
  // as -10 + 4, would never reach the end, so nothing is drawn.
  struct Case {
    const char* name;
    double x1, y1, x2, y2, dash, gap;
    std::vector<Args> want;  // segment end points
  } cases[] = {
      {"equal points", 5, 5, 5, 5, 10, 6, {}},
      {"zero step", 0, 0, 100, 0, 0, 0, {}},
      {"negative step", 0, 0, 100, 0, -10, 4, {}},
      {"dash longer than the line", 0, 0, 30, 0, 40, 6, {{0, 0, 30, 0}}},
      {"dashes and gaps", 0, 0, 40, 0, 10, 6, {{0, 0, 10, 0}, {16, 0, 26, 0}, {32, 0, 40, 0}}},
      {"gap 0", 0, 0, 20, 0, 10, 0, {{0, 0, 10, 0}, {10, 0, 20, 0}}},
      {"reversed", 40, 0, 0, 0, 10, 6, {{40, 0, 30, 0}, {24, 0, 14, 0}, {8, 0, 0, 0}}},
  };
  for (const Case& k : cases) {
    rt::gfx::recorder_clear();
    draw_line_dashed(k.x1, k.y1, k.x2, k.y2, k.dash, k.gap, 2, rt::Colour(0x123456));
    const auto lines = drawn("draw_line_width_colour");
    // Asserted before the loop, which indexes the expected segments by the count drawn.
    ASSERT_EQ(lines.size(), k.want.size()) << k.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(Args(lines[i].args.begin(), lines[i].args.begin() + 4), k.want[i]) << k.name << " " << i;
      EXPECT_EQ(lines[i].args[4], 2);
      EXPECT_EQ(lines[i].args[5], 0x123456);
    }
  }
}

TEST_F(WidgetsTest, ThickRoundedOutline) {
  // Each pass draws four outlines and there is one pass more than the width: 4 draws for 0, 12 for
  // 2 and none below 0.
  for (auto [width, draws] : {std::pair{-1.0, 0u}, {0.0, 4u}, {2.0, 12u}}) {
    rt::gfx::recorder_clear();
    draw_roundrect_width_color(10, 10, 50, 30, 6, width, rt::Colour(0xFF));
    const auto r = drawn("draw_roundrect_colour_ext");
    ASSERT_EQ(r.size(), draws) << width;
    if (draws == 0) continue;
    EXPECT_EQ(r[0].args, (Args{11, 11, 49, 29, 6, 6, 0xFF, 0xFF, 1}));
    // The four outlines of a pass are offset by a pixel from each other, here from (11, 11) to
    // (12, 12).
    EXPECT_EQ(r[3].args, (Args{12, 12, 50, 30, 6, 6, 0xFF, 0xFF, 1}));
    // Each pass starts a pixel further out: the last draw of a pass is at x = 12 in the first and,
    // for width 2, at 10 in the third.
    EXPECT_EQ(r.back().args[0], 10 - (width - 1) + 1);
  }
}

TEST_F(WidgetsTest, ScissorsHaveAWhitePivot) {
  draw_scissors(100, 50, rt::Colour(0));
  const auto circles = drawn("draw_circle_colour");
  ASSERT_EQ(circles.size(), 5u);
  EXPECT_EQ(circles[0].args, (Args{100, 43, 5, 0, 0, 1}));
  EXPECT_EQ(circles[3].args, (Args{100, 57, 6, 0, 0, 1}));
  // The pivot comes last, so it is not covered by the other circles, and it is the one shown here
  // as filled, with a last argument of 0.
  EXPECT_EQ(circles[4].args, (Args{118, 50, 2, 0xFFFFFF, 0xFFFFFF, 0}));
  const auto blades = drawn("draw_line_width_colour");
  ASSERT_EQ(blades.size(), 2u);
  // The blades cross halfway, at ((104 + 132) / 2, (46 + 54) / 2) = (118, 50), which is where the
  // pivot is drawn. Moving a blade's end means moving the pivot too.
  EXPECT_EQ(blades[0].args, (Args{104, 46, 132, 54, 3, 0, 0}));
  EXPECT_EQ(blades[1].args, (Args{104, 54, 132, 46, 3, 0, 0}));
}

TEST_F(WidgetsTest, SubtractivePassCutsAWindowOutOfABlackVeil) {
  const rt::Surface veil = rt::surface_create(20, 20);
  rt::surface_set_target(veil);
  rt::draw_clear_alpha(rt::Colour(0), 1);
  // Mode 3 subtracts what is drawn from what is there, alpha included, so an opaque white
  // rectangle leaves transparent black.
  draw_set_blend_mode(3);
  rt::draw_rectangle_colour(5, 5, 9, 9, rt::Colour(0xFFFFFF), rt::Colour(0xFFFFFF), rt::Colour(0xFFFFFF),
                            rt::Colour(0xFFFFFF), false);
  EXPECT_EQ(drawn("draw_rectangle_colour").at(0).blend, 3);
  // The blend mode stays until it is changed, so it has to be put back for the drawing that
  // follows; the pixel at (0, 0) proves that it was.
  draw_set_blend_mode(0);
  rt::draw_rectangle_colour(0, 0, 0, 0, rt::Colour(0xFF), rt::Colour(0xFF), rt::Colour(0xFF), rt::Colour(0xFF), false);
  rt::surface_reset_target();
  EXPECT_EQ(rt::surface_getpixel_ext(veil, 7, 7), 0u);          // cut: transparent black
  EXPECT_EQ(rt::surface_getpixel_ext(veil, 5, 9), 0u);          // corners included
  // The rectangle includes its far edge at 9, so 10 is the first column that keeps the veil.
  EXPECT_EQ(rt::surface_getpixel_ext(veil, 10, 7), 0xFF000000u);  // veil left
  // Pixels read back with alpha in the top byte and red in the lowest, so opaque red is
  // 0xFF0000FF.
  EXPECT_EQ(rt::surface_getpixel_ext(veil, 0, 0), 0xFF0000FFu);   // normal blending again
  rt::surface_free(veil);
}

}  // namespace
}  // namespace tavrin::test
