// Tool selection: each setter switching and chosen again, leaving all
// layers, the back-stitch pencil mode, Add Text and the restore.
#include <functional>

#include "edit_fixture.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tools.hpp"
#include "shell/add_text_tool.hpp"

using namespace tavrin;

namespace {

// Checks what choosing a tool does to floating pieces, to the layer flags and to the state each
// tool keeps. float_both() builds the shared starting point, a chart with both a lifted selection
// and a lifted wand region, and the tables then run one setter per case against it. A setter
// behaves differently when its tool is already active, so the tests write imageToolTypeIndex
// directly to decide which of the two paths a call takes. The remaining tests cover state of
// single tools, the Add Text dialog and the restore that assigns a tool without its setter.
constexpr uint32_t kRed = rgba(255, 0, 0), kBlue = rgba(0, 0, 255);
using Flags = std::array<bool, 4>;
// The flags stand for all layers, main, partial and back, in that order. The remembered layer
// number uses the same positions: 1 is main and 3 is back.
constexpr Flags kAll{true, false, false, false}, kMain{false, true, false, false};
constexpr Flags kBack{false, false, false, true};

class ToolSelection : public EditTest {
 protected:
  // A 10 x 10 red chart with a floating selection lifted from (0, 0)-(1, 1)
  // and a floating wand region: the blue stitch at (8, 8).
  void float_both() {
    // The helper runs once per table case, and a case such as grab leaves both pieces floating, so
    // they are cancelled before the chart under them is replaced.
    image_select_cancel(control.image[control.projectState.tabIndex]);
    image_magic_wand_cancel(control.image[control.projectState.tabIndex]);
    make_layers(10, 10, kRed);
    set_pixel(tab().surfImageMainStitch, 8, 8, kBlue);
    // Recorded with the blue stitch in place, so the current step matches the chart before
    // anything is lifted.
    record();
    auto& t = tab();
    t.imageDrawMainPartialBack = kMain;
    t.imageSelectStartX = t.imageSelectStartY = 0;
    t.imageSelectEndX = t.imageSelectEndY = 1;
    t.imageSelectState = SelectState::Selected;
    image_select_lift(control.image[control.projectState.tabIndex]);
    // The blue stitch has only red around it, so the region is this one cell. A failed ASSERT here
    // returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(image_magic_wand_select_at(active_image_records(control), control.ui, kLayerMain, 8, 8));
    image_magic_wand_lift(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex]);
    ASSERT_TRUE(rt::buffer_exists(t.buffImageSelectMainStitch));
    ASSERT_TRUE(rt::buffer_exists(t.buffImageMagicWandBase));
  }
  bool selection_floats() { return rt::buffer_exists(tab().buffImageSelectMainStitch); }
  bool wand_floats() { return rt::buffer_exists(tab().buffImageMagicWandBase); }
};

// One row per setter, with the state expected after switching to it from the pencil while both
// pieces float.
struct SwitchCase {
  const char* name;
  void (*setter)(ImageRecords);
  int tool;
  Flags layers;       // after the switch, from the full-stitch layer
  bool selectStays;   // the floating selection is still floating afterwards
  bool wandStays;
  // A committed piece gives back the full colour. A cell still empty keeps its colour bytes
  // without alpha, which the table writes as colour & 0xFFFFFF.
  uint32_t cellAfter;  // the selection's source cell (0, 0) on the layer afterwards
  uint32_t wandAfter;  // the wand's cell (8, 8) afterwards
};

// float_both() leaves the main layer chosen, so kMain in a row means the setter kept it and kAll
// means it turned on all layers.
const SwitchCase kSwitches[] = {
    {"replace", set_image_tool_type_replace, kToolReplaceColour, kAll, false, false, kRed, kBlue},
    {"line", set_image_tool_type_line, kToolLine, kMain, false, false, kRed, kBlue},
    {"magnifier", set_image_tool_type_magnifying_glass, kToolMagnifier, kAll, false, false, kRed, kBlue},
    {"deconfetti", set_image_tool_type_deconfetti, kToolDeconfetti, kMain, false, false, kRed, kBlue},
    {"bucket", set_image_tool_type_bucket, kToolFill, kAll, false, false, kRed, kBlue},
    {"dropper", set_image_tool_type_dropper, kToolDropper, kAll, false, false, kRed, kBlue},
    {"eraser", set_image_tool_type_eraser, kToolEraser, kMain, false, false, kRed, kBlue},
    {"rectangle", set_image_tool_type_rectangle, kToolRectangle, kMain, false, false, kRed, kBlue},
    {"circle", set_image_tool_type_circle, kToolCircle, kMain, false, false, kRed, kBlue},
    {"crop", set_image_tool_type_crop, kToolCrop, kMain, false, false, kRed, kBlue},
    {"capture", set_image_tool_type_capture, kToolCapture, kMain, false, false, kRed, kBlue},
    // Grab commits nothing: both keep floating, their cells stay empty.
    {"grab", set_image_tool_type_grab, kToolGrab, kMain, true, true, kRed & 0xFFFFFF, kBlue & 0xFFFFFF},
    // Select discards its own leftover piece: the cell comes back only
    // through the layer buffers, so it stays empty; the wand is committed.
    {"select", set_image_tool_type_select, kToolSelect, kMain, false, false, kRed & 0xFFFFFF, kBlue},
    // The wand drops its own leftover region without painting it.
    {"magic wand", set_image_tool_type_magic_wand, kToolMagicWand, kAll, false, false, kRed, kBlue & 0xFFFFFF},
};

