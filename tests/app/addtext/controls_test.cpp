// The dialog's controls: slider, radio button, push and option buttons and
// check box, driven by the pointer as the dialog body drives them.
#include "add_text_fixture.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "ui/controls/add_text_button.hpp"
#include "ui/controls/add_text_checkbox.hpp"
#include "ui/controls/add_text_light_button.hpp"
#include "ui/controls/add_text_radio_button.hpp"
#include "ui/controls/add_text_slider.hpp"

namespace tavrin::test {
namespace {

constexpr double kSx = 250, kSy = 396;  // the letter-height slider

class ControlsTest : public AddTextTest {
 protected:
  static bool pressed() { return rt::mouse_check_button_pressed(1); }
  static bool held() { return rt::mouse_check_button(1); }
  static bool released() { return rt::mouse_check_button_released(1); }
  // A press in one frame and the release in the next, counting the frames in
  // which hit was true.
  int click(double x, double y, bool& hit) {
    int hits = 0;
    move(x, y);
    down();
    frames();
    hits += hit;
    up();
    frames();
    hits += hit;
    return hits;
  }
  // The knob's centre of the last frame's slider drawn.
  static double knob_x() {
    const auto circles = drawn("draw_circle_colour");
    return circles.empty() ? -1 : circles.back().args[0];
  }
};

TEST_F(ControlsTest, SliderKnobPlacesRoundHalvesToEven) {
  const struct {
    double value, lo, hi, knob;
  } cases[] = {{9, 5, 60, kSx + 7}, {1, 0, 8, kSx + 12}, {3, 0, 8, kSx + 38}, {5, 5, 60, kSx}, {60, 5, 60, kSx + 100}};
  for (const auto& k : cases) {
    run([&] { show_message_box_add_text_slider(c().schemes, 0, dlg().addTextLatchedSlider, "s", kSx, kSy, 100, k.value, k.lo, k.hi, false, false); });
    frames();
    EXPECT_EQ(knob_x(), k.knob) << k.value;
    const auto track = drawn("draw_line_width_colour");
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track[0].args, (std::vector<double>{kSx, kSy + 1, kSx + 100, kSy + 1, 1, 0x484B4C, 0x484B4C}));
  }
}

TEST_F(ControlsTest, SliderGrabsWithinTheKnobAndDragsByX) {
  double value = 9;
  bool enabled = true;
  run([&] {
    value = show_message_box_add_text_slider(c().schemes, 0, dlg().addTextLatchedSlider, "height", kSx, kSy, 100, value, 5, 60,
                                             pressed(), held(), enabled);
  });
  // 6.9 pixels from the knob's centre grabs, 7 does not.
  for (const auto& [dy, grabs] : {std::pair{7.0, false}, {6.9, true}}) {
    value = 9;
    move(kSx + 7, kSy + dy);
    down();
    frames();
    EXPECT_EQ(dlg().addTextLatchedSlider, grabs ? "height" : "") << dy;
    up();
    frames();
  }
  // Dragging follows the pointer's x only, rounding halves to even, and
  // stops at the ends.
  value = 9;
  move(kSx + 7, kSy);
  down();
  frames();
  for (const auto& [x, expected] : {std::pair{10.0, 10.0}, {30.0, 22.0}, {-50.0, 5.0}, {400.0, 60.0}}) {
    move(kSx + x, kSy + 300);
    frames();
    EXPECT_EQ(value, expected) << x;
  }
  // The release frame keeps the last dragged value.
  move(kSx + 30, kSy);
  up();
  frames();
  EXPECT_EQ(value, 60);
  EXPECT_EQ(dlg().addTextLatchedSlider, "");
  // Becoming disabled ends a drag; a disabled slider is dimmed and ignores presses.
  move(kSx + 100, kSy);
  down();
  frames();
  ASSERT_EQ(dlg().addTextLatchedSlider, "height");
  enabled = false;
  frames();
  EXPECT_EQ(dlg().addTextLatchedSlider, "");
  EXPECT_EQ(drawn("draw_circle_colour").back().alpha, 0.4);
  EXPECT_EQ(rt::draw_get_alpha(), 1);
  up();
  frames();
  down();
  frames();
  EXPECT_EQ(dlg().addTextLatchedSlider, "");
}

TEST_F(ControlsTest, ADraggedSliderKeepsTheDragOverAnotherKnob) {
  double a = 5, b = 0;
  run([&] {
    a = show_message_box_add_text_slider(c().schemes, 0, dlg().addTextLatchedSlider, "a", kSx, kSy, 100, a, 5, 60, pressed(), held());
    b = show_message_box_add_text_slider(c().schemes, 0, dlg().addTextLatchedSlider, "b", kSx + 200, kSy, 100, b, 0, 8, pressed(), held());
  });
  move(kSx, kSy);
  down();
  frames();
  move(kSx + 200, kSy);  // over b's knob
  program().cursorTimer = 0;
  frames();
  EXPECT_EQ(dlg().addTextLatchedSlider, "a");
  EXPECT_EQ(a, 60);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(program().cursorTimer, 5);
  // Outside the work area a knob is not grabbed.
  up();
  frames();
  program().cursorInWindow = 2;
  move(kSx + 200, kSy);
  down();
  frames();
  EXPECT_EQ(dlg().addTextLatchedSlider, "");
}

TEST_F(ControlsTest, RadioActsOnThePressWithinItsRadius) {
  bool hit = false, selected = true, enabled = true;
  int scheme = 0;
  run([&] { hit = show_message_box_add_text_radio_button(c().schemes, scheme, 594, 395, "Mid", selected, pressed(), enabled); });
  EXPECT_EQ(click(594 + 8.9, 395, hit), 1);
  EXPECT_EQ(click(594 + 9, 395, hit), 0);
  EXPECT_EQ(click(594 + 30, 390, hit), 0);  // on the label
  // The hit is in the frame of the press.
  move(594, 395);
  down();
  frames();
  EXPECT_TRUE(hit);
  up();
  frames();
  EXPECT_FALSE(hit);
  // Frames: selected + 2 x scheme; the label beside the marker.
  scheme = 1;
  frames();
  const auto sprites = drawn("draw_sprite_ext");
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].args[1], 3);
  EXPECT_EQ(sprites[0].args[2], 594);
  const auto* label = text_call("Mid");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->args[0], 614);
  EXPECT_EQ(label->args[1], 386);
  // Disabled: dimmed, no cursor, never a hit.
  enabled = false;
  program().cursorTimer = 0;
  EXPECT_EQ(click(594, 395, hit), 0);
  EXPECT_EQ(program().cursorTimer, 0);
  EXPECT_EQ(text_call("Mid")->args[6], 0.4);
  EXPECT_EQ(drawn("draw_sprite_ext")[0].args[8], 0.4);
}

