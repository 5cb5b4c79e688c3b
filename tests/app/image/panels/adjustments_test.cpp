// Brightness, Sharpen and Saturation: opening values, the knob, Apply.
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "rt/instance.hpp"
#include "panels_fixture.hpp"

using namespace tavrin;

namespace {
// Drives the three adjustment panels through the real pointer path and checks what they leave on
// the tab. A toggle opens a panel, the next frame builds its preview in the intermediate surfaces,
// and a click on Apply writes the result to the chart as one undo step and closes the panel. The
// chart's own layers stay untouched until then, which is why the tests can compare preview and
// layers side by side. These two constants give the point (1146, 192) inside the Apply button.
constexpr double kApplyX = 1200 - 59 + 5, kApplyY = 124 + 63 + 5;
}

class Adjustments : public PanelsTest {};

TEST_F(Adjustments, OpeningValuesAndTexts) {
  struct Case {
    const char* name;
    void (*toggle)(Controller&);
    const char* text;
    // Knob offset along a track 200 long: 50% sits at the middle, 100, and 1%, the lowest value,
    // at 0.
    double knob;
  };
  const Case cases[] = {{"brightness", [](Controller& c) { image_toggle_brightness(active_image_records(c)); }, "50%", 100},
                        {"saturation", [](Controller& c) { image_toggle_saturation(active_image_records(c)); }, "50%", 100},
                        {"sharpen", [](Controller& c) { image_toggle_sharpen(active_image_records(c)); }, "1%", 0}};
  make_coloured(12, 8, 6, 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.toggle(control);
    frame();
    frame();
    EXPECT_EQ(drawn_text(k.text), 1u);
    EXPECT_EQ(tab().imageSliderCircleRelativeX, k.knob);
    EXPECT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
    // The same toggle closes the panel, so the next case opens its own on a closed state.
    k.toggle(control);
  }
}

TEST_F(Adjustments, OpeningAndApplyingBrightnessOrSaturationChangesNothing) {
  // Both panels open at 50%, the neutral value. Applying it still records an undo step, although
  // the sampled pixel keeps its colour.
  for (auto toggle : {image_toggle_brightness, image_toggle_saturation}) {
    make_coloured(12, 8, 6, 2);
    const uint32_t before = pixel(tab().surfImageMainStitch, 5, 3);
    const size_t undo = tab().listImageCompressedUndoRedo.size();
    toggle(active_image_records(control));
    frame();
    click_at(kApplyX, kApplyY);
    EXPECT_FALSE(tab().imageToggleBrightness || tab().imageToggleSaturation);
    EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, 5, 3), before);
  }
}

TEST_F(Adjustments, KnobEndsAndAReleaseAtThePreviewValueComputesNothing) {
  make_coloured(12, 8, 6, 2);
  image_toggle_brightness(active_image_records(control));
  frame();
  const double knob = kSliderX + 100;
  // The pointer goes 500 past the opening position, so the knob has to stop at 200 and the value
  // at 100. The drag back overshoots the other end in the same way and stops at 0, value 1.
  drag(knob, kSliderY, {{knob + 500, kSliderY}});
  EXPECT_EQ(tab().imageSliderVal, 100);
  EXPECT_EQ(tab().imageSliderCircleRelativeX, 200);
  frame();
  drag(kSliderX + 200, kSliderY, {{kSliderX - 500, kSliderY}});
  EXPECT_EQ(tab().imageSliderVal, 1);
  EXPECT_EQ(tab().imageSliderCircleRelativeX, 0);
  // Lets the preview for value 1 be built before its surface is remembered; otherwise the click
  // below could meet an outdated preview.
  frame();
  ASSERT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
  // Keeps the handle alone. The click releases the knob at the value the preview already shows, so
  // the same surface must still be in place.
  const rt::Surface kept = tab().surfImageIntermediateStitch[0];
  move(kSliderX, kSliderY);
  click();
  EXPECT_EQ(tab().surfImageIntermediateStitch[0].get(), kept) << "no new preview";
}

TEST_F(Adjustments, ApplyBeforeAPreviewDoesNothing) {
  make_coloured(12, 8, 6, 2);
  image_toggle_sharpen(active_image_records(control));
  tab().surfImagePartialStitch.reset();  // lost: this frame restores it, no preview yet
  const size_t undo = tab().listImageCompressedUndoRedo.size();
  move(kApplyX, kApplyY);
  rt::headless::mouse_down(1);
  frame();
  // The press frame has restored the quarter layer, so it is dropped again: the frame that handles
  // the release must also begin without a preview to apply.
  tab().surfImagePartialStitch.reset();
  rt::headless::mouse_up(1);
  frame();
  EXPECT_TRUE(tab().imageToggleSharpen);
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo);
}