TEST_F(ToolSelection, EachSetterPutsDownWhatFloatsAndPicksItsLayer) {
  for (const SwitchCase& k : kSwitches) {
    SCOPED_TRACE(k.name);
    float_both();
    // Set directly, since the pencil's own setter could put the pieces down first. None of the
    // rows is the pencil, so each call is a real switch.
    tab().imageToolTypeIndex = kToolPencil;
    k.setter(active_image_records(control));
    EXPECT_EQ(tab().imageToolTypeIndex, k.tool);
    EXPECT_EQ(tab().imageDrawMainPartialBack, k.layers);
    EXPECT_EQ(selection_floats(), k.selectStays);
    EXPECT_EQ(wand_floats(), k.wandStays);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), k.cellAfter);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, 8, 8), k.wandAfter);
    // Grab keeps the rectangle and remembers the tool it came from; the other setters end with no
    // rectangle.
    if (k.tool == kToolGrab) {
      EXPECT_EQ(tab().imagePrevToolTypeIndex, kToolPencil);
    } else {
      EXPECT_EQ(tab().imageSelectStartX, -1);
    }
  }
}

TEST_F(ToolSelection, ChoosingTheActiveToolAgainDoesOnlyItsRepeatAction) {
  struct Case {
    const char* name;
    void (*setter)(ImageRecords);
    int tool;
    Flags before, after;
  };
  // Here only the eraser and select have a repeat action that shows in the flags: both go to all
  // layers, from main and from back.
  const Case cases[] = {
      {"replace", set_image_tool_type_replace, kToolReplaceColour, kMain, kMain},
      {"line", set_image_tool_type_line, kToolLine, kBack, kBack},
      {"eraser", set_image_tool_type_eraser, kToolEraser, kMain, kAll},
      {"select", set_image_tool_type_select, kToolSelect, kBack, kAll},
      {"grab", set_image_tool_type_grab, kToolGrab, kMain, kMain},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    float_both();
    tab().imageToolTypeIndex = k.tool;
    // Has to follow float_both(), which sets the flags to main itself.
    tab().imageDrawMainPartialBack = k.before;
    // A line in progress is planted, so that a repeated choice that disturbed it would show.
    tab().imageLineState = ShapeState::Dragging;
    // Counted after float_both(), which records a step of its own.
    const size_t before = steps();
    k.setter(active_image_records(control));
    EXPECT_EQ(tab().imageDrawMainPartialBack, k.after);
    EXPECT_TRUE(selection_floats());
    EXPECT_TRUE(wand_floats());
    EXPECT_EQ(tab().imageLineState, ShapeState::Dragging);
    EXPECT_EQ(steps(), before);
  }
}

TEST_F(ToolSelection, RectangleAndCircleAlternateOutlineAndFilled) {
  make_layers(4, 4);
  struct Shape {
    void (*setter)(ImageRecords);
    // A pointer to member lets one loop body check the mode field of either shape.
    ShapeFill ImageTab::*mode;
  };
  for (auto [setter, mode] : {Shape{set_image_tool_type_rectangle, &ImageTab::imageToolTypeRectangleMode},
                              Shape{set_image_tool_type_circle, &ImageTab::imageToolTypeCircleMode}}) {
    // Going through the pencil makes the next call a switch, which keeps the mode; only a call
    // with the shape already active flips it. The modes run Outline, Filled, Filled, Outline.
    set_image_tool_type_pencil(active_image_records(control));
    setter(active_image_records(control));
    EXPECT_EQ(tab().*mode, ShapeFill::Outline);
    setter(active_image_records(control));
    EXPECT_EQ(tab().*mode, ShapeFill::Filled);
    set_image_tool_type_pencil(active_image_records(control));
    setter(active_image_records(control));
    EXPECT_EQ(tab().*mode, ShapeFill::Filled) << "coming back keeps the mode";
    setter(active_image_records(control));
    EXPECT_EQ(tab().*mode, ShapeFill::Outline);
  }
}