TEST_F(ControlsTest, PushAndOptionButtonsClickOnAReleaseOverThePressedButton) {
  bool one = false, two = false, option = false, enabledTwo = true;
  run([&] {
    const bool p = pressed(), r = released(), h = held();
    one = show_message_box_add_text_button(c().schemes, 0, dlg().addTextPressed, "changeColor", 100, 400, "Change Color", p, r);
    two = show_message_box_add_text_button(c().schemes, 0, dlg().addTextPressed, "changeBackStitchColor", 300, 400,
                                           "Change Color", p, r, enabledTwo);
    option = show_message_box_add_text_light_button(c().schemes, 0, dlg().addTextPressed, "panel", 500, 400, "Format Text", 10, p, r);
    if (!h) dlg().addTextPressed.clear();
  });
  const double w = [&] {
    rt::draw_set_font(rt::font_find("fnt_text"));
    return rt::string_width("Change Color");
  }();
  const double capH = rt::sprite_get_height(rt::sprite_find(kSpriteAddTextButtonCap));
  // A click: false in the press frame, true in the release frame.
  move(110, 405);
  down();
  frames();
  EXPECT_FALSE(one);
  EXPECT_EQ(dlg().addTextPressed, "changeColor");
  up();
  frames();
  EXPECT_TRUE(one);
  frames();
  EXPECT_FALSE(one);
  // Pressed on one button, released on another (both ways), or off it: no click.
  const struct {
    double fromX, toX;
  } moves[] = {{110, 310}, {310, 110}, {110, 510}, {510, 110}, {110, 50}, {20, 110}};
  for (const auto& m : moves) {
    int clicks = 0;
    move(m.fromX, 405);
    down();
    frames();
    clicks += one + two + option;
    move(m.toX, 405);
    frames();
    EXPECT_EQ(dlg().addTextPressed, m.fromX == 20 ? "" : m.fromX == 110 ? "changeColor" : m.fromX == 310 ? "changeBackStitchColor" : "panel");
    up();
    frames();
    clicks += one + two + option;
    EXPECT_EQ(clicks, 0) << m.fromX << " -> " << m.toX;
  }
  // Off and back on before the release is a click.
  move(510, 405);
  down();
  frames();
  move(700, 405);
  frames();
  move(505, 405);
  up();
  frames();
  EXPECT_TRUE(option);
  // The hit rectangle's far corner is on the button, the caps are not.
  int hits = 0;
  for (const auto& [x, y] : {std::pair{100 + w + 11, 400 + capH - 2}, {100 - 1, 405.0}, {100 + w + 12, 405.0}}) {
    move(x, y);
    down();
    frames();
    up();
    frames();
    hits += one;
  }
  EXPECT_EQ(hits, 1);
  // Outside the work area, or disabled: at rest and never clicked.
  program().cursorInWindow = 0;
  move(110, 405);
  down();
  frames();
  EXPECT_EQ(dlg().addTextPressed, "");
  up();
  frames();
  EXPECT_FALSE(one);
  program().cursorInWindow = 1;
  enabledTwo = false;
  move(310, 405);
  down();
  frames();
  EXPECT_EQ(dlg().addTextPressed, "");
  EXPECT_TRUE(drawn("draw_sprite_ext").empty());
  up();
  frames();
  EXPECT_FALSE(two);
}

