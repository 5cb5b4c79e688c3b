// Threads given to capture cells: the cell values and the overlay repaint.
#include "capture/dmc_cells.hpp"
#include "capture_fixture.hpp"

using namespace tavrin;

namespace {

// Checks how a cell's thread is packed into 32 bits and how a repaint colours the red overlay from
// those values. SetUp binds the painter and fresh() lays out a four-pixel picture, so the result
// can be judged pixel by pixel through overlay(). The repaint goes from a pixel's cell index to
// that cell's thread: red marks a cell without one, green a cell with one, while pixels of alpha 0
// or a negative index keep their value. The four buffers must be present and of the exact size
// before the library is called.
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

}  // namespace

class DmcCells : public CaptureTest {
 protected:
  // A 4 x 1 picture over a 2 x 1 grid: pixels 0-1 in cell 0, pixel 2 on a
  // grid line (-1), pixel 3 under the back-stitch highlight (-2).
  void SetUp() override {
    CaptureTest::SetUp();
    ext_paint_dmc_assigned_cells.bind(&PaintDmcAssignedCells);
    sizes(4, 1, 2, 1);
    fresh();
  }
  void fresh() {
    CaptureTab& k = cap();
    k.buffImageCaptureRedOverlayStitch = buffer(16);
    for (int i = 0; i < 4; ++i) set_word(k.buffImageCaptureRedOverlayStitch, i, 0x80123456u);
    set_word(k.buffImageCaptureRedOverlayStitch, 1, 0);  // alpha 0: no mark
    k.buffImageCaptureCellIndexXStitch = buffer(16);
    k.buffImageCaptureCellIndexYStitch = buffer(16);
    const int32_t xs[4] = {0, 0, -1, -2};
    for (int i = 0; i < 4; ++i) {
      set_word(k.buffImageCaptureCellIndexXStitch, i, uint32_t(xs[i]));
      set_word(k.buffImageCaptureCellIndexYStitch, i, 0);
    }
    // Two cells of four bytes, both 0xFFFFFFFF, which reads as no thread, so a first repaint gives
    // red.
    k.buffImageCaptureDmcStitches = buffer(8, 0xFF);  // no threads
  }
  uint32_t overlay(int i) { return word(cap().buffImageCaptureRedOverlayStitch, i); }
};

TEST_F(DmcCells, CellValuesKeepWhiteApartFromNoThread) {
  // White under a top byte of 0xFF would be 0xFFFFFFFF, the no-thread filling, so it gets 0xFE
  // instead; 0x7F123456 shows that bits above the low 24 are dropped.
  const struct {
    double colour;
    uint32_t cell;
  } cases[] = {{0x00FF00, 0xFF00FF00u}, {0xFFFFFF, 0xFEFFFFFFu}, {0xFFFFFE, 0xFEFFFFFEu}, {0, 0xFF000000u},
               {double(0x7F123456), 0xFF123456u}};
  for (const auto& k : cases) {
    const uint32_t v = capture_dmc_cell_value(k.colour);
    EXPECT_EQ(v, k.cell) << std::hex << k.colour;
    EXPECT_TRUE(capture_dmc_cell_has_thread(v));
    EXPECT_EQ(capture_dmc_cell_colour(v), uint32_t(k.colour) & 0xFFFFFFu);
  }
  EXPECT_FALSE(capture_dmc_cell_has_thread(kCaptureNoThread));
  EXPECT_FALSE(capture_dmc_cell_has_thread(kCaptureNoThreadAlt));
}

TEST_F(DmcCells, TheRepaintMarksCellsByTheirThread) {
  EXPECT_EQ(image_capture_paint_dmc_assigned_cells(records()), 1);
  EXPECT_EQ(overlay(0), kRed);  // no thread
  EXPECT_EQ(overlay(1), 0u);    // alpha 0 untouched
  EXPECT_EQ(overlay(2), 0x80123456u);
  EXPECT_EQ(overlay(3), 0x80123456u);
  // White (B5200) is a thread like any other.
  capture_write_dmc_cell(cap().buffImageCaptureDmcStitches, 0, 0, 2, 0xFFFFFF);
  // There is no fresh() in between: pixel 0 is still red from the first repaint and must turn
  // green.
  EXPECT_EQ(image_capture_paint_dmc_assigned_cells(records()), 1);
  EXPECT_EQ(overlay(0), kGreen);
  EXPECT_EQ(overlay(1), 0u);
  EXPECT_EQ(overlay(2), 0x80123456u);
}

TEST_F(DmcCells, AMissingOrMisSizedBufferStopsBeforeTheLibrary) {
  CaptureTab& k = cap();
  Owned<rt::Buffer>* const order[] = {&k.buffImageCaptureRedOverlayStitch, &k.buffImageCaptureCellIndexXStitch,
                                      &k.buffImageCaptureCellIndexYStitch, &k.buffImageCaptureDmcStitches};
  for (Owned<rt::Buffer>* b : order) {
    fresh();
    const int64_t size = rt::buffer_get_size(*b);
    for (bool missing : {true, false}) {
      *b = missing ? rt::Buffer::none() : buffer(size + 4);
      debug.clear();
      EXPECT_EQ(image_capture_paint_dmc_assigned_cells(records()), -1);
      EXPECT_EQ(logged("paint dmc: a required buffer is missing or the wrong size"), 1);
      // The overlay can be compared unless it is itself the buffer taken away or replaced.
      if (rt::buffer_exists(k.buffImageCaptureRedOverlayStitch) && b != order[0]) {
        EXPECT_EQ(overlay(0), 0x80123456u);
      }
    }
  }
  fresh();
  // The buffers are valid again, so this failure comes from the unbound function and logs the
  // other message.
  ext_paint_dmc_assigned_cells.bind_address(nullptr);
  EXPECT_EQ(image_capture_paint_dmc_assigned_cells(records()), -1);
  EXPECT_EQ(logged("Failed to paint dmc assigned cells"), 1);
}