TEST_F(ToolSelection, LeavingAllLayersReturnsToTheRememberedLayer) {
  make_layers(4, 4);
  auto& t = tab();
  t.imagePrevMainPartialBack = 3;
  set_image_tool_type_eraser(active_image_records(control));
  // The eraser is active by now, so this call is the repeat that turns on all layers.
  set_image_tool_type_eraser(active_image_records(control));
  EXPECT_EQ(t.imageDrawMainPartialBack, kAll);
  // The pencil works on one layer, so leaving all layers looks up the remembered number 3, the
  // back layer.
  set_image_tool_type_pencil(active_image_records(control));
  EXPECT_EQ(t.imageDrawMainPartialBack, kBack);
  // From a single layer nothing changes.
  set_image_tool_type_select(active_image_records(control));
  EXPECT_EQ(t.imageDrawMainPartialBack, kBack);
}

TEST_F(ToolSelection, PencilAgainOnTheBackLayerInFreehandGoesToFullStitchesAndLines) {
  make_layers(4, 4);
  auto& t = tab();
  // With the pencil already active the call below is a repeat. On the back layer with the toggle
  // on, it moves to the main layer, remembers 1 and clears both the toggle and its button state.
  t.imageToolTypeIndex = kToolPencil;
  t.imageDrawMainPartialBack = kBack;
  t.imagePrevMainPartialBack = 3;
  t.imageToggleBackStitchDrawLinePencil = true;
  control.ui[0].GMS2ButtonState[0][1] = 1;
  set_image_tool_type_pencil(active_image_records(control));
  EXPECT_EQ(t.imageDrawMainPartialBack, kMain);
  EXPECT_EQ(t.imagePrevMainPartialBack, 1);
  EXPECT_FALSE(t.imageToggleBackStitchDrawLinePencil);
  EXPECT_EQ(control.ui[0].GMS2ButtonState[0][1], 0);
  // Switching to the pencil resets size, cursor picture and line mode.
  t.imageToolTypeIndex = kToolEraser;
  t.imageDrawSize = 5;
  t.imagePencilEraserImageIndex = 1;
  t.imageToggleBackStitchDrawLinePencil = true;
  set_image_tool_type_pencil(active_image_records(control));
  EXPECT_EQ(t.imageDrawSize, 1);
  EXPECT_EQ(t.imagePencilEraserImageIndex, 0);
  EXPECT_FALSE(t.imageToggleBackStitchDrawLinePencil);
}

TEST_F(ToolSelection, AddTextCommitsAndOpensItsDialogWithoutChangingTheTool) {
  float_both();
  tab().imageToolTypeIndex = kToolDropper;
  image_choose_add_text(control);
  // Stops the test if no dialog opened, since the next line dereferences the pointer.
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(message_box_current()->messageBoxIndex, messageBoxAddText);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolDropper);
  EXPECT_FALSE(selection_floats());
  EXPECT_FALSE(wand_floats());
}

TEST_F(ToolSelection, RestoreAssignsTheSavedToolOnly) {
  make_layers(4, 4);
  auto& t = tab();
  t.imageStartToolTypeIndex = kToolEraser;
  t.imagePrevToolTypeIndex = kToolSelect;
  // A size that neither restore may touch; the pencil's setter, for one, would put it back to 1.
  t.imageDrawSize = 7;
  // True takes the tool from imageStartToolTypeIndex, false from imagePrevToolTypeIndex.
  set_tool_type_to_prev_start_tool_type(control.image[control.projectState.tabIndex], true);
  EXPECT_EQ(t.imageToolTypeIndex, kToolEraser);
  EXPECT_EQ(t.imagePencilEraserImageIndex, 0) << "no setter ran";
  set_tool_type_to_prev_start_tool_type(control.image[control.projectState.tabIndex], false);
  EXPECT_EQ(t.imageToolTypeIndex, kToolSelect);
  EXPECT_EQ(t.imageDrawSize, 7);
}

TEST_F(ToolSelection, CaptureSetterResetsItsSwitches) {
  make_layers(4, 4);
  auto& t = tab();
  // The fields get values other than their reset state, so the checks below can only pass if the
  // setter cleared them.
  t.imageToggleCapturePreview = true;
  t.imageCaptureGridCellValue = {3, 4, 0.5, 0.5};
  t.imageCaptureGridCellSliderLatched[4] = true;
  set_image_tool_type_capture(active_image_records(control));
  EXPECT_FALSE(t.imageToggleCapturePreview);
  EXPECT_EQ(t.imageCaptureGridCellValue, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(t.imageCaptureGridCellSliderLatched[4]);
}

}  // namespace