TEST_F(ControlsTest, ButtonLooks) {
  run([&] {
    show_message_box_add_text_button(c().schemes, 0, dlg().addTextPressed, "changeColor", 100, 400, "", false, false);
    show_message_box_add_text_light_button(c().schemes, 1, dlg().addTextPressed, "panel", 500, 400, "Format Text", 10, false, false);
  });
  // An empty label, hovered: body from x to x + 11, caps at x - 6 and x + 12.
  move(105, 405);
  frames();
  const auto caps = drawn("draw_sprite_ext");
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(caps[0].args[1], 5);
  EXPECT_EQ(caps[0].args[2], 94);
  EXPECT_EQ(caps[1].args[1], 6);
  EXPECT_EQ(caps[1].args[2], 112);
  EXPECT_EQ(caps[1].args[7], 0x484B4C);  // tinted in role 5
  const auto body = drawn("draw_rectangle_colour");
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0].args[0], 100);
  EXPECT_EQ(body[0].args[2], 111);
  // The option plate: (x - 9, y - 9) is on it, one pixel left is not; the
  // hover layer at 0.75 and the alpha back to 1 after.
  move(491, 391);
  frames();
  auto plates = drawn("draw_roundrect_colour_ext");
  ASSERT_EQ(plates.size(), 2u);
  EXPECT_EQ(plates[0].args[0], 491);
  EXPECT_EQ(plates[0].args[1], 391);
  EXPECT_EQ(plates[1].alpha, 0.75);
  EXPECT_EQ(text_call("Format Text")->args[2], 0xFFFFFF);
  EXPECT_EQ(rt::draw_get_alpha(), 1);
  move(490, 391);
  frames();
  EXPECT_EQ(drawn("draw_roundrect_colour_ext").size(), 1u);
}

TEST_F(ControlsTest, CheckBoxHitsOnTheBoxOnly) {
  bool hit = false, enabled = true, checked = false;
  int scheme = 0;
  run([&] { hit = show_message_box_add_text_checkbox(c().schemes, scheme, 680, 386, "Bold", checked, pressed(), enabled); });
  const rt::Sprite box = rt::sprite_find(kSpriteAddTextCheckBox);
  const double bw = rt::sprite_get_width(box), bh = rt::sprite_get_height(box);
  const struct {
    double x, y;
    int region;
    bool hits;
  } cases[] = {{680, 386, 1, true},         {680 + bw, 386 + bh, 1, true}, {680 + bw + 1, 390, 1, false},
               {680 + 40, 390, 1, false},   {685, 390, 0, false},          {685, 390, 2, false}};
  for (const auto& k : cases) {
    program().cursorInWindow = k.region;
    EXPECT_EQ(click(k.x, k.y, hit), k.hits ? 1 : 0) << k.x << ", " << k.y << " in " << k.region;
  }
  program().cursorInWindow = 1;
  // Resting on the box: the hand, and the press flag (false) as the result.
  program().cursorTimer = 0;
  move(685, 390);
  frames();
  EXPECT_FALSE(hit);
  EXPECT_EQ(program().cursorTimer, 5);
  // Frames 2 x scheme + checked; disabled is dimmed and inert.
  scheme = 1, checked = true, enabled = false;
  program().cursorTimer = 0;
  EXPECT_EQ(click(685, 390, hit), 0);
  EXPECT_EQ(program().cursorTimer, 0);
  const auto sprite = drawn("draw_sprite_ext");
  ASSERT_EQ(sprite.size(), 1u);
  EXPECT_EQ(sprite[0].args[1], 3);
  EXPECT_EQ(sprite[0].args[8], 0.4);
  const auto* label = text_call("Bold");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->args[0], 707);
  EXPECT_EQ(label->args[1], 388);
  EXPECT_EQ(label->args[6], 0.4);
}

}  // namespace
}  // namespace tavrin::test
