// Brightness, Sharpen and Saturation: opening values, the knob, Apply.
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "rt/instance.hpp"
#include "panels_fixture.hpp"

using namespace tavrin;

namespace {
constexpr double kApplyX = 1200 - 59 + 5, kApplyY = 124 + 63 + 5;
}

class Adjustments : public PanelsTest {};

TEST_F(Adjustments, OpeningValuesAndTexts) {
  struct Case {
    const char* name;
    void (*toggle)(Controller&);
    const char* text;
    double knob;
  };
  const Case cases[] = {{"brightness", image_toggle_brightness, "50%", 100},
                        {"saturation", image_toggle_saturation, "50%", 100},
                        {"sharpen", image_toggle_sharpen, "1%", 0}};
  make_coloured(12, 8, 6, 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.toggle(control);
    frame();
    frame();
    EXPECT_EQ(drawn_text(k.text), 1u);
    EXPECT_EQ(tab().imageSliderCircleRelativeX, k.knob);
    EXPECT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
    k.toggle(control);
  }
}

TEST_F(Adjustments, OpeningAndApplyingBrightnessOrSaturationChangesNothing) {
  for (auto toggle : {image_toggle_brightness, image_toggle_saturation}) {
    make_coloured(12, 8, 6, 2);
    const uint32_t before = pixel(tab().surfImageMainStitch, 5, 3);
    const size_t undo = tab().listCompressedUndoRedo.size();
    toggle(control);
    frame();
    click_at(kApplyX, kApplyY);
    EXPECT_FALSE(tab().imageToggleBrightness || tab().imageToggleSaturation);
    EXPECT_EQ(tab().listCompressedUndoRedo.size(), undo + 1);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, 5, 3), before);
  }
}

TEST_F(Adjustments, KnobEndsAndAReleaseAtThePreviewValueComputesNothing) {
  make_coloured(12, 8, 6, 2);
  image_toggle_brightness(control);
  frame();
  const double knob = kSliderX + 100;
  drag(knob, kSliderY, {{knob + 500, kSliderY}});
  EXPECT_EQ(tab().imageSliderVal, 100);
  EXPECT_EQ(tab().imageSliderCircleRelativeX, 200);
  frame();
  drag(kSliderX + 200, kSliderY, {{kSliderX - 500, kSliderY}});
  EXPECT_EQ(tab().imageSliderVal, 1);
  EXPECT_EQ(tab().imageSliderCircleRelativeX, 0);
  frame();
  ASSERT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
  const rt::Surface kept = tab().surfImageIntermediateStitch[0];
  move(kSliderX, kSliderY);
  click();
  EXPECT_EQ(tab().surfImageIntermediateStitch[0].get(), kept) << "no new preview";
}

TEST_F(Adjustments, ApplyBeforeAPreviewDoesNothing) {
  make_coloured(12, 8, 6, 2);
  image_toggle_sharpen(control);
  tab().surfImagePartialStitch.reset();  // lost: this frame restores it, no preview yet
  const size_t undo = tab().listCompressedUndoRedo.size();
  move(kApplyX, kApplyY);
  rt::headless::mouse_down(1);
  frame();
  tab().surfImagePartialStitch.reset();
  rt::headless::mouse_up(1);
  frame();
  EXPECT_TRUE(tab().imageToggleSharpen);
  EXPECT_EQ(tab().listCompressedUndoRedo.size(), undo);
}

TEST_F(Adjustments, AChartWithoutSubLayersIsAdjustedOnItsMainLayer) {
  make_coloured(600, 400, 6, 0.5);
  image_toggle_saturation(control);
  frame();
  EXPECT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
  EXPECT_FALSE(rt::surface_exists(tab().surfImageIntermediateStitch[1]));
  const size_t undo = tab().listCompressedUndoRedo.size();
  click_at(kApplyX, kApplyY);
  EXPECT_FALSE(tab().imageToggleSaturation);
  EXPECT_EQ(tab().listCompressedUndoRedo.size(), undo + 1);
  EXPECT_EQ(tab().imagePartialStitchWidth, -1);
}

TEST_F(Adjustments, ADialogHidesTheCardsAndThePreviewStays) {
  make_coloured(12, 8, 6, 2);
  image_toggle_brightness(control);
  frame();
  show_message_box(control, "x", messageBoxCropSize);
  frame();
  EXPECT_EQ(drawn_text("50%"), 0u);
  EXPECT_FALSE(drawn("draw_surface_ext").empty()) << "the preview is still drawn";
  rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); });
}
