// The colour field and the brightness slider.
#include <cmath>

#include "picker_fixture.hpp"
#include "rt/math.hpp"

namespace tavrin {
namespace {

// Opens the picker in colour-field mode, where a press on the field picks a cell of 256 by 256 and
// the slider beside it sets the brightness. The tests press at offsets from the field's corner or
// the slider's knob, run frames, and read the dialog and the recorded draw calls. The marker
// lookup returns null when the frame drew none.
class FieldTest : public PickerTest {
 protected:
  o_messageBox* open_field(double colour = 0xFFFFFF) { return open_with(colour, false); }
  const rt::gfx::DrawCall* marker() {
    const rt::gfx::DrawCall* hit = nullptr;
    // Static, so the pointer stays valid after the return and does not depend on the recorder's
    // list. The next hit overwrites it.
    static rt::gfx::DrawCall found;
    for (const auto& r : rt::gfx::recorder_calls())
      if (r.name == "draw_sprite" && r.args.size() >= 4 && r.args[0] == rt::sprite_find(kSpriteFieldMarker).id) {
        found = r;
        hit = &found;
      }
    return hit;
  }
};

// The field is 375 by 356 pixels for 256 by 256 cells, rounded down: x 187 gives 187 * 256 / 375 =
// 127.7, so column 127, and y 178 gives exactly row 128. Offsets 375 and 356 are the first
// outside.
TEST_F(FieldTest, PointerPicksTheCellUnderItOnTheDrawnField) {
  struct Case {
    double dx, dy;
    bool picks;
    double col, row;
  };
  const Case cases[] = {
      {0, 0, true, 0, 0},       {374, 355, true, 255, 255}, {375, 10, false, 0, 0},
      {10, 356, false, 0, 0},   {187, 178, true, 127, 128},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dx);
    o_messageBox* d = open_field();
    // No cell has the number -7, so it shows whether the press picked anything.
    d->colorPickerX = d->colorPickerY = -7;
    press_at(d->colorPickerTopLeftX + k.dx, d->colorPickerTopLeftY + k.dy);
    if (k.picks) {
      EXPECT_EQ(d->colorPickerX, k.col);
      EXPECT_EQ(d->colorPickerY, k.row);
    } else {
      EXPECT_EQ(d->colorPickerX, -7);
    }
    release();
    if (k.picks && k.col == 255) {
      frames(1);
      ASSERT_NE(marker(), nullptr);
      // The way back rounds down as well: 255 * 375 / 256 is 373.5 and 255 * 356 / 256 is 354.6.
      EXPECT_EQ(marker()->args[2], d->colorPickerTopLeftX + 373);
      EXPECT_EQ(marker()->args[3], d->colorPickerTopLeftY + 354);
    }
    message_box_destroy(c().ui);
  }
}

// The track is 356 pixels long and runs from 1 at the top to 0. One pixel down is 1 - 1 / 356,
// kept to three decimals as 0.997, and the percentage is cut, not rounded, to 99%. Positions past
// either end stay at 1 or 0.
TEST_F(FieldTest, SliderStepsTheBrightnessAndShowsItsPercentage) {
  struct Case {
    double below;  // pixels below the track's top
    double brightness;
    const char* shown;
  };
  const Case cases[] = {{-20, 1.0, "100%"}, {0, 1.0, "100%"}, {1, 0.997, "99%"}, {178, 0.5, "50%"}, {356, 0, "0%"},
                        {400, 0, "0%"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.below);
    o_messageBox* d = open_field();
    const double tx = d->topLeftX + d->colorPickerDrawWidth + 34, top = d->topLeftY + 36;
    press_at(tx, d->imageColorPickerSliderY);
    EXPECT_TRUE(d->latched);
    // 40 pixels sideways is far off the knob: once latched, the height alone counts.
    rt::headless::mouse_move(tx + 40, top + k.below);
    frames(1);
    EXPECT_NEAR(d->imageBrightness, k.brightness, 1e-9);
    EXPECT_NE(info_call(k.shown), nullptr);
    if (k.brightness == 0) {
      EXPECT_EQ(box(0), "0");
      EXPECT_EQ(box(2), "0");
    }
    release();
    EXPECT_FALSE(d->latched);
    message_box_destroy(c().ui);
  }
}

// The distance must be less than 7: at 7 the knob stays free, at 6.9 it latches.
TEST_F(FieldTest, KnobLatchesWithinSevenPixelsOnlyWhilePressedAcrossFrames) {
  o_messageBox* d = open_field();
  const double tx = d->topLeftX + d->colorPickerDrawWidth + 34, ky = d->imageColorPickerSliderY;
  press_at(tx + 7, ky);
  EXPECT_FALSE(d->latched);
  release();
  press_at(tx + 6.9, ky);
  EXPECT_TRUE(d->latched);
  release();
  // A press and a release in one frame.
  rt::headless::mouse_move(tx, ky);
  rt::headless::mouse_down(1);
  rt::headless::mouse_up(1);
  frames(1);
  EXPECT_FALSE(d->latched);
}

// The box normally sits 20 right of and below the pointer. Near the right edge it moves left by
// the text width plus 19, near the bottom edge up by 40, each on its own.
TEST_F(FieldTest, CoordinatesBoxFlipsNearTheRightAndBottomEdges) {
  o_messageBox* d = open_field();
  const double X = d->colorPickerTopLeftX, Y = d->colorPickerTopLeftY;
  struct Case {
    double dx, dy;
    bool left, up;
  };
  for (const Case& k : {Case{20, 20, false, false}, Case{370, 20, true, false}, Case{20, 350, false, true}}) {
    SCOPED_TRACE(k.dx + k.dy);
    press_at(X + k.dx, Y + k.dy);
    const std::string t = "x: " + rt::string(d->colorPickerX) + ", y: " + rt::string(d->colorPickerY);
    const rt::gfx::DrawCall* box = info_call(t);
    ASSERT_NE(box, nullptr);
    // string_width measures in the current font, so the box's font must be selected first.
    select_font(kFontText);
    const double w = rt::string_width(t);
    EXPECT_NEAR(box->args[0], k.left ? X + k.dx - w - 19 : X + k.dx + 20, 1);
    EXPECT_NEAR(box->args[1], k.up ? Y + k.dy - 40 : Y + k.dy + 20, 1);
    release();
  }
}

TEST_F(FieldTest, HoldEnteringTheFieldPicksAndKeepsTheBrightness) {
  o_messageBox* d = open_field(0x7F7F7F);  // value 127: brightness 0.498
  const double b = d->imageBrightness;
  EXPECT_NEAR(b, 0.498, 1e-9);
  // The focus on a button: the hold gives the red box the caret.
  d->boxes.carrotWindowIndex = -1;
  d->boxes.tabSelectedIndex = 2;
  // The press starts 20 pixels left of the field, and the next move drags into it with the button
  // still down.
  press_at(d->colorPickerTopLeftX - 20, d->colorPickerTopLeftY + 40);
  rt::headless::mouse_move(d->colorPickerTopLeftX + 100, d->colorPickerTopLeftY + 356 - 1);
  frames(1);
  EXPECT_EQ(d->colorPickerY, 255);
  // Compared exactly: a pick on the field changes the cell and must not touch the brightness, not
  // even by rounding.
  EXPECT_EQ(d->imageBrightness, b);
  EXPECT_EQ(d->boxes.carrotWindowIndex, 0);
  // Stop 4 belongs to the red box in field mode, so the next Tab goes on from there and not from
  // Okay.
  EXPECT_EQ(d->boxes.tabSelectedIndex, 4);
  const rt::Colour picked = picker_colour(d->adjustedCol);
  // 255 * 0.498 is 126.99, and the whole-number channels can shift the value by about one.
  EXPECT_NEAR(rt::colour_get_value(picked), 255 * b, 1.01);
  release();
}

// The colour goes to a cell and a brightness of three decimals and back, so a channel may come out
// a few steps off; 4 is the limit allowed.
TEST_F(FieldTest, IncomingColourComesBackUpToTheFieldSteps) {
  for (uint32_t colour : {0x3366CCu, 0x0000FFu, 0xFFFFFFu, 0x102030u}) {
    SCOPED_TRACE(colour);
    o_messageBox* d = open_field(colour);
    const rt::Colour got = picker_colour(d->adjustedCol), want{colour};
    EXPECT_NEAR(rt::colour_get_red(got), rt::colour_get_red(want), 4);
    EXPECT_NEAR(rt::colour_get_green(got), rt::colour_get_green(want), 4);
    EXPECT_NEAR(rt::colour_get_blue(got), rt::colour_get_blue(want), 4);
    // The box must show the red that was reached, which may differ from the incoming one, so it is
    // compared with got.
    EXPECT_EQ(box(0), rt::string(rt::colour_get_red(got)));
    EXPECT_TRUE(d->boxes.highlighting);
    EXPECT_EQ(d->boxes.tabSelectedIndex, 4);
    message_box_destroy(c().ui);
  }
}

}  // namespace
}  // namespace tavrin
