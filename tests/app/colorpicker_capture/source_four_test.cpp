// The picker's Okay for a capture click, through the capture's own thread
// assignment: a cell's colour floods, a back stitch takes the thread, and
// each ends with a capture undo step.
#include <cstring>

#include "api/backstitch.h"
#include "api/colour.h"
#include "api/compress.h"
#include "app/colorpicker/picker_fixture.hpp"
#include "capture/dmc_cells.hpp"
#include "ext/backstitch.hpp"
#include "ext/colour.hpp"
#include "ext/compress.hpp"
#include "lib/spinner.hpp"

namespace tavrin {
namespace {

// Two opaque colours that differ, so that a flood of one can be told from a change to all cells.
constexpr uint32_t kP = 0xFF102030u, kQ = 0xFF405060u;

// Sets up a tiny capture by hand and drives the picker's Okay over it. The cell buffers have three
// words and the pixel buffers four, so a mix-up of the two index spaces shows.
class SourceFour : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    // The capture's code calls these through extension function objects, so they need an address
    // before any Okay.
    ext_compress_buffers.bind(&CompressBuffers);
    ext_count_unique_colors.bind(&CountUniqueColors);
    ext_paint_dmc_assigned_cells.bind(&PaintDmcAssignedCells);
    ext_paint_back_stitch_assigned_highlight.bind(&PaintBackStitchAssignedHighlight);
    // A 4 x 1 picture over a 3 x 1 grid; the last pixel on a grid line.
    tab().imageCaptureStitchWidth = 4;
    tab().imageCaptureStitchHeight = 1;
    tab().imageCaptureGridCellValue = {3, 1, 0.25, 0.13};
    CaptureTab& k = cap();
    // Cells 0 and 2 share colour P and cell 1 has Q: a flood from cell 2 must reach 0 and skip 1.
    k.buffImageCapturePreviewMainStitch = words({kP, kQ, kP});
    k.buffImageCaptureDmcStitches = words({kCaptureNoThread, kCaptureNoThread, kCaptureNoThread});
    k.buffImageCaptureRedOverlayStitch = words({0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu});
    // Maps each picture pixel to its grid column. The last pixel lies on a grid line and has -1
    // for "no cell".
    k.buffImageCaptureCellIndexXStitch = words({0, 1, 2, uint32_t(-1)});
    k.buffImageCaptureCellIndexYStitch = words({0, 0, 0, 0});
  }
  void TearDown() override {
    // The function objects outlive the fixture, so the addresses are taken out again for the tests
    // that follow.
    for (rt::ExtFunctionBase* f : rt::extension_functions()) f->bind_address(nullptr);
    PickerTest::TearDown();
  }
  CaptureTab& cap() { return c().capture[0]; }
  // One 4-byte word for each value, packed without gaps. The tests hand the new buffer to the
  // capture tab.
  static rt::Buffer words(const std::vector<uint32_t>& v) {
    rt::Buffer b = rt::buffer_create(int64_t(v.size()) * 4, rt::buffer_fixed, 1);
    std::memcpy(rt::buffer_get_address(b), v.data(), v.size() * 4);
    return b;
  }
  // The index counts words, not bytes, and is not checked against the buffer's size.
  static uint32_t word(rt::Buffer b, int64_t i) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(rt::buffer_get_address(b)) + 4 * i, 4);
    return v;
  }
  // Puts the number straight into the box, past the typing rules, so that a number such as 99999
  // can be tried. A failed ASSERT leaves only this helper, not the test that called it.
  void okay(const std::string& number) {
    o_messageBox* d = open(kColourSourceCapture, true);
    ASSERT_NE(d, nullptr);
    d->boxes.windowTextBox[0] = number;
    show_message_box_continue_okay(c());
  }
};