TEST_F(Adjustments, AChartWithoutSubLayersIsAdjustedOnItsMainLayer) {
  make_coloured(600, 400, 6, 0.5);
  image_toggle_saturation(active_image_records(control));
  frame();
  EXPECT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
  EXPECT_FALSE(rt::surface_exists(tab().surfImageIntermediateStitch[1]));
  const size_t undo = tab().listImageCompressedUndoRedo.size();
  click_at(kApplyX, kApplyY);
  EXPECT_FALSE(tab().imageToggleSaturation);
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
  // Still -1 after Apply: adjusting the main layer must not create a quarter layer as a side
  // effect.
  EXPECT_EQ(tab().imagePartialStitchWidth, -1);
}

// The preview of each adjustment is the adjustment run on a pixel copy of
// every layer (partial alpha included), with the colour count of those
// copies.
TEST_F(Adjustments, ThePreviewIsTheAdjustmentOfCopiesOfTheLayers) {
  struct Case {
    const char* name;
    void (*toggle)(Controller&);
    ImageAdjustment kind;
  };
  const Case cases[] = {{"brightness", [](Controller& c) { image_toggle_brightness(active_image_records(c)); }, ImageAdjustment::brightness},
                        {"saturation", [](Controller& c) { image_toggle_saturation(active_image_records(c)); }, ImageAdjustment::saturation},
                        {"sharpen", [](Controller& c) { image_toggle_sharpen(active_image_records(c)); }, ImageAdjustment::sharpness}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    make_coloured(12, 8, 6, 2);
    rt::SurfacePixels part = rt::surface_pixels(tab().surfImagePartialStitch);
    // 384 is 24 x 16, the quarter layer of a 12 x 8 chart. Every fifth pixel gets a colour, with
    // alpha 100 at even indexes and 255 at odd ones, so both partial and full alpha reach the
    // adjustment.
    for (int i = 0; i < 384; i += 5) {
      const uint32_t q = rgba(200 - i / 4, 30 + i / 3, 90, i % 2 ? 255 : 100);
      std::memcpy(part.data + int64_t{i} * 4, &q, 4);
    }
    rt::SurfacePixels back = rt::surface_pixels(tab().surfImageBackStitch);
    // 6144 is 96 x 64, the back-stitch layer. A step of 97 moves one row down and one pixel right,
    // which draws a diagonal.
    for (int i = 0; i < 6144; i += 97) {
      const uint32_t b = rgba(10, 20 + i / 64, 30);
      std::memcpy(back.data + int64_t{i} * 4, &b, 4);
    }
    k.toggle(control);
    // Set before the first frame, so the first preview is already computed at 80 and not at the
    // opening value.
    tab().imageSliderVal = 80;
    frame();
    // Copied now because the count over the expected buffers below overwrites the same field.
    const std::array<double, 4> totals = tab().imageTotalUniqueColors;

    LayerBuffers expected;
    const rt::Surface layers[3] = {tab().surfImageMainStitch, tab().surfImagePartialStitch, tab().surfImageBackStitch};
    for (size_t i = 0; i < 3; ++i) {
      const int w = rt::surface_get_width(layers[i]), h = rt::surface_get_height(layers[i]);
      expected[i] = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
      rt::buffer_get_surface(expected[i], layers[i], 0);
      image_adjust_pixels(k.kind, rt::buffer_get_address(expected[i]), w, h, 80);
      rt::Buffer shown = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
      rt::buffer_get_surface(shown, tab().surfImageIntermediateStitch[i], 0);
      EXPECT_EQ(std::memcmp(rt::buffer_get_address(shown), rt::buffer_get_address(expected[i]), size_t(w) * h * 4), 0)
          << "layer " << i;
      rt::buffer_delete(shown);
    }
    const rt::SurfacePixels main = rt::surface_pixels(tab().surfImageMainStitch);
    // Guards the byte comparison above: if the adjustment did nothing, a preview that merely
    // copied the layers would pass as well.
    EXPECT_NE(std::memcmp(main.data, rt::buffer_get_address(expected[0]), size_t(main.size_bytes())), 0)
        << "the adjustment changes the chart";
    image_count_unique_colors(control.image[control.projectState.tabIndex], expected);
    EXPECT_EQ(totals, tab().imageTotalUniqueColors);
    for (rt::Buffer b : expected) rt::buffer_delete(b);
    k.toggle(control);
  }
}

TEST_F(Adjustments, ADialogHidesTheCardsAndThePreviewStays) {
  make_coloured(12, 8, 6, 2);
  image_toggle_brightness(active_image_records(control));
  frame();
  show_message_box(control.ui, "x", messageBoxCropSize);
  frame();
  EXPECT_EQ(drawn_text("50%"), 0u);
  EXPECT_FALSE(drawn("draw_surface_ext").empty()) << "the preview is still drawn";
  // Removes the dialog opened here, so it does not outlive the test.
  rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); });
}