// The click is on cell 2, and cell 0 changes with it because both had colour P. The whole flood is
// one undo step.
TEST_F(SourceFour, ACellsThreadFloodsEveryCellOfItsColourAndWhiteCounts) {
  cap().imageCaptureAddDmcColorX = 2;
  cap().imageCaptureAddDmcColorY = 0;
  okay("B5200");
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(loading_wheel_running(), 0);
  const CaptureTab& k = cap();
  EXPECT_EQ(word(k.buffImageCapturePreviewMainStitch, 0), 0xFFFFFFFFu);  // shown opaque white
  EXPECT_EQ(word(k.buffImageCapturePreviewMainStitch, 1), kQ);
  EXPECT_EQ(word(k.buffImageCapturePreviewMainStitch, 2), 0xFFFFFFFFu);
  // White as a thread differs from the preview's 0xFFFFFFFF in its top byte, which keeps it apart
  // from a cell without a thread.
  EXPECT_EQ(word(k.buffImageCaptureDmcStitches, 0), 0xFEFFFFFFu);  // a thread, not "none"
  EXPECT_EQ(word(k.buffImageCaptureDmcStitches, 1), kCaptureNoThread);
  // The overlay is indexed by pixel: pixels 0 and 2 lie in cells 0 and 2 and turn green.
  EXPECT_EQ(word(k.buffImageCaptureRedOverlayStitch, 0), 0xFF00FF00u);  // green
  EXPECT_EQ(word(k.buffImageCaptureRedOverlayStitch, 1), 0xFF0000FFu);  // still red
  EXPECT_EQ(word(k.buffImageCaptureRedOverlayStitch, 2), 0xFF00FF00u);
  EXPECT_TRUE(rt::surface_exists(k.surfImageCapturePreviewMainStitch));
  EXPECT_TRUE(rt::surface_exists(k.surfImageCaptureRedOverlayStitch));
  EXPECT_EQ(k.listImageCaptureCompressedUndoRedo.size(), 1u);
}

// An unknown number keeps the dialog open with a message. A known one closes it, but column 7 lies
// outside the three columns, so no cell changes and no undo step is made.
TEST_F(SourceFour, AnUnknownNumberOrAClickOutsideTheGridGivesNothing) {
  cap().imageCaptureAddDmcColorX = 7;  // no such column
  okay("99999");
  EXPECT_NE(message_box_current(), nullptr);
  EXPECT_EQ(c().ui.toastMessage, "DMC 99999 value not found");
  show_message_box_continue_okay(c());  // still open: Okay again
  message_box_current()->boxes.windowTextBox[0] = "310";
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(word(cap().buffImageCapturePreviewMainStitch, 0), kP);
  EXPECT_EQ(word(cap().buffImageCaptureDmcStitches, 0), kCaptureNoThread);
  EXPECT_TRUE(cap().listImageCaptureCompressedUndoRedo.empty());
  EXPECT_EQ(loading_wheel_running(), 0);
}

// With the back stitch tag set, Okay recolours the segment and leaves the cell colours and their
// threads' preview alone.
TEST_F(SourceFour, ABackStitchTakesTheThreadInItsPreview) {
  // Picture pixels all of colour P, the mask marking them, one segment of
  // colour P along the top of cell 0.
  CaptureTab& k = cap();
  k.buffImageCaptureStitch = words({kP, kP, kP, kP});
  k.surfImageCaptureStitch = rt::surface_create(4, 1);
  rt::buffer_set_surface(k.buffImageCaptureStitch, k.surfImageCaptureStitch, 0);
  k.buffImageCaptureYellowOverlayStitch = words({0xFF1EEBFFu, 0xFF1EEBFFu, 0, 0});
  // The last word is the segment's shown colour, the one checked at index 6 below.
  k.buffImageCaptureBackStitchSegments = words({1, 0, 0, 1, 0, kP, kP});
  k.imageCaptureTagCellBackStitch = true;
  k.imageCapturePaintBackStitchX = 0.6;
  k.imageCapturePaintBackStitchY = 0.2;
  okay("310");
  EXPECT_EQ(message_box_current(), nullptr);
  const auto [col, row] = cell_of("310");
  const auto black = static_cast<uint32_t>(colour_at(col, row));
  EXPECT_EQ(word(k.buffImageCaptureBackStitchSegments, 6), 0xFF000000u | black);  // shown colour
  ASSERT_TRUE(rt::buffer_exists(k.buffImageCapturePreviewBackStitch));
  // Eight preview pixels for each cell side: 3 cells give 24 across, 1 cell gives 8 down, at 4
  // bytes each.
  EXPECT_EQ(rt::buffer_get_size(k.buffImageCapturePreviewBackStitch), 24 * 8 * 4);
  // Word 1 is the second pixel of the top row, inside cell 0's eight.
  EXPECT_EQ(word(k.buffImageCapturePreviewBackStitch, 1), 0xFF000000u | black);  // the line on the top edge
  EXPECT_EQ(word(k.buffImageCaptureGreenOverlayStitch, 0), 0xFF00C800u);
  // The green overlay follows the yellow mask, which marks pixels 0 and 1 and is zero from pixel 2
  // on.
  EXPECT_EQ(word(k.buffImageCaptureGreenOverlayStitch, 2), 0u);
  EXPECT_TRUE(rt::surface_exists(k.surfImageCaptureGreenOverlayStitch));
  EXPECT_EQ(k.listImageCaptureCompressedUndoRedo.size(), 1u);
  EXPECT_EQ(word(k.buffImageCapturePreviewMainStitch, 0), kP);  // the cells keep theirs
}

}  // namespace
}  // namespace tavrin
